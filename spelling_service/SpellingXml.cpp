/*
 * Turns the user's text into the word and separator elements of a spelling request and reads the
 * service's XML reply back. text_to_spelling_xml tokenises the quote-normalised text, converts
 * each token to wire bytes and records every word in words_ under a running number. The reply
 * parser then finds each "wd" element by that number and stores its error type and suggestions
 * there. words_ is the state both halves share, so a reply must be parsed before the next request
 * clears it.
 */
#include "SpellingXml.h"

#include <QDebug>
#include <QTextCodec>
#include <QXmlStreamReader>

#include <cstring>
#include <iterator>

namespace {

// Bytes of a token kept for the request: a 128-byte buffer, NUL included.
constexpr int kTokenBytes = 127;
// Bytes of a separator token looked at.
constexpr int kSeparatorBytes = 63;
// A word of this many bytes or more cannot be escaped.
constexpr size_t kEscapeLimit = 63;
// Bytes of a reply that are parsed; a reply to the longest text the editor
// sends is far smaller.
constexpr int kMaxReplyBytes = 8 * 1024 * 1024;


bool is_sent_separator(unsigned char b)
{
    return (b >= 0x21 && b <= 0x26) || (b >= 0x28 && b <= 0x2F)
        || (b >= 0x3A && b <= 0x40) || (b >= 0x5B && b <= 0x60)
        || (b >= 0x7B && b <= 0x7E) || b == 0x93 || b == 0x94;
}

// Codes match exactly and case-sensitively. Any other code, or a missing attribute, gives NoError,
// and the word is left as it was.
SpellErrorType error_type_of(const QStringRef &code)
{
    if (code == QLatin1String("m"))
        return SpellErrorType::Misspelled;
    if (code == QLatin1String("c"))
        return SpellErrorType::Confused;
    if (code == QLatin1String("g"))
        return SpellErrorType::Grammar;
    if (code == QLatin1String("nm"))
        return SpellErrorType::Merged;
    if (code == QLatin1String("dp"))
        return SpellErrorType::Dp;
    return SpellErrorType::NoError;
}

// A decimal id attribute, or 0 when it is missing, malformed or not above 0.
int positive_id(const QXmlStreamAttributes &attributes)
{
    bool ok = false;
    const int id = attributes.value(QLatin1String("id")).toInt(&ok, 10);
    // For example, "12" gives 12, while "-3", "0" and "x" each give 0.
    return ok && id > 0 ? id : 0;
}

bool at_element(const QXmlStreamReader &xml, QXmlStreamReader::TokenType type,
                const char *name)
{
    return xml.tokenType() == type && xml.name() == QLatin1String(name);
}

QTextCodec *wire_codec()
{
    // The codec is looked up once. When it is missing, every call logs again and returns null, and
    // the callers fall back to Latin-1.
    static QTextCodec *const codec = QTextCodec::codecForName("Windows-1252");
    if (!codec)
        qCritical() << "SpellingXml::wire_codec - no Windows-1252 codec, using Latin-1";
    return codec;
}

} // namespace

QString normalise_quotes(QString text)
{
    for (QChar &c : text) {
        switch (c.unicode()) {
        case 0x2019: case 0x0060:
            c = QLatin1Char('\'');
            break;
        case 0x201C: case 0x201D:
            c = QLatin1Char('"');
            break;
        default:
            break;
        }
    }
    return text;
}

SuggestionItem::SuggestionItem(int id_, const QString &text_)
    : id(id_ > 0 ? id_ : 0), text(text_)
{
}

WordSuggestion::WordSuggestion(int id_, const QString &word_)
    : id(id_), word(word_)
{
}

int WordSuggestion::update(int id_, SpellErrorType error_type_,
                           const QList<SuggestionItem> &suggestions_)
{
    if (id_ != id)
        return -1;
    error_type = error_type_;
    suggestions = suggestions_;
    return 0;
}


QByteArray spelling_wire_bytes(const QString &text)
{
    QTextCodec *codec = wire_codec();
    return codec ? codec->fromUnicode(text) : text.toLatin1();
}

QString spelling_wire_text(const QByteArray &bytes)
{
    QTextCodec *codec = wire_codec();
    return codec ? codec->toUnicode(bytes) : QString::fromLatin1(bytes);
}

QByteArray spelling_request_envelope(const QString &elements, int chunk_id,
                                     const QString &language)
{
    QString body = QStringLiteral("<submitText><window id='702'/><chunk id='")
        + QString::number(chunk_id) + QStringLiteral("'/>");
    if (!language.isEmpty())
        body += QStringLiteral("<language val='") + language + QStringLiteral("'/>");
    body += elements + QStringLiteral("</submitText>");
    return body.toLatin1();
}

int word_escape(const char *input, QString &out)
{
    const size_t length = std::strlen(input);
    // A word of 63 bytes or more fails here, and the whole request fails with it, because
    // text_to_spelling_xml stops at the first -1.
    if (length == 0 || length >= kEscapeLimit) {
        qDebug().nospace() << "word_escape(), alloc is: " << (length ? length + 1 : 0);
        return -1;
    }
    out.clear();
    // Every other byte becomes "%" and two upper-case hex digits: "don't" gives "don%27t" and a
    // space gives "%20".
    for (size_t i = 0; i < length; ++i) {
        if (is_ascii_alnum(input + i))
            out += QLatin1Char(input[i]);
        else
            out += QString::asprintf("%%%02X", static_cast<unsigned char>(input[i]));
    }
    return 0;
}

int on_word_token(const char *bytes, QString &element, int word_id)
{
    QString escaped;
    if (word_escape(bytes, escaped) != 0) {
        // The word itself is the user's text and stays out of the log.
        qDebug().nospace() << "on_word_token(), inputStr: <" << std::strlen(bytes)
                           << " bytes>";
        return -1;
    }
    element = QStringLiteral("<wd id='") + QString::number(word_id)
        + QStringLiteral("' val='") + escaped + QStringLiteral("'/>");
    return 0;
}

int on_separator_token(const char *byte, QString &element)
{
    QString escaped;
    if (word_escape(byte, escaped) != 0)
        return -1;
    element = QStringLiteral("<sep val='") + escaped + QStringLiteral("'/>");
    return 0;
}

int on_separator_chars(const char *bytes, QString &out)
{
    // Only the first 63 bytes are scanned. The zeroed 64-byte buffer keeps the copy NUL-terminated
    // whatever strncpy leaves.
    char buffer[kSeparatorBytes + 1] = {};
    std::strncpy(buffer, bytes, kSeparatorBytes);
    for (const char *p = buffer; *p; ++p) {
        if (!is_sent_separator(static_cast<unsigned char>(*p)))
            continue;
        // Each punctuation byte is escaped on its own, so ", " gives one element for the comma and
        // none for the space.
        const char one[2] = {*p, '\0'};
        QString element;
        if (on_separator_token(one, element) != 0)
            return -1;
        out += element;
    }
    return 0;
}

int SpellingXml::text_to_spelling_xml(const QString &text, QString &body)
{
    if (text.isEmpty())
        return -1;

    // Words of any earlier request are dropped, so a late reply to that request no longer finds
    // its ids.
    words_.clear();
    QStringList tokens;
    split_text_to_tokens(normalise_quotes(text), tokens);
    qDebug() << "text_to_spelling_xml() === begin";

    int word_id = 1;
    for (const QString &token : qAsConst(tokens)) {
        if (token.isEmpty())
            continue;
        // Tokens are cut to 127 bytes, and the zeroed buffer keeps the copy NUL-terminated for the
        // C-string helpers.
        char buffer[kTokenBytes + 1] = {};
        const QByteArray bytes = spelling_wire_bytes(token);
        std::memcpy(buffer, bytes.constData(), qMin(bytes.size(), kTokenBytes));

        // Only the first byte decides. A token starting with an ASCII letter or digit is sent as a
        // word. Any other token, such as one starting with "$" or an accented letter, goes to
        // on_separator_chars, which sends only its punctuation bytes.
        if (is_ascii_alnum(buffer)) {
            // The word is recorded before it is escaped, so after an escape failure words_ holds
            // it while body does not.
            words_.insert(word_id, WordSuggestion(word_id, token));
            QString element;
            if (on_word_token(buffer, element, word_id) != 0)
                return -1;
            body += element;
            ++word_id;
        } else if (on_separator_chars(buffer, body) != 0) {
            return -1;
        }
    }

    // The body carries the user's text: only its size is logged.
    qDebug().nospace() << "text_to_spelling_xml() body of " << body.size() << " characters";
    qDebug() << "text_to_spelling_xml() ====== XML end";
    // word_id is still 1 when no token was sent as a word, as with text of punctuation only. The
    // caller then gets -2 even though body may have grown by separator elements.
    return word_id == 1 ? -2 : 0;
}

QMap<int, WordSuggestion> SpellingXml::on_spelling_suggestions_reply(const QByteArray &reply)
{
    QByteArray raw = reply;
    // The reply is cut at its first NUL byte and then capped at kMaxReplyBytes before it is
    // decoded as UTF-8.
    const int nul = raw.indexOf('\0');
    if (nul >= 0)
        raw.truncate(nul);
    if (raw.size() > kMaxReplyBytes) {
        qCritical() << "SpellingXml::on_spelling_suggestions_reply - reply of"
                    << raw.size() << "bytes cut to" << kMaxReplyBytes;
        raw.truncate(kMaxReplyBytes);
    }
    QString text = QString::fromUtf8(raw);
    // Newlines are removed before parsing, so they vanish from description texts as well.
    text.remove(QLatin1Char('\n'));

    // A reply containing "<errors>" anywhere, in any case, is not parsed, and the words come back
    // unchanged.
    if (!text.contains(QLatin1String("<errors>"), Qt::CaseInsensitive)) {
        QXmlStreamReader xml(text);
        bool merged = false;
        while (!xml.atEnd() && !xml.hasError()) {
            xml.readNext();
            // Breaking here ends the scan, so every word element after the DTD is left as it was.
            if (xml.tokenType() == QXmlStreamReader::DTD) {
                // Only the predefined entities are accepted.
                qDebug() << "SpellingXml::on_spelling_suggestions_reply - reply with a DTD ignored";
                break;
            }
            if (at_element(xml, QXmlStreamReader::StartElement, "wd"))
                parse_wd_element(xml, merged);
        }
        if (xml.hasError())
            qDebug() << "SpellingXml::on_spelling_suggestions_reply - malformed reply:"
                     << xml.errorString();
        // Followers are filled in only after the whole reply is read, so the check sees each
        // follower's final type whatever the element order.
        if (merged)
            give_merged_words_followers();
    }

    // Returns a copy; words() gives the same map without copying.
    return words_;
}

void SpellingXml::parse_wd_element(QXmlStreamReader &xml, bool &merged)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    const int id = positive_id(attributes);
    // Ids not issued by the last request are ignored, and so are elements whose id is missing or
    // 0.
    if (id == 0 || !words_.contains(id))
        return;
    const SpellErrorType type = error_type_of(attributes.value(QLatin1String("errType")));
    // An unknown or NoError type returns before the children are read. The caller's loop then
    // passes over them, because it acts only on "wd" starts.
    if (type == SpellErrorType::NoError)
        return;
    if (type == SpellErrorType::Merged)
        merged = true;

    QList<SuggestionItem> list;
    // Reads up to this element's end tag and collects every "sugg" start inside it, at any depth.
    while (!xml.atEnd() && !xml.hasError()) {
        xml.readNext();
        if (at_element(xml, QXmlStreamReader::EndElement, "wd"))
            break;
        if (at_element(xml, QXmlStreamReader::StartElement, "sugg"))
            parse_sugg_element(xml, list);
    }
    // A word reported without suggestions is still an error: the editor
    // marks it and offers to ignore it or add it to the dictionary. A word
    // element cut short by a malformed reply is not taken.
    if (!xml.hasError())
        words_[id].update(id, type, list);
}

void parse_sugg_element(QXmlStreamReader &xml, QList<SuggestionItem> &list)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    const int id = positive_id(attributes);
    const QString value = attributes.value(QLatin1String("val")).toString();
    // An invalid item returns before its children are read, and parse_wd_element's loop then skips
    // them.
    if (id == 0 || value.isEmpty())
        return;

    SuggestionItem item(id, value);
    while (!xml.atEnd() && !xml.hasError()) {
        xml.readNext();
        if (at_element(xml, QXmlStreamReader::EndElement, "sugg"))
            break;
        if (!at_element(xml, QXmlStreamReader::StartElement, "desc"))
            continue;
        // Only the token right after the "desc" start is taken, and only when it is non-empty
        // text; an empty "desc" adds nothing.
        xml.readNext();
        if (xml.isCharacters() && !xml.text().isEmpty())
            item.descriptions.append(xml.text().toString());
    }
    // The item is appended even when the reader failed inside it; parse_wd_element then drops the
    // whole list.
    list.append(item);
}

void SpellingXml::give_merged_words_followers()
{
    // QMap iterates in ascending id, which is text order, so std::next gives the following word.
    // For example, 3 Merged and 4 NoError make 4 MergedNext with 3's suggestions. The scan then
    // resumes at 5, so 4 never starts a pair itself.
    auto it = words_.begin();
    while (it != words_.end()) {
        if (it->error_type != SpellErrorType::Merged) {
            ++it;
            continue;
        }
        const auto next = std::next(it);
        if (next == words_.end())
            break;
        // A follower with its own reported error keeps that error and its own suggestions.
        if (next->error_type == SpellErrorType::NoError) {
            next->error_type = SpellErrorType::MergedNext;
            next->suggestions = it->suggestions;
        }
        it = std::next(next);
    }
}

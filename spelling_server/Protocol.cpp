/*
 * Reads the editor's XML spelling request into a SpellingRequest and builds the one-line UTF-8
 * spelling and error replies. It also takes sign-in fields and a cookie value from a request, and
 * escapes request text for log lines. log_text and log_name share one escaper that stops at a
 * UTF-8 byte budget.
 */
#include "Protocol.h"

#include <QXmlStreamReader>

#include "SpellingXml.h"

namespace {

// Percent-decoding of a value; bytes that are not escapes are kept.
QString decode_value(const QStringRef &value)
{
    // The attribute is taken byte for byte (Latin-1), so each %XX becomes one byte before
    // spelling_wire_text turns the bytes into text.
    return spelling_wire_text(QByteArray::fromPercentEncoding(value.toLatin1()));
}

} // namespace

ParseResult parse_spelling_request(const QByteArray &body, SpellingRequest &request)
{
    QXmlStreamReader xml(QString::fromLatin1(body));
    bool in_submit = false;
    bool separator = false;
    int elements = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType type = xml.readNext();
        // An entity reference also ends the parse, not only a DTD.
        if (type == QXmlStreamReader::DTD || type == QXmlStreamReader::EntityReference)
            return ParseResult::Malformed;
        if (type != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = xml.name();
        const QXmlStreamAttributes attributes = xml.attributes();
        if (name == QLatin1String("submitText")) {
            in_submit = true;
            continue;
        }
        // Any element before submitText is Malformed. After it, every later element is read and
        // counted, even past its end tag.
        if (!in_submit)
            return ParseResult::Malformed;
        // Unknown elements count too: the 8001st element after submitText gives TooLarge.
        if (++elements > kMaxRequestElements)
            return ParseResult::TooLarge;
        if (name == QLatin1String("chunk")) {
            // Without an ok check, a non-numeric id leaves chunk at 0.
            request.chunk = attributes.value(QLatin1String("id")).toInt();
        } else if (name == QLatin1String("language")) {
            request.language = attributes.value(QLatin1String("val")).toString();
        } else if (name == QLatin1String("sep")) {
            separator = true;
        } else if (name == QLatin1String("wd")) {
            bool ok = false;
            RequestWord word;
            word.id = attributes.value(QLatin1String("id")).toInt(&ok);
            word.text = decode_value(attributes.value(QLatin1String("val")));
            if (!ok || word.id <= 0 || word.text.isEmpty())
                return ParseResult::Malformed;
            // A sep marks only the next wd. For wd, sep, sep, wd, the second wd gets true and the
            // flag is cleared.
            word.after_separator = separator;
            separator = false;
            request.words.append(word);
        }
    }
    // A body with no submitText, even an empty one, is Malformed.
    if (xml.hasError() || !in_submit)
        return ParseResult::Malformed;
    return ParseResult::Ok;
}

SignInForm sign_in_form(const std::multimap<std::string, std::string> &params)
{
    const auto first = [&params](const char *name) {
        const auto found = params.lower_bound(name);
        // lower_bound finds the first entry whose key is not below name; equal keys keep insertion
        // order, so this is the first value given. A missing name yields an empty string.
        return found != params.end() && found->first == name ? found->second : std::string();
    };
    SignInForm form;
    form.form = QString::fromStdString(first("form"));
    form.user = QString::fromStdString(first("user"));
    form.password = QByteArray::fromStdString(first("password"));
    return form;
}

QString session_cookie_token(const QString &cookie_header, const QString &name)
{
    // Parts without '=' are skipped, and names compare case-sensitively after trimming. The first
    // match wins, and its value keeps any later '='.
    for (const QString &part : cookie_header.split(QLatin1Char(';'))) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (part.left(eq).trimmed() == name)
            return part.mid(eq + 1).trimmed();
    }
    return QString();
}

QString xml_escape(const QString &text)
{
    // The replies quote attributes with apostrophes, so those are escaped too. Removing line feeds
    // keeps each reply on one line.
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    out.remove(QLatin1Char('\n'));
    return out;
}

QByteArray spelling_reply(int chunk, const QList<Finding> &findings, const Checker &checker)
{
    QString out = QStringLiteral("<spellingResult><chunk id='%1'/>").arg(chunk);
    for (const Finding &f : findings) {
        out += QStringLiteral("<wd id='%1' errType='%2'>").arg(f.id).arg(f.code);
        // Suggestions are numbered from 1 again for each word.
        int number = 1;
        for (const QString &s : f.suggestions) {
            out += QStringLiteral("<sugg id='%1' val='%2'>").arg(number++).arg(xml_escape(s));
            for (const QString &d : checker.descriptions(s))
                out += QStringLiteral("<desc>") + xml_escape(d) + QStringLiteral("</desc>");
            out += QStringLiteral("</sugg>");
        }
        out += QStringLiteral("</wd>");
    }
    out += QStringLiteral("</spellingResult>");
    return out.toUtf8();
}

QByteArray error_reply(const QString &text)
{
    return (QStringLiteral("<errors><error>") + xml_escape(text)
            + QStringLiteral("</error></errors>")).toUtf8();
}

namespace {

// The text escaped for a log line (see log_text()), a double quote too when
// quotes; cut set when it was cut to max_bytes.
QString log_escaped(const QString &text, int max_bytes, bool quotes, bool &cut)
{
    QString out;
    int bytes = 0;
    cut = false;
    for (int i = 0, taken = 1; i < text.size(); i += taken) {
        const QChar c = text.at(i);
        taken = 1;
        const ushort u = c.unicode();
        QString piece;
        if (u == '\\' || (quotes && u == '"'))
            piece = QLatin1Char('\\') + c;
        else if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            piece = QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else if (u == 0x2028 || u == 0x2029 || c.category() == QChar::Other_Format)
            piece = QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            piece = text.mid(i, taken = 2); // one character, kept whole
        else
            piece = c;
        const int piece_bytes = piece.toUtf8().size();
        // A piece goes in whole or not at all, so an escape or pair is never split. With max_bytes
        // 4 and a\c: "a" is 1, the two-character backslash escape makes 3, and "c" would make 4...
        // then the next piece past 4 is cut.
        if (bytes + piece_bytes > max_bytes) {
            cut = true;
            return out;
        }
        out += piece;
        bytes += piece_bytes;
    }
    return out;
}

} // namespace

QString log_text(const QString &text, int max_bytes)
{
    bool cut = false;
    const QString out = log_escaped(text, max_bytes, false, cut);
    // The "..." is added after the budget, so the result may exceed max_bytes by three bytes.
    return cut ? out + QLatin1String("...") : out;
}

QString log_name(const QString &name, int max_bytes)
{
    bool cut = false;
    const QString out = log_escaped(name, max_bytes, true, cut);
    // The quotes and "..." lie outside max_bytes.
    return QLatin1Char('"') + out + QLatin1Char('"') + (cut ? QLatin1String("...") : QLatin1String());
}

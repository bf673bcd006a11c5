// The word operations that correction, reading aloud and typing share: the
// word around a position, the words before and after it, and the correction
// record of a marked word.
#include "CmTextEdit.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace {

bool is_word_char(QChar c)
{
    return c.isLetter() || c.isDigit() || c.isMark();
}

bool is_apostrophe(QChar c)
{
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}

bool is_blank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// One step of the word scan: whether the character at i belongs to the word.
// The at and apostrophe flags are shared by the backward and forward scans.
// Backwards, an apostrophe belongs to the word only when a word character
// stands before it.
bool takes(const QString &text, int i, bool backwards, bool &at, bool &apostrophe)
{
    const QChar c = text.at(i);
    if (is_word_char(c))
        return true;
    if (c == QLatin1Char('@') && !apostrophe) {
        at = true;
        return true;
    }
    if (at)
        return false;
    if (is_apostrophe(c) && (!backwards || (i > 0 && is_word_char(text.at(i - 1))))) {
        apostrophe = true;
        return true;
    }
    return false;
}

} // namespace

bool CmTextEdit::find_word_bounds(const QString &text, int pos, int &start, int &end)
{
    start = pos;
    end = pos;
    const int length = text.length();
    if (length == 0 || pos < 0 || pos >= length)
        return false;

    const QChar c = text.at(pos);
    bool at = false;
    bool apostrophe = false;
    if (c == QLatin1Char('@')) {
        at = true;
    } else if (!is_word_char(c)) {
        // Not a plain word: the run that a click there selects.
        if (pos > 0 && text.at(pos - 1) == QLatin1Char('\\')) {
            start = pos - 1;
            end = pos + 1;
        } else if (c.isNumber()) {
            while (start > 0 && text.at(start - 1).isNumber())
                --start;
            while (end < length && text.at(end).isNumber())
                ++end;
        } else if (is_blank(c)) {
            while (start > 0 && is_blank(text.at(start - 1)))
                --start;
            while (end < length && is_blank(text.at(end)))
                ++end;
        } else if (c == QLatin1Char('\\')) {
            end = pos + 1;
            if (end < length && (is_word_char(text.at(end)) || text.at(end) == QLatin1Char('@'))) {
                while (end < length && (is_word_char(text.at(end)) || text.at(end) == QLatin1Char('@')))
                    ++end;
            } else {
                // An escape pair: the backslash and the character it escapes.
                end = std::min(length, pos + 2);
            }
        } else {
            end = pos + 1;
        }
        return false;
    }

    while (start > 0 && takes(text, start - 1, true, at, apostrophe))
        --start;
    if (start > 0 && text.at(start - 1) == QLatin1Char('\\')) {
        --start;
        at = true;
    }
    end = pos + 1;
    while (end < length && takes(text, end, false, at, apostrophe))
        ++end;
    return !at;
}

bool CmTextEdit::select_word(QTextCursor &cursor)
{
    if (cursor.isNull() || cursor.selectionEnd() - cursor.selectionStart() > 1)
        return false;
    const int at = cursor.selectionStart();
    const QTextBlock block = cursor.document()->findBlock(at);
    const QString text = block.text();
    if (!block.isValid() || text.isEmpty())
        return false;
    // The bounds are found in the block's text; the cursor takes them back
    // to document positions.
    const int base = block.position();
    int start = 0;
    int end = 0;
    const bool word = find_word_bounds(text, at - base, start, end);
    cursor.setPosition(base + start);
    cursor.setPosition(base + end, QTextCursor::KeepAnchor);
    return word;
}

CmTextEdit::ActionArea CmTextEdit::action_area(const QTextCursor &caret, QTextCursor &area)
{
    QTextDocument *document = caret.document();
    area = QTextCursor(document);
    // The start (or the end) of the word at position; position itself where
    // no word is there.
    const auto word_bound = [document](int position, bool end) {
        QTextCursor word(document);
        word.setPosition(position);
        if (select_word(word))
            return end ? word.selectionEnd() : word.selectionStart();
        return position;
    };
    if (caret.hasSelection()) {
        area.setPosition(word_bound(caret.selectionStart(), false));
        area.setPosition(word_bound(caret.selectionEnd(), true), QTextCursor::KeepAnchor);
        return ActionArea::Selection;
    }
    area.setPosition(word_bound(caret.position(), false));
    area.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    if (!area.selectedText().trimmed().isEmpty())
        return ActionArea::FromCaret;
    area.setPosition(0);
    area.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    return ActionArea::Document;
}

QTextCursor CmTextEdit::find_word_char(const QTextCursor &from, bool backward)
{
    static const QRegularExpression kWordChar(QStringLiteral("\\w"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    if (from.isNull())
        return QTextCursor();
    return from.document()->find(kWordChar, from,
                                 backward ? QTextDocument::FindBackward : QTextDocument::FindFlags());
}

void CmTextEdit::neighbour_words(const QTextCursor &at, QString &previous, QString &next)
{
    QTextCursor hit = find_word_char(at, false);
    if (!hit.isNull() && select_word(hit))
        next = hit.selectedText();
    hit = find_word_char(at, true);
    if (!hit.isNull() && select_word(hit))
        previous = hit.selectedText();
}

void CmTextEdit::set_suggestions(const QMap<int, WordSuggestion> &suggestions)
{
    suggestions_by_id_ = suggestions;
    suggestions_by_word_.clear();
    rewritten_.clear();
    redoable_.clear();
    for (const WordSuggestion &record : suggestions_by_id_) {
        if (record.error_type != SpellErrorType::NoError)
            suggestions_by_word_.insert(record.word, record);
    }
}

std::optional<WordSuggestion> CmTextEdit::find_suggestion(const QString &word, const QString &previous,
                                                          const QString &next) const
{
    if (word.isEmpty())
        return std::nullopt;
    // Entries of one word in number order, which is the order they were added in.
    QList<WordSuggestion> entries = suggestions_by_word_.values(word);
    if (entries.isEmpty())
        return std::nullopt;
    std::sort(entries.begin(), entries.end(),
              [](const WordSuggestion &a, const WordSuggestion &b) { return a.id < b.id; });
    if (entries.size() == 1)
        return entries.first();

    auto word_of = [this](int id, QString &out) {
        const auto it = suggestions_by_id_.constFind(id);
        if (it == suggestions_by_id_.constEnd())
            return false;
        out = it->word;
        return true;
    };
    const WordSuggestion *before_only = nullptr;
    const WordSuggestion *after_only = nullptr;
    for (const WordSuggestion &entry : qAsConst(entries)) {
        QString neighbour;
        const bool before = !previous.isEmpty() && entry.id > 0 && word_of(entry.id - 1, neighbour)
                            && neighbour == previous;
        const bool after = !next.isEmpty() && word_of(entry.id + 1, neighbour) && neighbour == next;
        if (before && after)
            return entry;
        if (before && !before_only)
            before_only = &entry;
        if (after && !after_only)
            after_only = &entry;
    }
    if (before_only)
        return *before_only;
    if (after_only)
        return *after_only;
    return entries.first();
}

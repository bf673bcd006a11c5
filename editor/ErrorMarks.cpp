#include "ErrorMarks.h"

#include "ExtraSelectionLayers.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace {

// A colour text the marks accept; an invalid colour marks nothing.
bool to_color(const QString &text, QColor &color)
{
    color = QColor(text);
    return !text.isEmpty() && color.isValid();
}

} // namespace

ErrorMarks *ErrorMarks::of(QTextEdit *editor)
{
    if (auto *marks = editor->findChild<ErrorMarks *>(QString(), Qt::FindDirectChildrenOnly))
        return marks;
    return new ErrorMarks(editor);
}

ErrorMarks::ErrorMarks(QTextEdit *editor) : QObject(editor), editor_(editor)
{
    // The extra selections' own cursors would stretch over text typed at a
    // mark's end; they are laid again from the ranges after every edit.
    QTextDocument *document = editor_->document();
    undo_steps_ = document->availableUndoSteps();
    connect(document, &QTextDocument::contentsChange, this,
            [this](int position, int removed, int) { keep_removed(position, removed); });
    connect(document, &QTextDocument::contentsChanged, this, [this] {
        bring_back_undone();
        if (!marks_.isEmpty() || !area_.empty())
            show();
    });
}

QString ErrorMarks::text(int from, int to) const
{
    QTextCursor cursor(editor_->document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

void ErrorMarks::keep_removed(int position, int removed)
{
    if (removed <= 0)
        return;
    const int steps = editor_->document()->availableUndoSteps();
    for (const Gone &mark : qAsConst(drawn_)) {
        if (mark.from >= position && mark.to <= position + removed) {
            removed_.append(mark);
            removed_.last().steps = steps;
        }
    }
}

void ErrorMarks::bring_back_undone()
{
    const QTextDocument *document = editor_->document();
    const int steps = document->availableUndoSteps();
    const int before = undo_steps_;
    undo_steps_ = steps;
    if (!document->isUndoAvailable() && !document->isRedoAvailable()) {
        // A new or replaced text: no Undo leads back to the old one.
        removed_.clear();
        return;
    }
    if (steps >= before)
        return;
    // Undo took back the edits after `steps`: the marks they removed come
    // back where their own text is back.
    const int end = document->characterCount() - 1;
    for (auto it = removed_.begin(); it != removed_.end();) {
        if (it->steps <= steps) {
            ++it;
            continue;
        }
        if (it->to <= end && text(it->from, it->to) == it->text && !is_marked(it->from)
            && !is_marked(it->to - 1))
            marks_.append(range(it->from, it->to, it->color));
        it = removed_.erase(it);
    }
}

ErrorMarks::Range ErrorMarks::range(int from, int to, const QColor &color) const
{
    Range r;
    r.start = QTextCursor(editor_->document());
    r.start.setPosition(from);
    r.end = QTextCursor(editor_->document());
    r.end.setPosition(to);
    r.end.setKeepPositionOnInsert(true);
    r.color = color;
    return r;
}

bool ErrorMarks::mark(const QTextCursor &cursor, const QString &color)
{
    QColor c;
    if (!to_color(color, c) || !cursor.hasSelection())
        return false;
    clear_marks(cursor.selectionStart(), cursor.selectionEnd());
    marks_.append(range(cursor.selectionStart(), cursor.selectionEnd(), c));
    show();
    return true;
}

bool ErrorMarks::paint_area(const QTextCursor &cursor, const QString &color)
{
    QColor c;
    if (!to_color(color, c) || !cursor.hasSelection())
        return false;
    area_ = range(cursor.selectionStart(), cursor.selectionEnd(), c);
    show();
    return true;
}

void ErrorMarks::clear_marks(const QTextCursor &cursor)
{
    if (!cursor.isNull() && cursor.hasSelection())
        clear_marks(cursor.selectionStart(), cursor.selectionEnd());
}

void ErrorMarks::clear_marks(int from, int to)
{
    if (from >= to)
        return;
    QVector<Range> kept;
    bool changed = false;
    for (const Range &m : qAsConst(marks_)) {
        if (m.empty() || m.to() <= from || m.from() >= to) {
            kept.append(m);
            continue;
        }
        changed = true;
        if (m.from() < from)
            kept.append(range(m.from(), from, m.color));
        if (m.to() > to)
            kept.append(range(to, m.to(), m.color));
    }
    if (!changed)
        return;
    marks_ = kept;
    show();
}

void ErrorMarks::clear()
{
    marks_.clear();
    area_ = Range();
    removed_.clear();
    show();
}

bool ErrorMarks::is_marked(int position) const
{
    return std::any_of(marks_.cbegin(), marks_.cend(), [position](const Range &m) {
        return !m.empty() && m.from() <= position && position < m.to();
    });
}

QVector<ErrorMarks::Run> ErrorMarks::marks() const
{
    QVector<Run> runs;
    for (const Range &m : marks_) {
        if (!m.empty())
            runs.append({m.from(), m.to(), m.color});
    }
    std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return a.start < b.start; });
    return runs;
}

ErrorMarks::Run ErrorMarks::area() const
{
    return area_.empty() ? Run() : Run{area_.from(), area_.to(), area_.color};
}

void ErrorMarks::show()
{
    // Marks whose text is gone (or whose document was replaced) are dropped.
    const QTextDocument *document = editor_->document();
    marks_.erase(std::remove_if(marks_.begin(), marks_.end(),
                                [document](const Range &m) {
                                    return m.empty() || m.start.document() != document;
                                }),
                 marks_.end());
    if (area_.empty() || area_.start.document() != document)
        area_ = Range();

    auto selection = [this](int from, int to) {
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(editor_->document());
        s.cursor.setPosition(from);
        s.cursor.setPosition(to, QTextCursor::KeepAnchor);
        return s;
    };

    // The region is painted around the user's own highlights, which stay
    // in view.
    QList<QTextEdit::ExtraSelection> area;
    auto paint = [&](int from, int to) {
        if (from >= to)
            return;
        QTextEdit::ExtraSelection s = selection(from, to);
        s.format.setBackground(QBrush(area_.color));
        area.append(s);
    };
    if (!area_.empty()) {
        int piece = area_.from();
        for_each_run(area_.from(), area_.to(), [&](int start, int end, const QTextCharFormat &format) {
            if (format.background().style() == Qt::NoBrush)
                return;
            paint(piece, start);
            piece = end;
        });
        paint(piece, area_.to());
    }

    // An underline is drawn with its text, in the text's own colours: drawn
    // alone, it would be hidden by an underline of the user's.
    QList<QTextEdit::ExtraSelection> underlines;
    const QBrush text = editor_->palette().text();
    drawn_.clear();
    for (const Range &m : qAsConst(marks_)) {
        drawn_.append({m.from(), m.to(), m.color, this->text(m.from(), m.to()), 0});
        for_each_run(m.from(), m.to(), [&](int start, int end, const QTextCharFormat &format) {
            QTextEdit::ExtraSelection s = selection(start, end);
            s.format.setForeground(format.foreground().style() == Qt::NoBrush ? text : format.foreground());
            s.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
            s.format.setUnderlineColor(m.color);
            underlines.append(s);
        });
    }
    set_selection_layer(editor_, SelectionLayer::CorrectionArea, area);
    set_selection_layer(editor_, SelectionLayer::ErrorMarks, underlines);
}

void ErrorMarks::for_each_run(int from, int to,
                              const std::function<void(int, int, const QTextCharFormat &)> &run) const
{
    const QTextDocument *document = editor_->document();
    for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const int start = qMax(f.position(), from);
            const int end = qMin(f.position() + f.length(), to);
            if (start < end)
                run(start, end, f.charFormat());
        }
    }
}

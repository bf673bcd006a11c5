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

ErrorMarks::Hold::Hold(ErrorMarks *marks) : marks_(marks)
{
    ++marks_->holds_;
}

ErrorMarks::Hold::~Hold()
{
    if (--marks_->holds_ == 0)
        marks_->show();
}

ErrorMarks::ErrorMarks(QTextEdit *editor) : QObject(editor), editor_(editor)
{
    // The extra selections' own cursors would stretch over text typed at a
    // mark's end; they are laid again from the ranges after every edit.
    QTextDocument *document = editor_->document();
    undo_steps_ = document->availableUndoSteps();
    connect(document, &QTextDocument::undoCommandAdded, this, [this] { ++edits_; });
    connect(document, &QTextDocument::contentsChange, this, &ErrorMarks::follow_edit);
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

void ErrorMarks::follow_edit(int position, int removed, int added)
{
    const int steps = editor_->document()->availableUndoSteps();
    for (Gone &mark : pending_) {
        mark.steps = steps;
        keep(mark);
    }
    pending_.clear();

    // A mark this edit took characters from is kept as it was drawn. A
    // change of format moves no character: its marks keep their length.
    // An Undo takes only characters an edit after the mark had added. A
    // Redo takes whole again the marks its edit took whole.
    const bool undo = steps < undo_steps_;
    if (removed > 0 && drawn_ && !undo) {
        QVector<QPair<int, int>> taken;
        auto it = std::lower_bound(marks_.begin(), marks_.end(), position,
                                   [](const Range &m, int p) { return m.drawn_to <= p; });
        for (; it != marks_.end() && it->drawn_from < position + removed; ++it) {
            const int length = it->empty() ? 0 : it->to() - it->from();
            const bool whole = it->redo_takes == steps && it->redo_edits == edits_;
            if (whole && length > 0)
                taken.append({it->from(), it->to()});
            if (whole || length < it->drawn_to - it->drawn_from)
                keep({it->drawn_from, it->drawn_to, it->color, it->text, it->id, steps, whole});
        }
        for (const auto &piece : qAsConst(taken))
            cut(piece.first, piece.second);
    }
    // Until the marks are drawn again, a further edit cannot tell their
    // places before it.
    drawn_ = false;

    // The text of a mark changes only with an edit at it.
    auto it = std::lower_bound(marks_.begin(), marks_.end(), position,
                               [](const Range &m, int p) { return m.to() < p; });
    for (; it != marks_.end() && it->from() <= position + added; ++it) {
        if (!it->empty())
            it->text = text(it->from(), it->to());
    }
}

void ErrorMarks::keep(const Gone &mark)
{
    // Undo takes back a whole step: a mark comes back as it was before the
    // step's first edit that took from it.
    for (auto it = removed_.crbegin(); it != removed_.crend() && it->steps == mark.steps; ++it) {
        if (it->id == mark.id)
            return;
    }
    removed_.append(mark);
    if (removed_.size() > kMaxKept)
        removed_.remove(0, removed_.size() - kMaxKept);
}

void ErrorMarks::bring_back_undone()
{
    const QTextDocument *document = editor_->document();
    const int steps = document->availableUndoSteps();
    const int before = undo_steps_;
    undo_steps_ = steps;
    // More steps and no new one: a Redo.
    const bool redo = steps > before && edits_ == edits_seen_;
    edits_seen_ = edits_;
    if (!document->isUndoAvailable() && !document->isRedoAvailable()) {
        // A new or replaced text: no Undo leads back to the old one.
        removed_.clear();
        pending_.clear();
        return;
    }
    if (steps >= before) {
        if (redo)
            emit redone(steps);
        return;
    }
    // Undo took back the edits after `steps`: the marks they took from come
    // back where their own text is back, the latest first, so that a mark
    // several edits took from ends as it was before the first.
    const int end = document->characterCount() - 1;
    while (!removed_.isEmpty() && removed_.last().steps > steps) {
        const Gone mark = removed_.takeLast();
        if (mark.to <= end && text(mark.from, mark.to) == mark.text) {
            cut(mark.from, mark.to);
            Range back = range(mark.from, mark.to, mark.color, mark.id);
            if (mark.whole) {
                back.redo_takes = mark.steps;
                back.redo_edits = edits_;
            }
            insert(back);
        }
    }
    emit undone(steps);
}

ErrorMarks::Range ErrorMarks::range(int from, int to, const QColor &color, int id) const
{
    Range r;
    r.start = QTextCursor(editor_->document());
    r.start.setPosition(from);
    r.end = QTextCursor(editor_->document());
    r.end.setPosition(to);
    r.end.setKeepPositionOnInsert(true);
    r.color = color;
    r.id = id;
    r.drawn_from = from;
    r.drawn_to = to;
    r.text = text(from, to);
    return r;
}

void ErrorMarks::insert(const Range &mark)
{
    const auto at = std::upper_bound(marks_.begin(), marks_.end(), mark.from(),
                                     [](int p, const Range &m) { return p < m.from(); });
    marks_.insert(at, mark);
}

bool ErrorMarks::mark(const QTextCursor &cursor, const QString &color)
{
    QColor c;
    if (!to_color(color, c) || !cursor.hasSelection())
        return false;
    clear_marks(cursor.selectionStart(), cursor.selectionEnd());
    insert(range(cursor.selectionStart(), cursor.selectionEnd(), c, ++next_id_));
    show();
    return true;
}

bool ErrorMarks::paint_area(const QTextCursor &cursor, const QString &color)
{
    QColor c;
    if (!to_color(color, c) || !cursor.hasSelection())
        return false;
    area_ = range(cursor.selectionStart(), cursor.selectionEnd(), c, 0);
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
    QVector<int> ids;
    cut(from, to, [&ids](const Range &m) { ids.append(m.id); });
    if (ids.isEmpty())
        return;
    auto forgotten = [&ids](const Gone &g) { return ids.contains(g.id); };
    removed_.erase(std::remove_if(removed_.begin(), removed_.end(), forgotten), removed_.end());
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(), forgotten), pending_.end());
    show();
}

void ErrorMarks::clear_marks_for_edit(int from, int to)
{
    bool changed = false;
    cut(from, to, [this, &changed](const Range &m) {
        pending_.append({m.from(), m.to(), m.color, m.text, m.id, 0, true});
        changed = true;
    });
    if (changed)
        show();
}

void ErrorMarks::cut(int from, int to, const std::function<void(const Range &)> &taken)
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
        if (taken)
            taken(m);
        if (m.from() < from)
            kept.append(range(m.from(), from, m.color, m.id));
        if (m.to() > to)
            kept.append(range(to, m.to(), m.color, m.id));
    }
    if (changed)
        marks_ = kept;
}

void ErrorMarks::clear()
{
    marks_.clear();
    area_ = Range();
    removed_.clear();
    pending_.clear();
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
    if (holds_ > 0)
        return;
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
    for (Range &m : marks_) {
        m.drawn_from = m.from();
        m.drawn_to = m.to();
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
    drawn_ = true;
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

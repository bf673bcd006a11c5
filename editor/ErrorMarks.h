#pragma once

#include <QColor>
#include <QObject>
#include <QTextCursor>
#include <QVector>

#include <functional>

class QTextCharFormat;
class QTextEdit;

// The correction's marks on an editor: the wavy underline of each reported
// word, in its error kind's colour, and the painted region under
// correction. They are no part of the document: the editor draws them as
// extra selections, so they are never saved, printed or exported, add no
// undo step, leave the modified mark alone and never touch the user's own
// formats. Each mark keeps to its characters through edits of the text
// around it: text typed at either end of a word stays outside its mark,
// text typed inside it is marked with it. A mark an edit took characters
// from, or removed whole, comes back whole when Undo brings its text back
// at its place, however many keys took it; a change of format removes no
// mark, and a mark cleared for good (an ignored word) never comes back.
class ErrorMarks : public QObject
{
    Q_OBJECT
public:
    // A marked run of the document, [start, end).
    struct Run
    {
        int start = 0;
        int end = 0;
        QColor color;
        bool operator==(const Run &other) const
        {
            return start == other.start && end == other.end && color == other.color;
        }
    };

    // The marks of an editor, made on first use; they live as long as it.
    static ErrorMarks *of(QTextEdit *editor);

    // While a Hold lives, marks laid or cleared are not drawn; they are
    // drawn once, when the last Hold ends. Laying many marks one by one
    // (a correction's reply) would draw them all again for each one. Hold
    // them only while laying marks: an edit under a Hold may keep no mark
    // for Undo, which follows the marks as last drawn.
    class Hold
    {
    public:
        explicit Hold(ErrorMarks *marks);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        ErrorMarks *const marks_;
    };

    // Underlines the cursor's selection, wavy, in `color`; over marks that
    // were there. False (nothing marked) for an empty or invalid colour text.
    bool mark(const QTextCursor &range, const QString &color);
    // Paints the cursor's selection, the region under correction, in
    // `color` (the last region painted goes); false as mark().
    bool paint_area(const QTextCursor &range, const QString &color);
    // Takes the underline off the characters of [from, to) for good: no
    // Undo brings these marks back. The marks around them stay.
    void clear_marks(int from, int to);
    void clear_marks(const QTextCursor &range);
    // Takes the underline off the characters of [from, to) that the next
    // edit changes (a key erasing in a marked word, a chosen suggestion):
    // Undo of that edit brings these marks back whole.
    void clear_marks_for_edit(int from, int to);
    // Removes every mark and the painted region (no Undo brings them back).
    void clear();

    // Whether the character at `position` is underlined.
    bool is_marked(int position) const;
    // The underlined runs in document order, and the painted region (an
    // empty run when there is none).
    QVector<Run> marks() const;
    Run area() const;

    // At most this many marks are kept for Undo, the latest.
    static constexpr int kMaxKept = 1000;
    // How many marks are kept for Undo to bring back.
    int kept_for_undo() const { return removed_.size(); }

signals:
    // An Undo took back the document's edits after its first `steps` undo
    // steps; the marks they removed are back.
    void undone(int steps);
    // A Redo made the document's edits again up to its first `steps` undo
    // steps (no new edit came since the Undo).
    void redone(int steps);

private:
    explicit ErrorMarks(QTextEdit *editor);

    // [from, to) of the document; empty once its text is gone.
    struct Range
    {
        QTextCursor start;
        QTextCursor end;  // stays put when text is typed at it
        QColor color;
        // One number for a mark and the pieces it was cut into.
        int id = 0;
        // Where the mark was drawn last (before the edit being followed),
        // and its text then.
        int drawn_from = 0;
        int drawn_to = 0;
        QString text;
        // Brought back by Undo of an edit that took it whole: the undo
        // steps after that edit, whose Redo takes it whole again, while no
        // new edit came since (edits_).
        int redo_takes = -1;
        int redo_edits = 0;
        int from() const { return start.position(); }
        int to() const { return end.position(); }
        bool empty() const { return start.isNull() || end.isNull() || from() >= to(); }
    };
    // A mark as it was before an edit took characters from it: `steps` is
    // the document's undo steps after that edit.
    struct Gone
    {
        int from = 0;
        int to = 0;
        QColor color;
        QString text;
        int id = 0;
        int steps = 0;
        bool whole = false;  // the edit took the whole mark, whatever it left of its text
    };
    Range range(int from, int to, const QColor &color, int id) const;
    QString text(int from, int to) const;
    // Follows an edit: keeps the marks it took characters from, then reads
    // again the text of the marks it touched. Only the marks at the edit.
    void follow_edit(int position, int removed, int added);
    void keep(const Gone &mark);
    // After an Undo, marks again the kept marks whose text it brought back.
    void bring_back_undone();
    // Takes the underline off [from, to); each mark taken from is given to
    // taken, whole, as it was.
    void cut(int from, int to, const std::function<void(const Range &)> &taken = {});
    // Adds a mark in document order.
    void insert(const Range &mark);
    // Calls run with each piece of [from, to) in one format, in order.
    void for_each_run(int from, int to,
                      const std::function<void(int, int, const QTextCharFormat &)> &run) const;
    // The extra selections drawn for the marks and the region.
    void show();

    QTextEdit *editor_;
    QVector<Range> marks_;  // in document order
    Range area_;
    // The marks' drawn places are those before the edit being followed.
    bool drawn_ = true;
    // Kept for Undo, in the order of their steps; cleared for the next edit.
    QVector<Gone> removed_;
    QVector<Gone> pending_;
    int undo_steps_ = 0;
    int next_id_ = 0;
    int edits_ = 0;  // new undo steps (not Redo) so far
    int edits_seen_ = 0;  // edits_ at the last change of the text
    int holds_ = 0;
};

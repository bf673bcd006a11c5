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
// text typed inside it is marked with it. A mark whose whole text an edit
// removed comes back when Undo brings that text back.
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

    // Underlines the cursor's selection, wavy, in `color`; over marks that
    // were there. False (nothing marked) for an empty or invalid colour text.
    bool mark(const QTextCursor &range, const QString &color);
    // Paints the cursor's selection, the region under correction, in
    // `color` (the last region painted goes); false as mark().
    bool paint_area(const QTextCursor &range, const QString &color);
    // Takes the underline off the characters of [from, to); the marks
    // around them stay.
    void clear_marks(int from, int to);
    void clear_marks(const QTextCursor &range);
    // Removes every mark and the painted region (no Undo brings them back).
    void clear();

    // Whether the character at `position` is underlined.
    bool is_marked(int position) const;
    // The underlined runs in document order, and the painted region (an
    // empty run when there is none).
    QVector<Run> marks() const;
    Run area() const;

private:
    explicit ErrorMarks(QTextEdit *editor);

    // [from, to) of the document; empty once its text is gone.
    struct Range
    {
        QTextCursor start;
        QTextCursor end;  // stays put when text is typed at it
        QColor color;
        int from() const { return start.position(); }
        int to() const { return end.position(); }
        bool empty() const { return start.isNull() || end.isNull() || from() >= to(); }
    };
    // A mark as drawn, and one whose text an edit removed: `steps` is the
    // document's undo steps after that edit.
    struct Gone
    {
        int from = 0;
        int to = 0;
        QColor color;
        QString text;
        int steps = 0;
    };
    Range range(int from, int to, const QColor &color) const;
    QString text(int from, int to) const;
    // Keeps the marks drawn over [position, position + removed).
    void keep_removed(int position, int removed);
    // After an Undo, marks again the kept marks whose text it brought back.
    void bring_back_undone();
    // Calls run with each piece of [from, to) in one format, in order.
    void for_each_run(int from, int to,
                      const std::function<void(int, int, const QTextCharFormat &)> &run) const;
    // The extra selections drawn for the marks and the region.
    void show();

    QTextEdit *editor_;
    QVector<Range> marks_;
    Range area_;
    QVector<Gone> drawn_;
    QVector<Gone> removed_;
    int undo_steps_ = 0;
};

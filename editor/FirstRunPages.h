#pragma once

#include <QString>

#include <memory>

class QDialog;
class QWidget;
class TextEdit;

// The pages of the first run, built for the main window by the preferences
// (the window code cannot build them itself); main hands one to the window.
class FirstRunPages
{
public:
    virtual ~FirstRunPages() = default;

    // A page of up to three centred lines (an empty text has no line) and a
    // "Next >>>" button; with the apply part, the Apply button's picture, a
    // "Don't show me this again." box and an "OK" button.
    virtual std::unique_ptr<QDialog> notice_page(bool with_apply, const QString &first,
                                                 const QString &second, const QString &third,
                                                 QWidget *parent) = 0;
    // The English page in its first-run form: the dialect and "Next >>>".
    virtual std::unique_ptr<QDialog> english_page(QWidget *parent) = 0;
    // The speech page in its first-run form, told the main window.
    virtual std::unique_ptr<QDialog> speech_page(TextEdit *window) = 0;
};

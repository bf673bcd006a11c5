#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The other application of the function-key tests and benchmark
// (tests/support/fkey_helper): one text field with a selected text, on the
// X server of DISPLAY, whose selection behaves as in GTK applications. It
// reports every change of its text; keys go to it through xdotool (XTEST),
// as the user's would. The same with a Tk Text (tests/support/
// tk_text_helper.tcl, run by `wish`), whose paste keeps its selection.
class FKeyHelperApp
{
public:
    // The program, with the arguments that come before the text (a script
    // for an interpreter).
    explicit FKeyHelperApp(const QString &program, const QStringList &leading_args = {})
        : program_(program), leading_args_(leading_args)
    {
    }
    ~FKeyHelperApp();

    // Starts it with the text selected; true once its window is mapped (and
    // the xdotool of key_now has started). One that keeps its selection
    // keeps it when another program takes the X selection.
    bool start(const QString &text, const QString &title = QStringLiteral("fkey-helper"),
               bool keeps_selection = false);
    // Its window's id (decimal, as xdotool prints it).
    QString window() const { return window_; }
    // Gives it the keyboard focus; true once it has it.
    bool focus();
    // Key strokes as xdotool names them ("F6", "ctrl+a"), to the focused window.
    static bool key(const QString &keys);
    // Runs xdotool with arguments; its standard output in *out.
    static bool xdotool(const QStringList &args, QString *out = nullptr);
    // Key strokes through one xdotool that keeps running (reading its
    // commands from standard input), so that the key is sent at once
    // rather than after a program start.
    bool key_now(const QString &keys);

    // The text last reported (after the event loop ran), how many changes
    // were reported, and the selected text last reported.
    QString text();
    int changes();
    QString selected();

private:
    void read_lines();

    QString program_;
    QStringList leading_args_;
    QProcess process_;
    QProcess keyboard_;
    QString window_;
    QString text_;
    int changes_ = 0;
    QString selected_;
    QByteArray pending_;
};

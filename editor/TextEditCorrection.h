#pragma once

#include <QObject>

#include "ConnectionManager.h"
#include "CorrectionController.h"

class TextEdit;

// The main window as the spelling service client and the correction see
// it; a child of the window that owns both.
class TextEditCorrection : public QObject, public ConnectionHost, public CorrectionHost
{
    Q_OBJECT

public:
    explicit TextEditCorrection(TextEdit *window);
    ~TextEditCorrection() override;

    ConnectionManager *client() const { return client_; }
    CorrectionController *controller() { return &controller_; }

    // ConnectionHost
    QWidget *dialog_parent() override;
    void set_waiting(bool waiting) override;

    // CorrectionHost
    void show_message_box(const QString &text) override;
    void set_suggestions(const QMap<int, WordSuggestion> &words) override;
    void hide_tool_windows() override;
    void after_reply() override;
    void close_main_window() override;

private:
    TextEdit *window_;
    ConnectionManager *client_;
    CorrectionController controller_;
};

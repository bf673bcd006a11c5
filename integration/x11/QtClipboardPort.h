#pragma once

#include "FKeyPorts.h"

#include <QClipboard>
#include <QObject>

// What Qt's clipboard (or X selection) offers: text, the "HTML Format" block
// or text/html, and text/plain bytes when there is no text.
ClipboardData read_offered(QClipboard::Mode mode);

// The system clipboard through Qt: text, text/html and the "HTML Format"
// block as an extra flavour. Changes are counted from QClipboard::changed,
// which the X11 platform reports for every new owner of the clipboard.
class QtClipboardPort : public QObject, public ClipboardPort
{
    Q_OBJECT
public:
    explicit QtClipboardPort(QObject *parent = nullptr);

    quint64 change_count() const override { return count_; }
    void set_change_handler(std::function<void()> handler) override { handler_ = std::move(handler); }
    ClipboardData read() override;
    void write(const QString &text, const QByteArray &html, const QByteArray &html_format) override;

private:
    quint64 count_ = 0;
    std::function<void()> handler_;
};

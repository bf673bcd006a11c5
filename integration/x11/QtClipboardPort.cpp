#include "QtClipboardPort.h"

#include "ClipboardExchange.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

QtClipboardPort::QtClipboardPort(QObject *parent) : QObject(parent)
{
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode != QClipboard::Clipboard)
            return;
        ++count_;
        if (handler_)
            handler_();
    });
}

ClipboardData read_offered(QClipboard::Mode mode)
{
    ClipboardData data;
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData(mode);
    if (!mime)
        return data;
    const QString html_format = QLatin1String(ClipboardExchange::kHtmlFormat);
    data.text = mime->text();
    if (mime->hasFormat(html_format))
        data.html = mime->data(html_format);
    if (data.html.isEmpty() && mime->hasFormat(QStringLiteral("text/html")))
        data.html = mime->data(QStringLiteral("text/html"));
    if (data.text.isEmpty() && mime->hasFormat(QStringLiteral("text/plain")))
        data.bytes = mime->data(QStringLiteral("text/plain"));
    return data;
}

ClipboardData QtClipboardPort::read()
{
    return read_offered(QClipboard::Clipboard);
}

void QtClipboardPort::write(const QString &text, const QByteArray &html, const QByteArray &html_format)
{
    auto *mime = new QMimeData;
    mime->setText(text);
    if (!html.isEmpty())
        mime->setData(QStringLiteral("text/html"), html);
    if (!html_format.isEmpty())
        mime->setData(QLatin1String(ClipboardExchange::kHtmlFormat), html_format);
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

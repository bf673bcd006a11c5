#include "ImageIcon.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QtEndian>

#include <array>

namespace {

// The path with something put before its suffix, or with the suffix
// replaced.
QString with_suffix(const QString &path, const QString &insert, const QString &suffix = QString())
{
    int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < path.lastIndexOf(QLatin1Char('/')))
        dot = path.size();
    return path.left(dot) + insert + (suffix.isEmpty() ? path.mid(dot) : suffix);
}

// The pixels of an ".argb" file (tools/render-icons writes them): "ARGB",
// the width and the height, then the rows of premultiplied ARGB pixels, all
// 32-bit little-endian numbers. A null image when the file is missing or
// malformed.
QImage read_pixels(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    const QByteArray bytes = file.readAll();
    constexpr int kHeader = 12;
    constexpr quint32 kLargest = 4096;
    if (bytes.size() < kHeader || !bytes.startsWith("ARGB")) {
        qWarning().noquote() << "image_icon - not a pixel file:" << path;
        return QImage();
    }
    const quint32 width = qFromLittleEndian<quint32>(bytes.constData() + 4);
    const quint32 height = qFromLittleEndian<quint32>(bytes.constData() + 8);
    if (width == 0 || height == 0 || width > kLargest || height > kLargest
        || quint64(bytes.size()) != kHeader + quint64(width) * height * 4) {
        qWarning().noquote() << "image_icon - the pixel file" << path << "has a wrong size";
        return QImage();
    }
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return QImage();
    for (quint32 y = 0; y < height; ++y)
        qFromLittleEndian<quint32>(bytes.constData() + kHeader + y * width * 4, width, image.scanLine(int(y)));
    return image;
}

QSize fitted(QSize size, const QSize &bounds)
{
    if (size.width() > bounds.width() || size.height() > bounds.height())
        size.scale(bounds, Qt::KeepAspectRatio);
    return size;
}

class ImageIconEngine : public QIconEngine
{
public:
    explicit ImageIconEngine(const QString &path)
    {
        images_[0].path = path;
        images_[0].pixels_path = with_suffix(path, QString(), QStringLiteral(".argb"));
        images_[1].path = with_suffix(path, QStringLiteral("@2x"));
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio =
            QCoreApplication::testAttribute(Qt::AA_UseHighDpiPixmaps) ? qGuiApp->devicePixelRatio() : 1.0;
        const QPixmap image = pixmap(rect.size() * ratio, mode, state);
        if (!image.isNull())
            painter->drawPixmap(rect, image);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const QPixmap &source = source_for(size);
        return source.isNull() ? QSize() : fitted(source.size(), size);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        const QPixmap &source = source_for(size);
        if (source.isNull() || size.isEmpty())
            return QPixmap();
        const quint64 key = (quint64(size.width()) << 32) | (quint64(size.height()) << 8) | quint64(mode);
        const auto cached = drawn_.constFind(key);
        if (cached != drawn_.constEnd())
            return *cached;
        const QSize actual = fitted(source.size(), size);
        QPixmap drawn = actual == source.size()
            ? source
            : source.scaled(actual, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The style draws the disabled, active and selected looks, as it does
        // for every other icon.
        if (mode != QIcon::Normal && qobject_cast<QApplication *>(QCoreApplication::instance())) {
            QStyleOption option(0);
            option.palette = QGuiApplication::palette();
            const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, drawn, &option);
            if (!generated.isNull())
                drawn = generated;
        }
        drawn_.insert(key, drawn);
        return drawn;
    }

    QString key() const override { return QStringLiteral("ImageIconEngine"); }

    QIconEngine *clone() const override { return new ImageIconEngine(*this); }

    void virtual_hook(int id, void *data) override
    {
        switch (id) {
        case QIconEngine::AvailableSizesHook: {
            auto *argument = reinterpret_cast<QIconEngine::AvailableSizesArgument *>(data);
            argument->sizes.clear();
            for (Image &image : images_) {
                if (!load(image).isNull())
                    argument->sizes.append(image.pixmap.size());
            }
            break;
        }
        case QIconEngine::IsNullHook:
            if (exists_ < 0)
                exists_ = QFile::exists(images_[0].path) ? 1 : 0;
            *reinterpret_cast<bool *>(data) = exists_ == 0;
            break;
        default:
            QIconEngine::virtual_hook(id, data);
        }
    }

private:
    struct Image
    {
        QString path;
        QString pixels_path;  // the same image as plain pixels, when there is one
        QPixmap pixmap;
        bool read = false;
    };

    // Reads an image the first time it is asked for; a null pixmap when it
    // cannot be read (the double size is optional).
    static const QPixmap &load(Image &image)
    {
        if (image.read)
            return image.pixmap;
        image.read = true;
        if (!image.pixels_path.isEmpty()) {
            const QImage pixels = read_pixels(image.pixels_path);
            if (!pixels.isNull()) {
                image.pixmap = QPixmap::fromImage(pixels);
                return image.pixmap;
            }
        }
        if (!QFile::exists(image.path))
            return image.pixmap;
        // The format is known: no image-format plugin needs to be asked.
        QImageReader reader(image.path, "png");
        reader.setAutoDetectImageFormat(false);
        QImage decoded;
        if (reader.read(&decoded))
            image.pixmap = QPixmap::fromImage(std::move(decoded));
        else
            qWarning().noquote() << "image_icon - cannot read" << image.path << "-" << reader.errorString();
        return image.pixmap;
    }

    // The smallest image that covers the size, or else the largest: the
    // choice QIcon makes among the images of a file and its "@2x" double.
    const QPixmap &source_for(const QSize &size)
    {
        const QPixmap &plain = load(images_[0]);
        if (plain.isNull() || (plain.width() >= size.width() && plain.height() >= size.height()))
            return plain;
        const QPixmap &doubled = load(images_[1]);
        return doubled.isNull() ? plain : doubled;
    }

    std::array<Image, 2> images_;
    int exists_ = -1;  // whether the plain image exists, once asked
    QHash<quint64, QPixmap> drawn_;
};

} // namespace

QIcon image_icon(const QString &path)
{
    return QIcon(new ImageIconEngine(path));
}

// Renders one SVG drawing to a square image file at build time:
//   render-icons INPUT.svg OUTPUT.png|OUTPUT.argb SIZE
// The toolbar images and the application icon are drawn as SVG in
// resources/images; the program embeds the files this tool makes. An
// ".argb" file holds the pixels as the window draws them, so that the icons
// it shows at start need no decoding: "ARGB", the width and the height as
// 32-bit little-endian numbers, then each row's premultiplied ARGB pixels as
// 32-bit little-endian numbers.

#include <QFile>
#include <QGuiApplication>
#include <QtEndian>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

bool write_pixels(const QImage &image, const QString &path)
{
    QByteArray bytes("ARGB");
    const auto append_number = [&bytes](quint32 number) {
        const quint32 stored = qToLittleEndian(number);
        bytes.append(reinterpret_cast<const char *>(&stored), sizeof stored);
    };
    append_number(quint32(image.width()));
    append_number(quint32(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            append_number(row[x]);
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    // No display is needed: the drawing goes into an image.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool size_ok = false;
    const int size = args.size() == 4 ? args.at(3).toInt(&size_ok) : 0;
    if (!size_ok || size <= 0 || size > 4096) {
        std::fprintf(stderr, "usage: render-icons INPUT.svg OUTPUT.png|OUTPUT.argb SIZE\n");
        return 2;
    }
    QSvgRenderer renderer(args.at(1));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render-icons: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    const bool written = args.at(2).endsWith(QLatin1String(".argb")) ? write_pixels(image, args.at(2))
                                                                       : image.save(args.at(2), "PNG");
    if (!written) {
        std::fprintf(stderr, "render-icons: cannot write %s\n", qPrintable(args.at(2)));
        return 1;
    }
    return 0;
}

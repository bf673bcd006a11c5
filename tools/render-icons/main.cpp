// Renders one SVG drawing to a square PNG file at build time:
//   render-icons INPUT.svg OUTPUT.png SIZE
// The toolbar images and the application icon are drawn as SVG in
// resources/images; the program embeds the PNG files this tool makes.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char *argv[])
{
    // No display is needed: the drawing goes into an image.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool size_ok = false;
    const int size = args.size() == 4 ? args.at(3).toInt(&size_ok) : 0;
    if (!size_ok || size <= 0 || size > 4096) {
        std::fprintf(stderr, "usage: render-icons INPUT.svg OUTPUT.png SIZE\n");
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
    if (!image.save(args.at(2), "PNG")) {
        std::fprintf(stderr, "render-icons: cannot write %s\n", qPrintable(args.at(2)));
        return 1;
    }
    return 0;
}

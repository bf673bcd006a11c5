/*
 * Tests image_icon and SharedIconStyle. image_icon turns a PNG path into a QIcon that is read on
 * first draw, picks the plain image or its @2x double by requested size, and prefers a raw "ARGB"
 * pixel file with the same base name. Its disabled and selected modes are drawn by the style.
 * SharedIconStyle hands out the same tool bar extension icons on repeated requests. The helpers
 * write files into one temporary directory that init empties before every test, so a file written
 * by one test cannot change what another reads.
 */
#include "ImageIcon.h"
#include "SharedIconStyle.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

// The window's icons: its own images read when first drawn, and the style
// that makes the tool bars' extension icons once.
class TestWindowIcons : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void size_chooses_the_image_data();
    void size_chooses_the_image();
    void pixel_file_is_read_before_the_png_data();
    void pixel_file_is_read_before_the_png();
    void image_is_read_when_first_drawn();
    void other_modes_are_drawn_by_the_style();
    void missing_image_draws_nothing();
    void extension_icons_are_made_once();

private:
    QString write_png(const QString &name, int size, const QColor &color);
    QString write_pixels(const QString &name, int size, const QColor &color);
    QString write_file(const QString &name, const QByteArray &bytes);

    // Lives as long as the test object; only its files are removed between tests.
    QTemporaryDir dir_;
};

namespace {

QColor colour_of(const QPixmap &pixmap)
{
    // The centre pixel stands for the colour of a uniformly filled pixmap.
    return pixmap.toImage().pixelColor(pixmap.width() / 2, pixmap.height() / 2);
}

QByteArray number(quint32 value)
{
    // Written little-endian whatever the host byte order, matching the layout of the pixel files
    // under test.
    const quint32 stored = qToLittleEndian(value);
    return QByteArray(reinterpret_cast<const char *>(&stored), sizeof stored);
}

} // namespace

// QtTest runs this before every test function.
void TestWindowIcons::init()
{
    QVERIFY(dir_.isValid());
    for (const QString &name : QDir(dir_.path()).entryList(QDir::Files))
        QFile::remove(dir_.filePath(name));
}

QString TestWindowIcons::write_png(const QString &name, int size, const QColor &color)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    const QString path = dir_.filePath(name);
    // An empty path on failure lets callers check the write with isEmpty.
    if (!image.save(path, "PNG"))
        return QString();
    return path;
}

QString TestWindowIcons::write_pixels(const QString &name, int size, const QColor &color)
{
    // Layout: the four-byte tag "ARGB", then width and height as 32-bit numbers, then width times
    // height 32-bit pixels. An 8 px square makes 12 + 256 = 268 bytes.
    QByteArray bytes = "ARGB" + number(quint32(size)) + number(quint32(size));
    for (int i = 0; i < size * size; ++i)
        bytes += number(color.rgba());
    return write_file(name, bytes);
}

QString TestWindowIcons::write_file(const QString &name, const QByteArray &bytes)
{
    QFile file(dir_.filePath(name));
    // A short write counts as failure, since a truncated file would be read as a different input.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return file.fileName();
}

void TestWindowIcons::size_chooses_the_image_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("drawn");
    QTest::addColumn<QColor>("colour");
    // The plain image (32 px, red) down to its size, then its double (64 px,
    // blue); never larger than the largest.
    QTest::newRow("menu size") << 16 << 16 << QColor(Qt::red);
    QTest::newRow("plain size") << 32 << 32 << QColor(Qt::red);
    // 48 px lies between the two images, so the 64 px blue image is scaled down to it. At 128 px
    // the icon does not scale up past 64.
    QTest::newRow("between") << 48 << 48 << QColor(Qt::blue);
    QTest::newRow("double size") << 64 << 64 << QColor(Qt::blue);
    QTest::newRow("larger than both") << 128 << 64 << QColor(Qt::blue);
}

void TestWindowIcons::size_chooses_the_image()
{
    QFETCH(int, asked);
    const QString path = write_png(QStringLiteral("a.png"), 32, Qt::red);
    // The @2x name beside a.png is what makes this the double-size image of the same icon.
    QVERIFY(!write_png(QStringLiteral("a@2x.png"), 64, Qt::blue).isEmpty());
    const QIcon icon = image_icon(path);
    QVERIFY(!icon.isNull());
    const QPixmap drawn = icon.pixmap(QSize(asked, asked));
    QTEST(drawn.width(), "drawn");
    QTEST(colour_of(drawn), "colour");
    // actualSize has to agree with what pixmap really returns, so that layouts reserve the right
    // space.
    QCOMPARE(icon.actualSize(QSize(asked, asked)), drawn.size());
}

void TestWindowIcons::pixel_file_is_read_before_the_png_data()
{
    QTest::addColumn<QByteArray>("pixels");
    QTest::addColumn<QColor>("colour");
    // A 2x2 file needs exactly 12 header bytes plus four 4-byte pixels, 28 bytes in all. Each
    // broken row below departs from that layout in one way.
    QByteArray header = "ARGB" + number(2) + number(2);
    QByteArray green = header;
    for (int i = 0; i < 4; ++i)
        green += number(QColor(Qt::green).rgba());
    QTest::newRow("pixel file") << green << QColor(Qt::green);
    // A broken pixel file is passed over for the PNG.
    QTest::newRow("too short") << green.left(green.size() - 1) << QColor(Qt::red);
    QTest::newRow("too long") << green + "x" << QColor(Qt::red);
    QTest::newRow("no header") << QByteArray("ARG") << QColor(Qt::red);
    QTest::newRow("not pixels") << QByteArray("\x89PNG\r\n\x1a\n") + number(0) << QColor(Qt::red);
    // Zero width is refused even though no pixel bytes are then expected.
    QTest::newRow("no width") << QByteArray("ARGB") + number(0) + number(2) << QColor(Qt::red);
    // Dimensions this large are refused; the file holds only its header.
    QTest::newRow("huge") << QByteArray("ARGB") + number(0x40000000) + number(0x40000000) << QColor(Qt::red);
}

void TestWindowIcons::pixel_file_is_read_before_the_png()
{
    QFETCH(QByteArray, pixels);
    const QString path = write_png(QStringLiteral("b.png"), 2, Qt::red);
    QVERIFY(!write_file(QStringLiteral("b.argb"), pixels).isEmpty());
    // Every broken row has to log a warning beginning "image_icon - ". QTest::ignoreMessage also
    // fails the test if that warning never comes.
    if (QTest::currentDataTag() != QLatin1String("pixel file"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^image_icon - ")));
    QTEST(colour_of(image_icon(path).pixmap(QSize(2, 2))), "colour");
}

void TestWindowIcons::image_is_read_when_first_drawn()
{
    const QString path = write_png(QStringLiteral("c.png"), 8, Qt::red);
    const QIcon icon = image_icon(path);
    // Made, not yet drawn: the image on disk changes.
    QVERIFY(!write_pixels(QStringLiteral("c.argb"), 8, Qt::blue).isEmpty());
    QCOMPARE(colour_of(icon.pixmap(QSize(8, 8))), QColor(Qt::blue));
    // Drawn once, it stays as it was read.
    QVERIFY(QFile::remove(dir_.filePath(QStringLiteral("c.argb"))));
    // With the pixel file gone, the second draw still shows blue, so the first reading is kept.
    QCOMPARE(colour_of(icon.pixmap(QSize(8, 8))), QColor(Qt::blue));
}

void TestWindowIcons::other_modes_are_drawn_by_the_style()
{
    const QString path = write_png(QStringLiteral("d.png"), 16, Qt::red);
    const QIcon icon = image_icon(path);
    const QPixmap normal = icon.pixmap(QSize(16, 16));
    QStyleOption option(0);
    option.palette = QGuiApplication::palette();
    for (const QIcon::Mode mode : {QIcon::Disabled, QIcon::Selected}) {
        // The expected images come from the application style's generatedIconPixmap, applied to
        // the normal pixmap with the application palette.
        const QImage expected = QApplication::style()->generatedIconPixmap(mode, normal, &option).toImage();
        QCOMPARE(icon.pixmap(QSize(16, 16), mode).toImage(), expected);
    }
    // Keeps the comparison from passing only because the style left the pixmap unchanged.
    QVERIFY(icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage() != normal.toImage());
}

void TestWindowIcons::missing_image_draws_nothing()
{
    const QIcon icon = image_icon(dir_.filePath(QStringLiteral("missing.png")));
    QVERIFY(icon.isNull());
    QVERIFY(icon.pixmap(QSize(32, 32)).isNull());
    QVERIFY(icon.availableSizes().isEmpty());
    QPixmap canvas(8, 8);
    QPainter painter(&canvas);
    // Painting a null icon has to simply draw nothing.
    icon.paint(&painter, QRect(0, 0, 8, 8));
}

void TestWindowIcons::extension_icons_are_made_once()
{
    // Wraps the Fusion style, so the results do not depend on the platform's default style.
    SharedIconStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const QStyle::StandardPixmap icon :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QIcon first = style.standardIcon(icon);
        QVERIFY(!first.isNull());
        // Equal cache keys mean the second request returned the same icon data, not a newly made
        // icon.
        QCOMPARE(style.standardIcon(icon).cacheKey(), first.cacheKey());
        // Right to left has images of its own.
        QStyleOption right_to_left;
        right_to_left.direction = Qt::RightToLeft;
        QVERIFY(style.standardIcon(icon, &right_to_left).cacheKey() != first.cacheKey());
        QCOMPARE(style.standardIcon(icon, &right_to_left).cacheKey(),
                 style.standardIcon(icon, &right_to_left).cacheKey());
    }
    // Each direction of extension button keeps its own cached icon.
    QVERIFY(style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).cacheKey()
            != style.standardIcon(QStyle::SP_ToolBarVerticalExtensionButton).cacheKey());
}

QTEST_MAIN(TestWindowIcons)
#include "test_window_icons.moc"

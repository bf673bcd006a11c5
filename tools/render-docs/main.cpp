// render-docs [output directory] [picture file ...]
// Draws the README pictures offscreen and writes them as PNG files (all of
// them, or those named), by default into docs/images.
#include "RenderDocs.h"

#include "AudioSink.h"
#include "ConnectionManager.h"
#include "ErrorMarks.h"
#include "EspeakEngine.h"
#include "OPreferences.h"
#include "OSpeech.h"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>
#include <QTextCursor>
#include <QTextEdit>

#include <cstdio>
#include <map>

namespace {

std::map<QString, PictureFunction> &pictures()
{
    static std::map<QString, PictureFunction> registered;
    return registered;
}

const char kFontFamily[] = "DejaVu Sans";

// A fontconfig configuration in dir that reads the DejaVu fonts only, with
// the system's rules (aliases of the generic families) and a cache of its own.
bool write_fonts_conf(const QString &dir)
{
    QFile conf(dir + QStringLiteral("/fonts.conf"));
    const QByteArray text = "<?xml version=\"1.0\"?>\n"
                            "<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                            "<fontconfig>\n"
                            "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                            "  <cachedir>" + QFile::encodeName(dir) + "/cache</cachedir>\n"
                            "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                            "</fontconfig>\n";
    return conf.open(QIODevice::WriteOnly) && conf.write(text) == text.size();
}

// Lets events run for a while (layout, painting, timers).
void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (timer.elapsed() < ms);
}

void wait_exposed(QWidget *window)
{
    QElapsedTimer timer;
    timer.start();
    while (!(window->windowHandle() && window->windowHandle()->isExposed()) && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

PictureEntry::PictureEntry(const char *file, PictureFunction draw)
{
    pictures()[QString::fromLatin1(file)] = draw;
}

QMessageBox::StandardButton RenderPrompter::message(QWidget *, const Message &message)
{
    return message.default_button != QMessageBox::NoButton ? message.default_button
                                                           : QMessageBox::Ok;
}

QFont RenderPrompter::font(QWidget *, const QFont &initial, bool *ok)
{
    if (ok)
        *ok = false;
    return initial;
}

QAction *RenderPrompter::menu(QMenu *menu, const QPoint &global_position)
{
    menu->popup(global_position);
    wait_exposed(menu);
    if (on_menu)
        on_menu(menu);
    settle(20);
    menu_image = menu->grab().toImage();
    menu_position = global_position;
    menu->hide();
    return nullptr;
}

Scene::Scene()
{
    OPreferences::set_bundle_path(data_dir_.path());
    prefs_ = std::make_unique<OPreferences>();
    prefs_->set_screen_facts(15.6, false);
    prefs_->init();
    // A program that has been set up: no first-run pages.
    prefs_->set_english_dict_configured(true);
    prefs_->set_voice_configured(true);
    prefs_->set_credentials_configured(true);
    // Never heard: the engine is not started and a silent sink plays.
    speech_ = std::make_unique<OSpeech>(std::make_unique<EspeakEngine>(), silent_audio_sinks(1.0));
    services.prefs = prefs_.get();
    services.speech = speech_.get();
    services.prompter = &prompter;
    spelling_ = std::make_unique<ConnectionManager>(nullptr, prefs_.get(), &prompter,
                                                    ConnectionConfig::from_preferences(prefs_.get(), {}));
    services.spelling = spelling_.get();
}

Scene::~Scene() = default;

void Scene::show(QWidget *window, const QSize &size)
{
    window->move(0, 0);
    window->show();
    wait_exposed(window);
    settle(100);  // the first show's own timers and sizes
    window->resize(size);
    settle(50);
}

QImage Scene::grab(QWidget *window)
{
    return window->grab().toImage();
}

QImage Scene::grab_with_menu(QWidget *window) const
{
    const QImage image = grab(window);
    if (prompter.menu_image.isNull())
        return image;
    // The menu may reach past the window.
    return overlay(image, window->mapToGlobal(QPoint(0, 0)), prompter.menu_image,
                   prompter.menu_position);
}

QImage Scene::overlay(const QImage &image, const QPoint &origin, const QImage &top,
                      const QPoint &top_position)
{
    const QRect placed(top_position - origin, top.size());
    const QRect whole = QRect(QPoint(0, 0), image.size()).united(placed);
    QImage composed(whole.size(), QImage::Format_ARGB32_Premultiplied);
    composed.fill(Qt::white);
    QPainter painter(&composed);
    painter.drawImage(-whole.topLeft(), image);
    painter.drawImage(placed.topLeft() - whole.topLeft(), top);
    painter.setPen(QColor(120, 120, 120));
    painter.drawRect(placed.translated(-whole.topLeft()).adjusted(0, 0, -1, -1));
    return composed;
}

void mark_error(QTextEdit *editor, int start, int end, int kind, OPreferences *prefs)
{
    QTextCursor cursor(editor->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    ErrorMarks::of(editor)->mark(cursor, prefs->get_error_color(kind));
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // fontconfig sees the DejaVu fonts alone: with every installed font the
    // pictures would change with the machine (the font boxes list each
    // family, and the editor's Arial gets whatever stand-in is there).
    QTemporaryDir fonts;
    if (!fonts.isValid() || !write_fonts_conf(fonts.path())) {
        std::fprintf(stderr, "render-docs: cannot write a fontconfig configuration\n");
        return 1;
    }
    qputenv("FONTCONFIG_FILE", QFile::encodeName(fonts.filePath(QStringLiteral("fonts.conf"))));
    QApplication::setAttribute(Qt::AA_Use96Dpi);
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    // Only the embedded icons, whatever icon theme the machine has.
    QIcon::setThemeName(QStringLiteral("quillory-none"));
    QFont font(QString::fromLatin1(kFontFamily));
    font.setPointSize(10);
    QApplication::setFont(font);
    if (QFontInfo(font).family() != QLatin1String(kFontFamily)) {
        std::fprintf(stderr, "render-docs: the %s fonts are missing (Debian package fonts-dejavu-core)\n",
                     kFontFamily);
        return 1;
    }

    QStringList arguments = app.arguments().mid(1);
    const QString out = arguments.isEmpty() ? QStringLiteral("docs/images") : arguments.takeFirst();
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "render-docs: cannot create %s\n", qPrintable(out));
        return 1;
    }
    int failures = 0;
    for (const auto &picture : pictures()) {
        if (!arguments.isEmpty() && !arguments.contains(picture.first))
            continue;
        QImage image;
        {
            Scene scene;
            image = picture.second(scene);
        }
        const QString path = QDir(out).filePath(picture.first);
        if (image.isNull() || !image.save(path, "PNG")) {
            std::fprintf(stderr, "render-docs: could not write %s\n", qPrintable(path));
            ++failures;
            continue;
        }
        std::printf("render-docs: %s (%dx%d)\n", qPrintable(path), image.width(), image.height());
    }
    return failures ? 1 : 0;
}

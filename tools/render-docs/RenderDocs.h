#pragma once

// The README pictures: each is a function that builds some window on the
// scene's services and returns its image. Adding one is a function and a
// line:
//
//     static QImage prediction_window(Scene &scene) { ...; return scene.grab(window); }
//     RENDER_PICTURE("prediction-window.png", prediction_window);
//
// in any .cpp file of tools/render-docs. Pictures are drawn offscreen with
// the Fusion style and the DejaVu fonts (Debian's fonts-dejavu-core), so they
// come out the same on every machine.

#include "EditorServices.h"
#include "Prompter.h"

#include <QImage>
#include <QPoint>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class ConnectionManager;
class OPreferences;
class OSpeech;
class QMenu;
class QTextEdit;

// Answers every prompt at once; a pop-up menu is shown, photographed and
// closed without waiting for a choice.
class RenderPrompter : public Prompter
{
public:
    QMessageBox::StandardButton message(QWidget *parent, const Message &message) override;
    QString open_file_name(QWidget *, const QString &, const QString &, const QString &,
                           QString *) override { return QString(); }
    QString save_file_name(QWidget *, const QString &, const QString &, const QString &,
                           QString *) override { return QString(); }
    QColor color(QWidget *, const QColor &, const QString & = QString()) override { return QColor(); }
    QFont font(QWidget *, const QFont &initial, bool *ok) override;
    QAction *menu(QMenu *menu, const QPoint &global_position) override;
    int dialog(QDialog *) override { return 0; }

    // Runs while a menu is on screen, before it is photographed (to hover a
    // row, say).
    std::function<void(QMenu *)> on_menu;
    // The last menu's image and where it was asked to open (the small
    // offscreen screen may have pushed the menu itself elsewhere).
    QImage menu_image;
    QPoint menu_position;
};

// What a picture is drawn with: settings in a data directory of its own that
// goes with the scene, a speech service that is never heard, and the prompter
// above.
class Scene
{
public:
    Scene();
    ~Scene();
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;

    EditorServices services;
    RenderPrompter prompter;

    // Shows a top-level window offscreen at the size and lets it lay itself out.
    static void show(QWidget *window, const QSize &size);
    // The window's image.
    static QImage grab(QWidget *window);
    // The window's image with the last pop-up menu drawn where it opened.
    QImage grab_with_menu(QWidget *window) const;
    // `image` of a window at the global position `origin` with `top`, the
    // image of another window at `top_position`, drawn over it in a grey
    // frame; the picture grows to hold both.
    static QImage overlay(const QImage &image, const QPoint &origin, const QImage &top,
                          const QPoint &top_position);

private:
    QTemporaryDir data_dir_;
    std::unique_ptr<OPreferences> prefs_;
    std::unique_ptr<OSpeech> speech_;
    std::unique_ptr<ConnectionManager> spelling_;
};

// Marks the characters [start, end) of an editor's text as a correction does
// for an error of that kind (a SpellErrorType number): a wavy underline in
// the kind's colour from the settings.
void mark_error(QTextEdit *editor, int start, int end, int kind, OPreferences *prefs);

using PictureFunction = QImage (*)(Scene &scene);

struct PictureEntry
{
    PictureEntry(const char *file, PictureFunction draw);
};

#define RENDER_PICTURE(file, function) \
    static const PictureEntry render_picture_##function(file, function)

#pragma once

#include "page/gallery_settings.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>

class QWidget;

namespace mirevo::platform {
class Dialogs;
class Shell;
} // namespace mirevo::platform

namespace mirevo::gallery {
struct GalleryJob;
struct GalleryOutcome;
} // namespace mirevo::gallery

namespace mirevo::app {

class StatusProgress;

// Create: the checks of the list, the save dialog, the thumbnails and the page, the images too large for a
// thumbnail, and the page opened in the browser. While thumbnails are made or the lightbox's files fetched, `commands`
// wait and the window takes no drop, the status bar counts and offers Cancel (Escape too), and the window keeps
// painting.
class CreateRun : public QObject {
    Q_OBJECT

public:
    CreateRun(QWidget* window, QList<QWidget*> commands, platform::Dialogs& dialogs, platform::Shell& shell,
        StatusProgress& status);

    // One press of Create, for the images in list order and the settings of the moment.
    void run(const QStringList& images, const page::TGallerySettings& settings, bool thumbnails, bool localScripts);

    bool busy() const { return m_busy; }
    // The window is closing: the run stops after the thumbnails in hand, and writes no page.
    void stop();

private:
    gallery::GalleryOutcome writeInBackground(const gallery::GalleryJob& job);
    // The images that got no thumbnail, and a lock of another machine that was taken over: one box.
    void tellThumbnailFailures(const QStringList& images, const gallery::GalleryOutcome& outcome);

    QWidget* m_window;
    QList<QWidget*> m_commands;
    platform::Dialogs& m_dialogs;
    platform::Shell& m_shell;
    StatusProgress& m_status;
    bool m_busy = false;
    bool m_stopped = false;
    std::atomic<bool> m_cancel = false;
    QString m_lastPagePath; // the save dialog starts from the name chosen last
};

} // namespace mirevo::app

#pragma once

#include "job.h"
#include "page/gallery_settings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

namespace mirevo::platform {
class Dialogs;
class Shell;
} // namespace mirevo::platform

namespace mirevo::gallery {
struct GalleryJob;
struct GalleryOutcome;
} // namespace mirevo::gallery

namespace mirevo::thumbs {
class DecodeBudget;
}

namespace mirevo::app {

class StatusProgress;

// Create: the checks of the list, the save dialog, then the thumbnails and the page on a worker, the images that
// got no thumbnail, and the page opened in the browser. Meanwhile the status bar counts and offers Cancel (Escape
// too), and `busyChanged` tells the window to hold its commands.
class CreateRun : public Job {
    Q_OBJECT

public:
    // Pages load the lightbox from `cdnHost`, or carry its files from there beside them.
    CreateRun(
        QWidget* window, platform::Dialogs& dialogs, platform::Shell& shell, StatusProgress& status, QString cdnHost);
    ~CreateRun() override;

    // One press of Create, for the images in list order and the settings of the moment.
    // `thumbnailBox`: the square of the thumbnails to make beside the page; 0 for none.
    void run(const QStringList& images, const page::TGallerySettings& settings, int thumbnailBox, bool localScripts);
    // Where the save dialog of the next run starts: a page just opened, say.
    void setLastPagePath(const QString& path) { m_lastPagePath = path; }
    // Thumbnails are decoded within `budget`, shared with the list's pictures.
    void shareDecodeBudget(std::shared_ptr<thumbs::DecodeBudget> budget) { m_budget = std::move(budget); }

private:
    void start(const gallery::GalleryJob& job);
    // The window is closing: the run stops after the thumbnails in hand, writes no page and says nothing.
    void stopped() override { m_stopped = true; }
    void finished(const gallery::GalleryOutcome& outcome, const QString& failure);
    // The images that got no thumbnail, and a lock of another machine that was taken over: one box.
    void tellThumbnailFailures(const gallery::GalleryOutcome& outcome);

    QWidget* m_window;
    platform::Dialogs& m_dialogs;
    platform::Shell& m_shell;
    StatusProgress& m_status;
    bool m_stopped = false;
    QString m_cdnHost;
    QString m_lastPagePath; // the save dialog starts from the name chosen last
    QStringList m_images; // of the run under way
    QString m_pagePath;
    std::shared_ptr<thumbs::DecodeBudget> m_budget;
};

} // namespace mirevo::app

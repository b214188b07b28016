#pragma once

#include "lightbox.h"
#include "page/gallery_settings.h"
#include "thumbs/thumbnails.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

namespace mirevo::gallery {

// One Create: the images in order, the settings of the moment, the page's path, and the thumbnails' box
// (0: the page shows the originals).
struct GalleryJob {
    QStringList images;
    page::TGallerySettings settings;
    QString pagePath;
    QString cdnHost;
    int thumbnailBox = 0;
    bool waitForReader = true; // a page that is a pipe: wait for a reader, or fail at once
    // A Popup page with the lightbox's files in a folder beside it, taken from here; none: from the network.
    std::optional<LightboxSource> localScripts = std::nullopt;
};

struct GalleryHooks {
    std::function<void(qsizetype done, qsizetype total)> progress; // thumbnails made, from the calling thread
    const std::atomic<bool>* stop = nullptr;
    // When another run has kept the thumbnail folder for a second (`waiting` true), and once it lets go (false).
    std::function<void(const QString& folder, bool waiting)> waiting;
    // The thumbnail folder's lock was left by a run on another machine and has been taken over.
    std::function<void(const QString& lockFile, const QString& host)> tookOver;
    qint64 decodeBudget = thumbs::DefaultDecodeBudget;
    thumbs::DecodeBudget* sharedBudget = nullptr; // see thumbs::MakeOptions
};

struct GalleryOutcome {
    bool written = false; // false only when stopped before the page was written
    QList<thumbs::TooLarge> tooLarge;
    QList<thumbs::Damaged> damaged;
    QList<thumbs::Unreadable> unreadable;
    QString lockTakenFrom; // the machine whose run's lock on the thumbnail folder was taken over
};

// With local scripts, first gets the lightbox's files (so that a failure there writes nothing). Makes the
// thumbnails, writes the lightbox's files and then the page, and only then removes the thumbnails that the page no
// longer shows: until the new page is on disk the old one shows them. With thumbnails, the whole run holds a lock on
// their folder, so that two runs for one page never remove each other's files; a run waits for another one, and removes
// what a run that was killed left half-written. Throws platform::Error.
GalleryOutcome writeGallery(const GalleryJob& job, const GalleryHooks& hooks = {});

} // namespace mirevo::gallery

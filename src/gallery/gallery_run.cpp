#include "gallery_run.h"

#include "page/gallery_page.h"
#include "platform/abandoned_lock.h"
#include "platform/clock.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <memory>

namespace mirevo::gallery {

namespace {

[[noreturn]] void cannotCreate(const QString& path)
{
    // The lock tells no reason: the system tells it when the file is made the same way.
    QFile probe(path);
    QString reason;
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        reason = probe.errorString();
    } else {
        if (probe.write("0\n") != 2)
            reason = probe.errorString();
        probe.remove();
    }
    throw platform::Error(platform::cannotCreateFileText(path, reason));
}

// Holds the thumbnail folder for one run. A lock whose process is gone, or that names none, is taken over; so is
// one of another machine, which cannot be asked, after saying so. A live one of this machine is waited for however
// long its run takes, so it never goes stale by age.
std::unique_ptr<QLockFile> lockFolder(const QString& folder, const GalleryHooks& hooks, GalleryOutcome& outcome)
{
    const QString path = QDir(folder).filePath(QStringLiteral(".lock"));
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    platform::Clock& clock = platform::clock();
    const qint64 waitedSince = clock.now();
    bool told = false;
    while (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError)
            cannotCreate(path);
        if (const platform::LockHolding found = platform::removeAbandonedLock(*lock, true); found.removed) {
            if (found.holder == platform::LockHolder::OtherMachine) {
                outcome.lockTakenFrom = found.host;
                if (hooks.tookOver)
                    hooks.tookOver(path, found.host);
            }
            continue;
        }
        if (hooks.stop && hooks.stop->load())
            return nullptr;
        if (!told && clock.now() - waitedSince >= 1000 && hooks.waiting) {
            hooks.waiting(folder, true);
            told = true;
        }
        clock.sleep(50);
    }
    if (told)
        hooks.waiting(folder, false);
    return lock;
}

} // namespace

GalleryOutcome writeGallery(const GalleryJob& job, const GalleryHooks& hooks)
{
    GalleryOutcome outcome;
    std::optional<QList<QByteArray>> lightbox;
    if (job.localScripts && job.settings.LinkMode == page::TLinkMode::Popup) {
        try {
            lightbox = obtainLightboxFiles(*job.localScripts, hooks.stop);
        } catch (const platform::Error&) {
            if (hooks.stop && hooks.stop->load())
                return outcome;
            throw;
        }
    }
    const auto writePage = [&](const std::optional<page::PageThumbnails>& thumbnails) {
        std::optional<QString> scriptsFolder;
        if (lightbox) {
            const QString folder = lightboxFolderFor(job.pagePath);
            writeLightboxFiles(folder, *lightbox);
            scriptsFolder = QFileInfo(folder).fileName();
        }
        page::writeGalleryPage(job.pagePath,
            page::buildGalleryPageBytes(job.images, job.settings, job.pagePath, job.cdnHost, page::nativePathStyle(),
                thumbnails, scriptsFolder),
            job.waitForReader);
        outcome.written = true;
    };

    if (job.thumbnailBox <= 0) {
        writePage(std::nullopt);
        return outcome;
    }
    const QString folder = thumbs::thumbnailFolderFor(job.pagePath);
    thumbs::createThumbnailFolder(folder);
    const std::unique_ptr<QLockFile> lock = lockFolder(folder, hooks, outcome);
    if (!lock)
        return outcome;
    thumbs::removeUnfinishedThumbnails(folder);

    thumbs::MakeOptions options;
    options.box = job.thumbnailBox;
    options.progress = hooks.progress;
    options.stop = hooks.stop;
    options.decodeBudget = hooks.decodeBudget;
    options.sharedBudget = hooks.sharedBudget;
    const thumbs::MadeThumbnails made = thumbs::makeThumbnails(job.images, folder, options);
    outcome.tooLarge = made.tooLarge;
    outcome.damaged = made.damaged;
    outcome.unreadable = made.unreadable;
    if (made.stopped)
        return outcome;
    writePage(page::PageThumbnails { QFileInfo(folder).fileName(), made.names, job.thumbnailBox });
    // Only once the new page is written: until then the old page shows them.
    thumbs::removeStaleThumbnails(folder, made.names);
    return outcome;
}

} // namespace mirevo::gallery

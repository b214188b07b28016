/*
 * Runs one Create from the button press to the opened page. run() checks the list and asks for the
 * page's file, start() hands the work to a worker through Job, and finished() reports back and
 * opens the page. The worker reaches the status bar only by posted calls; its result and failure
 * travel in shared objects that the closing function reads. Values of the run under way, such as
 * its images and page path, stay in members, so only one run at a time is let through.
 */
#include "create_run.h"

#include "error_report.h"
#include "gallery/gallery_run.h"
#include "page/gallery_page.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "status_progress.h"

#include <QDir>
#include <QWidget>

namespace mirevo::app {

CreateRun::CreateRun(
    QWidget* window, platform::Dialogs& dialogs, platform::Shell& shell, StatusProgress& status, QString cdnHost)
    : Job(window)
    , m_window(window)
    , m_dialogs(dialogs)
    , m_shell(shell)
    , m_status(status)
    , m_cdnHost(std::move(cdnHost))
{
    connect(&m_status, &StatusProgress::cancelled, this, [this] { cancel(); });
}

CreateRun::~CreateRun()
{
    // Ended here and not left to the base class: by the time ~Job runs, the members the worker's
    // hooks use are gone and stopped() no longer resolves to this class.
    end();
}

void CreateRun::run(
    const QStringList& images, const page::TGallerySettings& settings, int thumbnailBox, bool localScripts)
{
    if (busy())
        return;
    if (images.isEmpty()) {
        m_dialogs.showMessage(m_window, tr("WARNING"), tr(page::NoImageText), platform::MessageIcon::Warning);
        return;
    }
    if (page::ContainsTiff(images))
        m_dialogs.showMessage(m_window, tr("WARNING"), tr(page::TiffWarningText), platform::MessageIcon::Warning);

    platform::SaveFileRequest request;
    request.filters = { { tr("HTML"), QStringLiteral("*.html") } };
    request.defaultSuffix = QStringLiteral("html");
    request.startFolder = m_lastPagePath;
    request.confirmOverwrite = true;
    const QString chosen = m_dialogs.saveFile(m_window, request);
    if (chosen.isEmpty())
        return;
    // Kept only after a name was chosen, so backing out of the dialog leaves the old starting
    // point.
    m_lastPagePath = chosen;

    // A pipe chosen as the page that nobody reads would hold the run for ever.
    gallery::GalleryJob job { images, settings, QDir::toNativeSeparators(chosen), m_cdnHost, thumbnailBox, false };
    if (localScripts)
        job.localScripts = gallery::lightboxSourceFor(m_cdnHost);
    start(job);
}

void CreateRun::start(const gallery::GalleryJob& job)
{
    m_stopped = false;
    // The outcome names images by their index in this list, and finished() needs it after `job` is
    // gone.
    m_images = job.images;
    m_pagePath = job.pagePath;
    // With a box of 120 the thumbnails give the text, even when scripts are fetched too; with 0
    // the text is about the fetch, the only longer step left.
    const QString working = job.thumbnailBox > 0 ? tr("Making thumbnails...") : tr("Fetching the lightbox's files...");
    gallery::GalleryHooks hooks;
    hooks.stop = stopFlag();
    // A bare pointer: m_budget holds the share that keeps it alive.
    hooks.sharedBudget = m_budget.get();
    // Only this object is named from the worker: it outlives it, and its posts go with it.
    hooks.progress = [this](qsizetype done, qsizetype) {
        // Queued, because the hook runs on the worker while the status bar belongs to the window's
        // thread.
        QMetaObject::invokeMethod(
            this, [this, done] { m_status.setCount(done); }, Qt::QueuedConnection);
    };
    // `working` is captured so that the step's own text comes back once the waiting is over.
    hooks.waiting = [this, working](const QString&, bool waiting) {
        const QString text = waiting ? tr("Waiting for another Create of this page...") : working;
        QMetaObject::invokeMethod(
            this, [this, text] { m_status.setText(text); }, Qt::QueuedConnection);
    };
    // Shared by both functions below, because start() returns while the worker may still be
    // writing to them.
    auto outcome = std::make_shared<gallery::GalleryOutcome>();
    auto failure = std::make_shared<QString>();
    Job::start(
        [job, hooks, outcome, failure] {
            try {
                *outcome = gallery::writeGallery(job, hooks);
            } catch (const std::exception& error) {
                *failure = QString::fromUtf8(error.what());
            }
        },
        [this, outcome, failure] {
            // The status bar is put back before finished(), which may show boxes or return early.
            m_status.clearText();
            m_status.endCount();
            m_status.hideCancel();
            finished(*outcome, *failure);
        });
    // Once the window has held its commands, so that the focus it keeps for their return is not Cancel's. The
    // worker's word comes after this.
    m_status.clearHint();
    // A page alone is written before anyone could want to stop it: only longer work shows its steps.
    if (job.thumbnailBox > 0 || job.localScripts) {
        m_status.setText(working);
        if (job.thumbnailBox > 0) // the fetch alone has no count of images to show
            m_status.startCount(job.images.size());
        m_status.offerCancel();
    }
}

void CreateRun::finished(const gallery::GalleryOutcome& outcome, const QString& failure)
{
    if (m_stopped)
        return; // nobody is left to see the page
    if (!failure.isEmpty()) {
        showErrorReport(m_dialogs, m_window, failure);
        return;
    }
    // No failure and no page: nothing is said and nothing opened.
    if (!outcome.written)
        return;
    tellThumbnailFailures(outcome);
    platform::askDesktop([this] { m_shell.openFile(m_pagePath); });
}

void CreateRun::tellThumbnailFailures(const gallery::GalleryOutcome& outcome)
{
    const QStringList& images = m_images;
    QStringList sections;
    if (!outcome.tooLarge.isEmpty()) {
        QStringList lines;
        for (const thumbs::TooLarge& image : outcome.tooLarge)
            lines << QStringLiteral("%1 (%2 x %3)")
                         .arg(images[image.index])
                         .arg(image.size.width())
                         .arg(image.size.height());
        sections << listInABox(
            tr("These images are too large to make a thumbnail; the page shows them as they are:"), lines);
    }
    if (!outcome.damaged.isEmpty()) {
        QStringList lines;
        for (const thumbs::Damaged& image : outcome.damaged)
            lines << images[image.index];
        sections << listInABox(
            tr("These images have damaged image data and no thumbnail; the page shows them as they are:"), lines);
    }
    if (!outcome.unreadable.isEmpty()) {
        QStringList lines;
        for (const thumbs::Unreadable& image : outcome.unreadable)
            lines << QStringLiteral("%1 (%2)").arg(images[image.index], image.reason);
        sections << listInABox(
            tr("These images could not be read and have no thumbnail; the page shows them as they are:"), lines);
    }
    if (!outcome.lockTakenFrom.isEmpty()) {
        sections << tr("The thumbnail folder was locked by a run on the machine \"%1\" that is no longer "
                       "waited for; its lock was taken over.")
                        .arg(outcome.lockTakenFrom);
    }
    // One box for all groups, with a blank line between them; no box when no group has an entry.
    if (!sections.isEmpty())
        m_dialogs.showMessage(
            m_window, tr("WARNING"), sections.join(QStringLiteral("\r\r")), platform::MessageIcon::Warning);
}

} // namespace mirevo::app

#include "create_run.h"

#include "error_report.h"
#include "gallery/gallery_run.h"
#include "page/gallery_page.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "run_while_waiting.h"
#include "status_progress.h"
#include "versioninfo/hosts.h"

#include <QDir>
#include <QScopeGuard>
#include <QWidget>

namespace mirevo::app {

CreateRun::CreateRun(QWidget* window, QList<QWidget*> commands, platform::Dialogs& dialogs, platform::Shell& shell,
    StatusProgress& status)
    : QObject(window)
    , m_window(window)
    , m_commands(std::move(commands))
    , m_dialogs(dialogs)
    , m_shell(shell)
    , m_status(status)
{
    connect(&m_status, &StatusProgress::cancelled, this, [this] { m_cancel = true; });
}

void CreateRun::stop()
{
    m_stopped = true;
    m_cancel = true;
}

void CreateRun::run(
    const QStringList& images, const page::TGallerySettings& settings, bool thumbnails, bool localScripts)
{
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
    m_lastPagePath = chosen;
    const QString pagePath = QDir::toNativeSeparators(chosen);

    // A pipe chosen as the page that nobody reads would hold the window for ever.
    const QString cdn = QString::fromLatin1(versioninfo::CdnHost);
    gallery::GalleryJob job { images, settings, pagePath, cdn,
        thumbnails ? thumbs::defaultBoxFor(settings.ThumbnailHeight, settings.ThumbnailWidth) : 0, false };
    if (localScripts)
        job.localScripts = gallery::lightboxSourceFor(cdn);
    // The lightbox's files may have to come over the network: the window stays live for Cancel meanwhile.
    const gallery::GalleryOutcome outcome
        = thumbnails || localScripts ? writeInBackground(job) : gallery::writeGallery(job);
    if (!outcome.written)
        return;
    tellThumbnailFailures(images, outcome);
    platform::askDesktop([&] { m_shell.openFile(pagePath); });
}

gallery::GalleryOutcome CreateRun::writeInBackground(const gallery::GalleryJob& job)
{
    // The window stays live for Cancel, moving and painting; its commands wait.
    // The window's own record of its focus: the save dialog has just closed, and the window may not be active
    // again yet, so the application may have no focus widget at this moment.
    QWidget* const focus = m_window->focusWidget();
    m_busy = true;
    m_stopped = false;
    m_cancel = false;
    for (QWidget* w : m_commands)
        w->setEnabled(false);
    m_window->setAcceptDrops(false);
    m_status.clearHint();
    const QString working = job.thumbnailBox > 0 ? tr("Making thumbnails...") : tr("Fetching the lightbox's files...");
    m_status.setText(working);
    if (job.thumbnailBox > 0) // the fetch alone has no count of images to show
        m_status.startCount(job.images.size());
    m_status.offerCancel();
    const auto restore = qScopeGuard([&] {
        m_status.clearText();
        m_status.endCount();
        m_status.hideCancel();
        for (QWidget* w : m_commands)
            w->setEnabled(true);
        m_window->setAcceptDrops(true);
        if (focus)
            focus->setFocus(Qt::OtherFocusReason);
        m_busy = false;
    });

    gallery::GalleryHooks hooks;
    hooks.stop = &m_cancel;
    hooks.progress = [status = &m_status](qsizetype done, qsizetype) { status->postCount(done); };
    hooks.waiting = [status = &m_status, working](const QString&, bool waiting) {
        const QString text = waiting ? tr("Waiting for another Create of this page...") : working;
        QMetaObject::invokeMethod(
            status, [status, text] { status->setText(text); }, Qt::QueuedConnection);
    };
    gallery::GalleryOutcome outcome;
    // When the program quits meanwhile, the thumbnails being made are the last ones.
    runWhileWaiting([&] { outcome = gallery::writeGallery(job, hooks); }, m_cancel);
    if (m_stopped)
        outcome.written = false; // nobody is left to see the page
    return outcome;
}

void CreateRun::tellThumbnailFailures(const QStringList& images, const gallery::GalleryOutcome& outcome)
{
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
    if (!outcome.lockTakenFrom.isEmpty()) {
        sections << tr("The thumbnail folder was locked by a run on the machine \"%1\" that is no longer "
                       "waited for; its lock was taken over.")
                        .arg(outcome.lockTakenFrom);
    }
    if (!sections.isEmpty())
        m_dialogs.showMessage(
            m_window, tr("WARNING"), sections.join(QStringLiteral("\r\r")), platform::MessageIcon::Warning);
}

} // namespace mirevo::app

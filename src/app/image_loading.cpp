/*
 * Turns each request for files, folders, a drop or a page into a command on a queue, which a
 * worker carries out one at a time. enqueue() starts a command when the job is idle; otherwise
 * workEnded() takes it up later. The worker sends texts, counts, rows and boxes to the window's
 * thread through post(), where they run in the order sent and before the next command starts. So
 * m_waiting, m_command, m_replaceNext and m_silent stay on the window's thread and need no lock.
 * askWindow() is the way back: the worker sleeps until an answer or a stop.
 */
#include "image_loading.h"

#include "error_report.h"
#include "imagelist/folder_scan.h"
#include "imagelist/image_file.h"
#include "imagelist/image_rows_model.h"
#include "imagelist/rows_from_files.h"
#include "platform/dialogs.h"
#include "status_progress.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QWidget>
#include <chrono>

namespace mirevo::app {

ImageLoading::ImageLoading(QWidget* window, imagelist::RowsHistory& history,
    std::function<imagelist::RowSelection()> selection, platform::Dialogs& dialogs, StatusProgress& status)
    : Job(window)
    , m_window(window)
    , m_history(history)
    , m_selection(std::move(selection))
    , m_dialogs(dialogs)
    , m_status(status)
{
    // Cancel goes through stop(), not cancel() alone, so that stopped() also drops the waiting
    // commands and silences the closing boxes. The busy() test leaves m_silent alone when nothing
    // runs.
    connect(&m_status, &StatusProgress::cancelled, this, [this] {
        if (busy())
            stop();
    });
}

ImageLoading::~ImageLoading()
{
    // Here rather than in ~Job() alone: by then m_answerMutex and m_answered are gone and
    // wakeWorker() would be the base's empty one, so a worker waiting in askWindow() would not be
    // woken.
    end();
}

void ImageLoading::wakeWorker()
{
    {
        // Taken once the flag is set, so that a worker about to wait for an answer cannot miss it.
        std::lock_guard lock(m_answerMutex);
    }
    m_answered.notify_all();
}

void ImageLoading::Ekle(const QString& isim)
{
    enqueue(Files { { isim } });
}

void ImageLoading::KlasorYukle(const QString& klasor)
{
    enqueue(Folders { { klasor } });
}

void ImageLoading::chooseFiles()
{
    platform::OpenFilesRequest request;
    request.title = tr("Open");
    QStringList patterns;
    for (const imagelist::ImageType& type : imagelist::ImageTypes()) {
        const QString pattern = QStringLiteral("*.") + type.extension;
        patterns << pattern;
        request.filters << platform::FileFilter { QStringLiteral("%1 (%2)").arg(type.description, pattern), pattern };
    }
    // With the extensions png and jpg, patterns holds "*.png" and "*.jpg", and this entry becomes
    // "All (*.png;*.jpg)", ahead of the one entry per type.
    request.filters.prepend({ tr("All (%1)").arg(patterns.join(u';')), patterns.join(u';') });
    request.defaultSuffix = QStringLiteral("png");
    request.preview = true;
    QStringList files = m_dialogs.openFiles(m_window, request);
    for (QString& file : files)
        file = QDir::toNativeSeparators(file);
    addFiles(files);
}

void ImageLoading::choosePage()
{
    platform::OpenFilesRequest request;
    request.title = tr("Open Page");
    request.filters = { { tr("Web page (*.html;*.htm)"), QStringLiteral("*.html;*.htm") } };
    request.defaultSuffix = QStringLiteral("html");
    request.multiple = false;
    const QStringList chosen = m_dialogs.openFiles(m_window, request);
    if (!chosen.isEmpty())
        openPage(QDir::toNativeSeparators(chosen.constFirst()));
}

void ImageLoading::chooseFolders()
{
    platform::FoldersRequest request;
    request.title = tr("Select folder:");
    request.acceptLabel = tr("Select");
    request.startFolder = LastFolder;
    request.multiple = true;
    const QStringList folders = m_dialogs.chooseFolders(m_window, request);
    if (folders.isEmpty())
        return;
    // Set only after a choice, so an empty one keeps the old start folder. loadFolder() sets it
    // again as each folder begins: choosing A and B gives A at once, and B when its turn comes.
    LastFolder = QDir::toNativeSeparators(folders.first());
    addFolders(folders);
}

void ImageLoading::addFiles(const QStringList& paths)
{
    if (!paths.isEmpty())
        enqueue(Files { paths });
}

void ImageLoading::addFolders(const QStringList& folders)
{
    QStringList native;
    for (const QString& folder : folders)
        native << QDir::toNativeSeparators(folder);
    enqueue(Folders { native });
}

void ImageLoading::addDropped(const QList<QUrl>& urls)
{
    enqueue(Dropped { urls });
}

void ImageLoading::openPage(const QString& path)
{
    enqueue(Page { path });
}

void ImageLoading::stopped()
{
    m_waiting.clear();
    m_silent = true;
}

void ImageLoading::enqueue(Command command)
{
    m_waiting.push_back(std::move(command));
    if (!busy())
        startNext();
}

void ImageLoading::workEnded()
{
    if (!m_waiting.empty())
        startNext();
}

void ImageLoading::startNext()
{
    m_silent = false;
    m_replaceNext = false;
    ++m_command;
    // Taken at the start and not in enqueue(), because the commands before this one may have
    // changed the list by then.
    m_selectionBefore = m_selection();
    m_status.clearText(); // what the last load had to say was for that load
    // In a chain of commands workEnded() calls this while still busy, so Cancel is offered once,
    // before the first, and hidden by the callback below once, after the last.
    if (!busy())
        m_status.offerCancel(false); // the list stays where the keys go
    Command command = std::move(m_waiting.front());
    m_waiting.pop_front();
    Job::start([this, command = std::move(command)] { run(command); },
        [this] {
            if (!busy())
                m_status.hideCancel();
        });
}

bool ImageLoading::askWindow(std::function<bool()> ask)
{
    {
        std::lock_guard lock(m_answerMutex);
        // Cleared before the question is posted: a left-over answer to the question before would
        // end the wait below at once.
        m_answer.reset();
    }
    post([this, ask = std::move(ask)] {
        bool answer = false;
        // Also when the box fails: the worker waits for an answer.
        const auto answered = qScopeGuard([this, &answer] {
            {
                std::lock_guard lock(m_answerMutex);
                m_answer = answer;
            }
            m_answered.notify_all();
        });
        answer = !m_silent && ask();
    });
    std::unique_lock lock(m_answerMutex);
    // The condition is checked under the lock before sleeping, so an answer given before the wait
    // began is not lost. A stop without an answer leaves m_answer empty and yields false.
    m_answered.wait(lock, [this] { return m_answer.has_value() || stopping(); });
    return m_answer.value_or(false);
}

void ImageLoading::run(const Command& command)
{
    Failures failures;
    qsizetype notFiles = 0; // of a drop: an image dragged from a web page, say; every other item still counts
    // An exception leaving the worker's function would end the program, so a std::exception
    // becomes a box here. The rest of the command is given up, but the failures gathered so far
    // are still reported.
    try {
        if (const auto* files = std::get_if<Files>(&command)) {
            loadFiles(files->paths, failures);
        } else if (const auto* opened = std::get_if<Page>(&command)) {
            loadPage(opened->path, failures);
        } else if (const auto* folders = std::get_if<Folders>(&command)) {
            for (const QString& folder : folders->folders) {
                if (!stopping())
                    loadFolder(folder, failures);
            }
        } else {
            for (const QUrl& url : std::get<Dropped>(command).urls) {
                if (stopping())
                    break;
                const QString name = QDir::toNativeSeparators(url.toLocalFile());
                // toLocalFile() gives an empty string for a URL that is no local file, such as an
                // https one.
                if (name.isEmpty()) {
                    ++notFiles;
                    continue;
                }
                const QFileInfo info(name);
                if (info.isDir()) {
                    loadFolder(name, failures);
                } else if (info.isFile()) {
                    if (imagelist::IsImageFile(name))
                        loadFiles({ name }, failures);
                } else {
                    // Asked only for the wait: the answer is ignored, but the next item is not
                    // touched until the box is closed or the load stopped.
                    askWindow([this, name] {
                        m_dialogs.showMessage(
                            m_window, tr("Error"), tr("Not a valid file: ") + name, platform::MessageIcon::Error);
                        return true;
                    });
                }
            }
        }
    } catch (const std::exception& error) {
        post([this, message = QString::fromUtf8(error.what())] { showErrorReport(m_dialogs, m_window, message); });
    }
    post([this, failures] { reportSkipped(failures); });
    if (notFiles > 0) {
        post([this, notFiles] {
            if (m_silent)
                return;
            m_dialogs.showMessage(m_window, tr("Error"),
                notFiles == 1 ? tr("1 dropped item is not a file and was left out.")
                              : tr("%1 dropped items are not files and were left out.").arg(notFiles),
                platform::MessageIcon::Error);
        });
    }
}

void ImageLoading::loadFolder(const QString& klasor, Failures& failures)
{
    post([this, klasor] {
        m_status.setText(tr("Loading Files..."));
        m_status.startCount(0);
        LastFolder = klasor;
    });
    QString afterLoad; // what the status bar says once the load is over
    // Posts the closing text on every way out, also when an exception passes. afterLoad is
    // declared before the guard, so it still lives when the guard reads it.
    const auto done = qScopeGuard([this, &afterLoad] {
        post([this, afterLoad] {
            m_status.setText(afterLoad);
            m_status.endCount();
        });
    });

    QStringList found;
    imagelist::ScanHooks scanHooks;
    bool counted = false;
    scanHooks.progress = [this, &counted](qsizetype count) {
        counted = true;
        post([this, count] { m_status.setText(tr("Loading Files... %1 found").arg(count)); });
    };
    scanHooks.stop = [this] { return stopping(); };
    const imagelist::ScanOutcome scan = imagelist::ScanFolder(klasor, found, scanHooks);
    for (const imagelist::UnreadableFolder& folder : scan.unreadableFolders)
        failures.unreadableFolders << folder.path + QStringLiteral(": ") + folder.reason;
    post([this, found, counted] {
        FoundFiles = found;
        if (counted) // a count shown while scanning ends on the number found
            m_status.setText(tr("Loading Files... %1 found").arg(found.size()));
        m_status.setTotal(found.size());
    });
    addImages(found, failures, true);
    if (scan.undecodableNames > 0)
        afterLoad = imagelist::undecodableNamesMessage(scan.undecodableNames);
}

void ImageLoading::loadFiles(const QStringList& paths, Failures& failures)
{
    // None or one file gets no count in the status bar. A dropped file comes here alone, so a drop
    // of five images shows none either.
    if (paths.size() < 2) {
        addImages(paths, failures, false);
        return;
    }
    post([this, total = paths.size()] {
        m_status.setText(tr("Loading Files..."));
        m_status.startCount(total);
    });
    addImages(paths, failures, true);
    post([this] {
        m_status.clearText();
        m_status.endCount();
    });
}

void ImageLoading::loadPage(const QString& path, Failures& failures)
{
    page::PageContents contents;
    try {
        contents = page::readGalleryPage(path, page::nativePathStyle(), [this] { return stopping(); });
    } catch (const platform::Error& error) {
        // The list and the settings stay as they are.
        post([this, message = error.message()] {
            if (!m_silent)
                m_dialogs.showMessage(m_window, tr("ERROR"), message, platform::MessageIcon::Error);
        });
        return;
    }
    post([this, contents, path] {
        // Posted before any rows, so the first batch takes the list's place and clears the flag,
        // and later batches are appended. With batches of 40, 40 and 10 rows, the list ends with
        // 90.
        m_replaceNext = true;
        emit pageOpened(contents, path);
    });
    // Images that are gone keep their places, without sizes, and are named once at the end.
    failures.skipRest = true;
    loadFiles(contents.images, failures);
}

void ImageLoading::addImages(const QStringList& paths, Failures& failures, bool counted)
{
    imagelist::AddHooks hooks;
    hooks.stop = [this] { return stopping(); };
    // Of three bad files a, b and c, a gets a box. If "Skip the rest" is chosen there, b and c go
    // to failures.skipped and are named together at the end; a is not named again.
    hooks.failed = [&](const QString& path, const QString& error) {
        if (failures.skipRest) {
            failures.skipped << path + QStringLiteral(": ") + error;
            return;
        }
        failures.skipRest = askWindow([this, path, error] {
            return m_dialogs.showMessageWithOption(m_window, tr("ERROR"),
                tr("Filename: ") + path + QStringLiteral("\r\r") + error, platform::MessageIcon::Error,
                tr("Skip the rest"));
        });
    };
    // Also what sends the rows on in batches.
    hooks.progress = [this, counted](qsizetype done, qsizetype) {
        if (counted)
            post([this, done] { m_status.setCount(done); });
    };
    imagelist::probeRows(
        paths,
        [this](QList<imagelist::ImageRow>&& batch) {
            // m_command and m_selectionBefore are read when this runs, not when it is posted; the
            // next command starts only after it, so they are still this command's.
            post([this, batch] {
                if (std::exchange(m_replaceNext, false))
                    m_history.replaceAll(batch, m_command, tr("Open Page"), m_selectionBefore);
                else
                    m_history.append(batch, m_command, m_selectionBefore);
            });
        },
        hooks);
}

void ImageLoading::reportSkipped(const Failures& failures)
{
    if (m_silent)
        return;
    // Both lists share one box; a command without entries in either shows none.
    QStringList sections;
    if (!failures.skipped.isEmpty())
        sections << listInABox(tr("These files could not be loaded:"), failures.skipped);
    if (!failures.unreadableFolders.isEmpty())
        sections << listInABox(tr("These folders could not be read:"), failures.unreadableFolders);
    if (!sections.isEmpty())
        m_dialogs.showMessage(
            m_window, tr("ERROR"), sections.join(QStringLiteral("\r\r")), platform::MessageIcon::Error);
}

} // namespace mirevo::app

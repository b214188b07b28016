#include "image_loading.h"

#include "error_report.h"
#include "imagelist/folder_scan.h"
#include "imagelist/image_adder.h"
#include "imagelist/image_file.h"
#include "imagelist/image_rows_model.h"
#include "platform/dialogs.h"
#include "status_progress.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QWidget>

namespace mirevo::app {

ImageLoading::ImageLoading(QWidget* window, imagelist::ImageRowsModel& rows, platform::Dialogs& dialogs,
    StatusProgress& status, QStringList& foundFiles, QString& lastFolder, std::function<bool()> closing)
    : QObject(window)
    , m_window(window)
    , m_rows(rows)
    , m_dialogs(dialogs)
    , m_status(status)
    , m_foundFiles(foundFiles)
    , m_lastFolder(lastFolder)
    , m_closing(std::move(closing))
{
}

void ImageLoading::inTurn(const std::function<void()>& add)
{
    m_waiting.push_back(add);
    if (m_adding)
        return; // a load is under way and lets events through; this one comes after it
    m_status.clearText(); // what the last load had to say was for that load
    m_adding = true;
    const auto done = qScopeGuard([this] { m_adding = false; });
    while (!m_waiting.empty() && !m_closing()) {
        const std::function<void()> next = std::move(m_waiting.front());
        m_waiting.pop_front();
        reportFailures(m_dialogs, m_window, next);
    }
    if (m_closing())
        QCoreApplication::quit();
}

void ImageLoading::addFiles(const QStringList& paths)
{
    inTurn([this, paths] {
        Failures failures;
        loadFiles(paths, failures);
        reportSkipped(failures);
    });
}

void ImageLoading::addFolders(const QStringList& folders)
{
    inTurn([this, folders] {
        Failures failures;
        for (const QString& folder : folders)
            loadFolder(QDir::toNativeSeparators(folder), failures);
        reportSkipped(failures);
    });
}

void ImageLoading::addDropped(const QList<QUrl>& urls)
{
    inTurn([this, urls] {
        Failures failures;
        const qsizetype notFiles = loadDropped(urls, failures);
        reportSkipped(failures);
        if (notFiles > 0 && !m_closing()) {
            m_dialogs.showMessage(m_window, tr("Error"),
                notFiles == 1 ? tr("1 dropped item is not a file and was left out.")
                              : tr("%1 dropped items are not files and were left out.").arg(notFiles),
                platform::MessageIcon::Error);
        }
    });
}

void ImageLoading::Ekle(const QString& isim)
{
    Failures failures;
    addImages({ isim }, failures);
    reportSkipped(failures);
}

void ImageLoading::KlasorYukle(const QString& klasor)
{
    Failures failures;
    loadFolder(klasor, failures);
    reportSkipped(failures);
}

qsizetype ImageLoading::loadDropped(const QList<QUrl>& urls, Failures& failures)
{
    qsizetype notFiles = 0; // an image dragged from a web page, say: every other item still counts
    for (const QUrl& url : urls) {
        if (m_closing())
            break;
        const QString name = QDir::toNativeSeparators(url.toLocalFile());
        if (name.isEmpty()) {
            ++notFiles;
            continue;
        }
        try {
            const QFileInfo info(name);
            if (info.isDir()) {
                loadFolder(name, failures);
            } else if (info.isFile()) {
                if (imagelist::IsImageFile(name))
                    loadFiles({ name }, failures);
            } else {
                m_dialogs.showMessage(
                    m_window, tr("Error"), tr("Not a valid file: ") + name, platform::MessageIcon::Error);
            }
        } catch (const std::exception&) {
            // One name that fails does not keep the others of the drop out.
        }
    }
    return notFiles;
}

void ImageLoading::loadFolder(const QString& klasor, Failures& failures)
{
    m_status.setText(tr("Loading Files..."));
    m_status.startCount(0);
    QString afterLoad; // what the status bar says once the load is over
    const auto done = qScopeGuard([this, &afterLoad] {
        m_status.setText(afterLoad);
        m_status.endCount();
    });
    // Paint, but take no input: no command may run inside a load.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    m_foundFiles.clear();
    m_lastFolder = klasor;
    imagelist::ScanHooks scanHooks;
    bool counted = false;
    scanHooks.progress = [this, &counted](qsizetype found) {
        counted = true;
        m_status.setText(tr("Loading Files... %1 found").arg(found));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    scanHooks.stop = m_closing;
    const imagelist::ScanOutcome scan = imagelist::ScanFolder(klasor, m_foundFiles, scanHooks);
    for (const imagelist::UnreadableFolder& folder : scan.unreadableFolders)
        failures.unreadableFolders << folder.path + QStringLiteral(": ") + folder.reason;
    if (counted) // a count shown while scanning ends on the number found
        m_status.setText(tr("Loading Files... %1 found").arg(m_foundFiles.size()));
    m_status.setTotal(m_foundFiles.size());
    addImages(m_foundFiles, failures);
    if (scan.undecodableNames > 0)
        afterLoad = imagelist::undecodableNamesMessage(scan.undecodableNames);
}

void ImageLoading::loadFiles(const QStringList& paths, Failures& failures)
{
    if (paths.size() < 2) {
        addImages(paths, failures);
        return;
    }
    // Thousands of files take a while: counted, and stopped by closing the window, as a folder is.
    m_status.setText(tr("Loading Files..."));
    m_status.startCount(paths.size());
    const auto done = qScopeGuard([this] {
        m_status.clearText();
        m_status.endCount();
    });
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    addImages(paths, failures);
}

void ImageLoading::addImages(const QStringList& paths, Failures& failures)
{
    imagelist::AddHooks hooks;
    hooks.stop = m_closing;
    hooks.failed = [&](const QString& path, const QString& error) {
        if (m_closing())
            return; // the window is gone; nobody is there to read it
        if (failures.skipRest) {
            failures.skipped << path + QStringLiteral(": ") + error;
            return;
        }
        failures.skipRest = m_dialogs.showMessageWithOption(m_window, tr("ERROR"),
            tr("Filename: ") + path + QStringLiteral("\r\r") + error, platform::MessageIcon::Error,
            tr("Skip the rest"));
    };
    if (m_status.counting()) {
        hooks.progress = [this](qsizetype done, qsizetype) {
            m_status.setCount(done);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
    }
    imagelist::addImages(m_rows, paths, hooks);
}

void ImageLoading::reportSkipped(const Failures& failures)
{
    if (m_closing())
        return;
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

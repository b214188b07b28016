#pragma once

#include "imagelist/rows_history.h"
#include "job.h"
#include "page/page_reader.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <variant>

class QWidget;

namespace mirevo::platform {
class Dialogs;
}

namespace mirevo::app {

class StatusProgress;

// Adding images to the list: Add File, Add Folder and drops, one command at a time, with their count and Cancel in
// the status bar and a box for each damaged file that offers "Skip the rest". Folders are scanned and files
// measured on a worker; the rows reach the list in batches, so the window stays free meanwhile.
class ImageLoading : public Job {
    Q_OBJECT

public:
    // The boxes and the folder dialog belong to `window`. Each command's rows are one step of `history`, which
    // takes it back to the list's `selection` of the command's start.
    ImageLoading(QWidget* window, imagelist::RowsHistory& history, std::function<imagelist::RowSelection()> selection,
        platform::Dialogs& dialogs, StatusProgress& status);
    ~ImageLoading() override;

    // Appends the image at `isim` with its size; a file whose size cannot be read is reported and keeps its row.
    void Ekle(const QString& isim);
    // Appends every image of the folder tree `klasor`.
    void KlasorYukle(const QString& klasor);

    // Add File: the file dialog, then the files chosen.
    void chooseFiles();
    // Open Page: the file dialog, then the page chosen.
    void choosePage();
    // Add Folder: the folder dialog, opening where the last folder came from, then the folders chosen.
    void chooseFolders();

    // The commands: each starts now, or once those before it are over.
    void addFiles(const QStringList& paths);
    void addFolders(const QStringList& folders);
    void addDropped(const QList<QUrl>& urls);
    // Open Page: the images of the page at `path`, which Mirevo wrote, in place of the list's, as one step.
    void openPage(const QString& path);

    QStringList FoundFiles; // the latest folder scan
    QString LastFolder; // where the folder dialog opens

signals:
    // A page was read: its rows follow. `path` is the page's.
    void pageOpened(const mirevo::page::PageContents& contents, const QString& path);

private:
    struct Files {
        QStringList paths;
    };
    struct Folders {
        QStringList folders;
    };
    struct Dropped {
        QList<QUrl> urls;
    };
    struct Page {
        QString path;
    };
    using Command = std::variant<Files, Folders, Dropped, Page>;
    // The damaged files of one command: after "Skip the rest" they are told once, at its end.
    struct Failures {
        bool skipRest = false;
        QStringList skipped;
        QStringList unreadableFolders; // "path: reason"
    };

    void enqueue(Command command);
    void startNext();
    void workEnded() override;
    // Stopping ends the command in hand soon, keeping the rows it added, and drops those waiting; nothing more is
    // said.
    void stopped() override;
    // Also from a wait for the window's answer.
    void wakeWorker() override;

    // On the worker.
    void run(const Command& command);
    void loadFolder(const QString& folder, Failures& failures);
    void loadFiles(const QStringList& paths, Failures& failures);
    void loadPage(const QString& path, Failures& failures);
    void addImages(const QStringList& paths, Failures& failures, bool counted);
    // Runs `ask` on the window's thread and waits for its answer; false when the load was stopped meanwhile.
    bool askWindow(std::function<bool()> ask);

    // On the window's thread.
    void reportSkipped(const Failures& failures);

    QWidget* m_window;
    imagelist::RowsHistory& m_history;
    std::function<imagelist::RowSelection()> m_selection;
    quint64 m_command = 0; // the command in hand, one number each
    imagelist::RowSelection m_selectionBefore;
    bool m_replaceNext = false; // the next rows take the place of the list's
    platform::Dialogs& m_dialogs;
    StatusProgress& m_status;
    bool m_silent = false; // stopped: the boxes of the end are not shown
    std::deque<Command> m_waiting;
    std::mutex m_answerMutex;
    std::condition_variable m_answered;
    std::optional<bool> m_answer;
};

} // namespace mirevo::app

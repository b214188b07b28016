#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>

class QWidget;

namespace mirevo::imagelist {
class ImageRowsModel;
}

namespace mirevo::platform {
class Dialogs;
}

namespace mirevo::app {

class StatusProgress;

// Adding images to the list: Add File, Add Folder and drops, one command at a time, with their count in the
// status bar, a box for each damaged file that offers "Skip the rest", and an end soon after the window closes.
class ImageLoading : public QObject {
    Q_OBJECT

public:
    // The boxes belong to `window`. `foundFiles` and `lastFolder` are the window's latest folder scan and the
    // folder its dialog opens in; `closing` says that the window was closed, and the load ends after the file
    // in hand.
    ImageLoading(QWidget* window, imagelist::ImageRowsModel& rows, platform::Dialogs& dialogs, StatusProgress& status,
        QStringList& foundFiles, QString& lastFolder, std::function<bool()> closing);

    // Appends the image at `isim` with its size; a file whose size cannot be read is reported and keeps its row.
    void Ekle(const QString& isim);
    // Appends every image of the folder tree `klasor`.
    void KlasorYukle(const QString& klasor);

    // The commands: each runs now, or, while another one lets events through, right after it. When the window
    // was closed meanwhile, the program ends once they are over.
    void addFiles(const QStringList& paths);
    void addFolders(const QStringList& folders);
    void addDropped(const QList<QUrl>& urls);

    bool busy() const { return m_adding; }

private:
    // The damaged files of one command: after "Skip the rest" they are told once, at its end.
    struct Failures {
        bool skipRest = false;
        QStringList skipped;
        QStringList unreadableFolders; // "path: reason"
    };
    void inTurn(const std::function<void()>& add);
    void loadFolder(const QString& folder, Failures& failures);
    void loadFiles(const QStringList& paths, Failures& failures);
    // Gives how many items were not files.
    qsizetype loadDropped(const QList<QUrl>& urls, Failures& failures);
    void addImages(const QStringList& paths, Failures& failures);
    void reportSkipped(const Failures& failures);

    QWidget* m_window;
    imagelist::ImageRowsModel& m_rows;
    platform::Dialogs& m_dialogs;
    StatusProgress& m_status;
    QStringList& m_foundFiles;
    QString& m_lastFolder;
    std::function<bool()> m_closing;
    bool m_adding = false;
    std::deque<std::function<void()>> m_waiting;
};

} // namespace mirevo::app

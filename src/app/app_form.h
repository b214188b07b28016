#pragma once

#include "error_report.h"
#include "online/update_check.h"
#include "page/gallery_settings.h"
#include "versioninfo/hosts.h"

#include <QDeadlineTimer>
#include <QMainWindow>
#include <QPointer>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QAction;
class QMenu;
class QToolButton;

namespace mirevo::platform {
class Dialogs;
class Shell;
} // namespace mirevo::platform

namespace mirevo::thumbs {
class DecodeBudget;
}

namespace mirevo::imagelist {
class ImageRowsModel;
class RowsHistory;
} // namespace mirevo::imagelist

namespace mirevo::app {

class CreateRun;
class EditCommands;
class ImageListPane;
class ImageLoading;
class Job;
class MainCommands;
class RowSorting;
class SettingsPanel;
class StatusProgress;
class UpdatePolling;

// The main window: image list, tool bar, reorder row, settings panel and status bar.
class TAppForm : public QMainWindow {
    Q_OBJECT

public:
    // `exePath` is the executable whose version block names the program; feedback goes to `site`. Without
    // `updateCheck` no check is made and the switch of update notices is not stored; its identity is filled in
    // from the version block.
    TAppForm(platform::Dialogs& dialogs, platform::Shell& shell, const QString& exePath, online::Site site = {},
        std::optional<online::CheckEnvironment> updateCheck = std::nullopt,
        QString cdnHost = QString::fromLatin1(versioninfo::CdnHost), QWidget* parent = nullptr);
    ~TAppForm() override;

    imagelist::ImageRowsModel& rows() const { return *m_rows; }

    // Appends the image at `isim` with its size; a file whose size cannot be read is reported and keeps its row.
    void Ekle(const QString& isim);
    // Appends every image of the folder tree `klasor`.
    void KlasorYukle(const QString& klasor);

    // The layout values of the moment, as the settings panel holds them.
    page::TGallerySettings gallerySettings() const;

    // When the program must have ended: a second after the user first asked it to end (Exit, or closing the
    // window), whatever its workers are doing; a second from now when nobody asked.
    QDeadlineTimer endDeadline() const;

    // The latest folder scan, and where the folder dialog opens: the loading's own.
    const QStringList& FoundFiles() const;
    const QString& LastFolder() const;

public slots:
    void ToolButton4Click();
    void Action3Execute();
    void ToolButton1Click();
    void ToolButton2Click();
    void OpenPage1Execute();
    void Help1Execute();
    void ToolButton3Click();
    void ToolButton7Click();
    void Exit1Execute();
    void UpdateNotifications1Execute();
    void SendFeedback1Execute();
    void About1Execute();

    // The menu bar and the tool bar are fixed: no menu offers to hide them.
    QMenu* createPopupMenu() override { return nullptr; }

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate(const QString& exePath);
    void createCommands();
    void createCentralArea();
    void createStatusBar();
    // While Create works, the commands wait and the window takes no drop; the focus comes back afterwards.
    void holdCommands(bool hold);
    // Once the window was closed, the program ends when no work is left, or when the work had its time.
    void quitIfClosed();
    bool anyBusy() const;
    // While Create or a sort works, the commands wait and the window takes no drop.
    bool commandsHeld() const;
    void jobsChanged();
    void askedToEnd();
    void createEditCommands();
    // Undo, Redo and the sorts are offered only while nothing else changes the list.
    void updateEditCommands();

    // A handler whose failures go to the general error report instead of into Qt's event loop.
    template <typename Handler> auto guarded(Handler handler)
    {
        return [this, handler]() { reportFailures(m_dialogs, this, handler); };
    }
    void reportError(const std::exception& error);
    platform::Dialogs& m_dialogs;
    platform::Shell& m_shell;
    imagelist::ImageRowsModel* m_rows = nullptr;
    imagelist::RowsHistory* m_history = nullptr;
    // What decoders may hold at once: the list's pictures and Create's thumbnails together.
    std::shared_ptr<thumbs::DecodeBudget> m_decodeBudget;
    bool m_shownOnce = false;
    bool m_closeRequested = false; // while adding or creating: the program ends once that is over
    QDeadlineTimer m_endBy { QDeadlineTimer::Forever };
    QString m_exePath;
    online::Site m_site;
    std::unique_ptr<UpdatePolling> m_updates;
    QPointer<QWidget> m_focusBeforeHold;

    SettingsPanel* Panel3 = nullptr;
    StatusProgress* m_status = nullptr;
    ImageLoading* m_loading = nullptr;
    ImageListPane* m_list = nullptr;
    CreateRun* m_create = nullptr;
    RowSorting* m_sorting = nullptr;
    QList<Job*> m_jobs;
    bool m_commandsHeld = false;
    MainCommands* m_commands = nullptr;
    EditCommands* m_editCommands = nullptr;
};

} // namespace mirevo::app

#pragma once

#include "online/site.h"
#include "online/update_check.h"

#include <QObject>
#include <memory>
#include <optional>

class QAction;
class QThreadPool;
class QTimer;
class QWidget;

namespace mirevo::platform {
class Dialogs;
class Shell;
} // namespace mirevo::platform

namespace mirevo::online {
class BackgroundCheck;
}

namespace mirevo::app {

class TNewVer;

// The update check of the main window: started a second after the window, polled each second until it is over,
// then the notice of another version; and the stored switch of update notices that `switchAction` shows.
// Without `environment` no check is made and the switch is not stored.
class UpdatePolling : public QObject {
public:
    UpdatePolling(QWidget* window, QAction* switchAction, platform::Dialogs& dialogs, platform::Shell& shell,
        online::Site site, std::optional<online::CheckEnvironment> environment);
    // The quit: a check still asking the site is ended here, and so are the writes of the settings, within the
    // bound the check is given; a write that has not ended by then leaves nothing of this process beside the file.
    ~UpdatePolling() override;

    void TimerCheckerTimer();
    void UpdateNotifications1Execute();

private:
    // The Help menu's way to the download that the notice announces, beside the switch of notices.
    void offerDownload(const QString& announcedVersion, const QUrl& address);

    QWidget* m_window;
    QAction* UpdateNotifications1;
    platform::Dialogs& m_dialogs;
    // A build without the check uses neither the shell nor CheckStarted.
    [[maybe_unused]] platform::Shell& m_shell;
    online::Site m_site;
    std::optional<online::CheckEnvironment> m_checkEnvironment;
    QTimer* TimerChecker = nullptr;
    [[maybe_unused]] bool CheckStarted = false;
    // Shared only so that its deleter is bound where it is made: a build without the check has no such class.
    std::shared_ptr<online::BackgroundCheck> m_check;
    std::unique_ptr<TNewVer> m_newVer;
    // Owned, unless a write still runs at the quit: then its thread keeps the pool until the process ends.
    QThreadPool* m_settingsWrites;
    struct QuitGate;
    std::shared_ptr<QuitGate> m_quit;
};

} // namespace mirevo::app

#include "update_polling.h"

#include "error_report.h"
#include "new_version.h"
#include "platform/errors.h"
#include "platform/shell.h"
#include "versioninfo/identity.h"
#if MIREVO_UPDATE_CHECK
#include "online/update_thread.h"
#endif

#include <QAction>
#include <QDeadlineTimer>
#include <QMenu>
#include <QThreadPool>
#include <QTimer>
#include <mutex>

namespace mirevo::app {

namespace {

// As long as the update worker is given to end at the quit, well within the second in which the program ends
// after Exit: the settings' writes end within the same time.
constexpr int QuitBoundMs = 500;

} // namespace

// Whether the window is going away: a write of the settings that fails after that has nobody to tell.
struct UpdatePolling::QuitGate {
    std::mutex mutex;
    bool quitting = false;
};

UpdatePolling::UpdatePolling(QWidget* window, QAction* switchAction, platform::Dialogs& dialogs, platform::Shell& shell,
    online::Site site, std::optional<online::CheckEnvironment> environment)
    : m_window(window)
    , UpdateNotifications1(switchAction)
    , m_dialogs(dialogs)
    , m_shell(shell)
    , m_site(std::move(site))
    , m_checkEnvironment(std::move(environment))
    , m_settingsWrites(new QThreadPool)
    , m_quit(std::make_shared<QuitGate>())
{
    if (m_checkEnvironment) {
        m_checkEnvironment->appCaption = versioninfo::AppCaption();
        m_checkEnvironment->appVersion = versioninfo::AppVersion();
    }
    m_settingsWrites->setMaxThreadCount(1);
    // A child of the window, as its design has it; the work stops with this object.
    TimerChecker = new QTimer(window);
    TimerChecker->setObjectName(QStringLiteral("TimerChecker"));
    TimerChecker->setInterval(1000);
    connect(TimerChecker, &QTimer::timeout, this,
        [this] { reportFailures(m_dialogs, m_window, [this] { TimerCheckerTimer(); }); });
    TimerChecker->start();
}

UpdatePolling::~UpdatePolling()
{
    {
        const std::lock_guard guard(m_quit->mutex);
        m_quit->quitting = true;
    }
    const QDeadlineTimer bound(QuitBoundMs);
    // A write waiting for another copy of the program gives up in time for the worker to end within its bound,
    // rather than being cut short at the exit.
    if (m_checkEnvironment)
        m_checkEnvironment->store.stopWrites(QDeadlineTimer(QuitBoundMs * 3 / 4));
    m_check.reset();
    if (m_settingsWrites->waitForDone(int(bound.remainingTime())))
        delete m_settingsWrites;
    if (m_checkEnvironment)
        m_checkEnvironment->store.finishWrites(bound);
}

void UpdatePolling::TimerCheckerTimer()
{
#if MIREVO_UPDATE_CHECK
    if (!m_checkEnvironment)
        return;
    if (!CheckStarted) {
        CheckStarted = true;
        m_check = std::make_shared<online::BackgroundCheck>(*m_checkEnvironment);
        m_check->start();
        return;
    }
    if (!m_check->finished())
        return;
    TimerChecker->stop();
    UpdateNotifications1->setEnabled(true);
    const online::CheckResults& results = m_check->results();
    if (results.ShowUpdate == 0)
        UpdateNotifications1->setChecked(false);
    if (results.NewVersionFound && !m_newVer) {
        const QUrl address = online::noticeAddress(results.DownloadUrl, m_site.host());
        m_newVer = std::make_unique<TNewVer>(results.AnnouncedVersion, address, m_shell);
        offerDownload(results.AnnouncedVersion, address);
    }
#else
    TimerChecker->stop();
#endif
}

void UpdatePolling::offerDownload(const QString& announcedVersion, const QUrl& address)
{
    // The notice never takes the focus, so its link is out of the keyboard's reach. The item stays for the rest
    // of the run: the notice closing by itself or by its button ends the notice, not the newer version.
    auto* download = new QAction(
        u'&' + QString(downloadCommandText(announcedVersion)).replace(u'&', QStringLiteral("&&")), m_window);
    download->setObjectName(QStringLiteral("DownloadUpdate"));
    connect(download, &QAction::triggered, this, [this, address] {
        platform::askDesktop([this, &address] { m_shell.openUrl(address); });
        m_newVer->close(); // as its own link does
    });
    for (QObject* holder : UpdateNotifications1->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(holder)) {
            const QList<QAction*> items = menu->actions();
            const qsizetype at = items.indexOf(UpdateNotifications1);
            menu->insertAction(at + 1 < items.size() ? items[at + 1] : nullptr, download);
        }
    }
}

void UpdatePolling::UpdateNotifications1Execute()
{
    // The action has flipped its own mark; the stored switch follows it, or the mark goes back.
    const bool show = UpdateNotifications1->isChecked();
    if (!m_checkEnvironment)
        return;
    // A large settings file, or another copy of the program holding it, must not hold the window; the pool's one
    // thread keeps the writes in the order of the clicks.
    m_settingsWrites->start([this, environment = *m_checkEnvironment, show, quit = m_quit] {
        try {
            online::storeShowUpdate(environment, show);
        } catch (const std::exception& error) {
            // Told while the window is sure to be there to take it.
            const std::lock_guard guard(quit->mutex);
            if (quit->quitting)
                return;
            QMetaObject::invokeMethod(
                this,
                [this, show, message = QString::fromUtf8(error.what())] {
                    if (UpdateNotifications1->isChecked() == show)
                        UpdateNotifications1->setChecked(!show);
                    showErrorReport(m_dialogs, m_window, message);
                },
                Qt::QueuedConnection);
        }
    });
}

} // namespace mirevo::app

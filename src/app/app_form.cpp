#include "app_form.h"

#include "about/about_box.h"
#include "create_run.h"
#include "edit_commands.h"
#include "error_report.h"
#include "feedback_form.h"
#include "image_list_pane.h"
#include "image_list_view.h"
#include "image_loading.h"
#include "imagelist/image_rows_model.h"
#include "imagelist/rows_history.h"
#include "main_commands.h"
#include "page/product_slug.h"
#include "picture_grid.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/shell.h"
#include "platform/startup.h"
#include "platform/window_caption.h"
#include "row_sorting.h"
#include "settings_panel.h"
#include "status_progress.h"
#include "thumbs/decode_budget.h"
#include "update_polling.h"
#include "versioninfo/identity.h"
#include "widgets/artwork.h"
#include "widgets/pixel_font.h"
#include "widgets/screen_placement.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

// Resources of a static library are registered by hand.
static void initArtwork()
{
    Q_INIT_RESOURCE(artwork);
}

namespace mirevo::app {

namespace {

// From the user's Exit to the end of the process, whatever a worker is stuck in.
constexpr int EndBoundMs = 800;
// What work under way gets to stop after the window was closed, before the rest of the bound goes to tearing down.
constexpr int WorkersGraceMs = 400;

} // namespace

TAppForm::TAppForm(platform::Dialogs& dialogs, platform::Shell& shell, const QString& exePath, online::Site site,
    std::optional<online::CheckEnvironment> updateCheck, QString cdnHost, QWidget* parent)
    : QMainWindow(parent)
    , m_dialogs(dialogs)
    , m_shell(shell)
    , m_exePath(exePath)
    , m_site(std::move(site))
{
    // Made here, once every member is set: a child tells this window of its birth through event().
    m_rows = new imagelist::ImageRowsModel(this);
    m_history = new imagelist::RowsHistory(*m_rows);
    m_decodeBudget = std::make_shared<thumbs::DecodeBudget>(thumbs::DefaultDecodeBudget);
    initArtwork();
    setObjectName(QStringLiteral("AppForm"));
    setWindowIcon(widgets::artworkIcon(u":/app-icon"));
    setFont(widgets::pixelFont(QStringLiteral("Tahoma"), 11));
    resize(649, 621);

    createCommands();
    createCentralArea();
    createStatusBar();
    m_loading = new ImageLoading(
        this, *m_history, [this] { return m_list->selection(); }, m_dialogs, *m_status);
    m_create = new CreateRun(this, m_dialogs, m_shell, *m_status, std::move(cdnHost));
    m_create->shareDecodeBudget(m_decodeBudget);
    m_sorting = new RowSorting(this, *m_history, *m_status);
    m_jobs = { m_loading, m_create, m_sorting };
    for (Job* job : m_jobs)
        connect(job, &Job::busyChanged, this, &TAppForm::jobsChanged);
    createEditCommands();

    FormCreate(exePath);
    m_updates = std::make_unique<UpdatePolling>(
        this, m_commands->UpdateNotifications1, m_dialogs, m_shell, m_site, std::move(updateCheck));
}

TAppForm::~TAppForm() = default;

void TAppForm::FormCreate(const QString& exePath)
{
    setAcceptDrops(true);
    platform::allowDropMessages(this);
    try {
        versioninfo::establishIdentity(exePath);
    } catch (const std::exception& error) {
        // Without an identity the window still opens, untitled, with the design values of its settings.
        reportError(error);
        platform::showNoCaption(this);
        return;
    }
    setWindowTitle(versioninfo::AppCaption());
    Panel3->applyDefaults();
}

void TAppForm::createCommands()
{
    m_commands = new MainCommands(this);
    const MainCommands& c = *m_commands;
    connect(c.Action3, &QAction::triggered, this, guarded([this] { Action3Execute(); }));
    connect(c.Exit1, &QAction::triggered, this, guarded([this] { Exit1Execute(); }));
    connect(c.Help1, &QAction::triggered, this, guarded([this] { Help1Execute(); }));
    connect(c.UpdateNotifications1, &QAction::triggered, this, guarded([this] { UpdateNotifications1Execute(); }));
    connect(c.SendFeedback1, &QAction::triggered, this, guarded([this] { SendFeedback1Execute(); }));
    connect(c.About1, &QAction::triggered, this, guarded([this] { About1Execute(); }));
    connect(c.ToolButton1, &QToolButton::clicked, this, guarded([this] { ToolButton1Click(); }));
    connect(c.ToolButton2, &QToolButton::clicked, this, guarded([this] { ToolButton2Click(); }));
    connect(c.Action1, &QAction::triggered, c.ToolButton1, &QToolButton::click);
    connect(c.Action2, &QAction::triggered, c.ToolButton2, &QToolButton::click);
    connect(c.ToolButton3, &QToolButton::clicked, this, guarded([this] { ToolButton3Click(); }));
    connect(c.ToolButton4, &QToolButton::clicked, this, guarded([this] { ToolButton4Click(); }));
    connect(c.ToolButton5, &QToolButton::clicked, c.SendFeedback1, &QAction::trigger);
    connect(c.ToolButton6, &QToolButton::clicked, c.About1, &QAction::trigger);
    connect(c.ToolButton7, &QToolButton::clicked, this, guarded([this] { ToolButton7Click(); }));
}

void TAppForm::createEditCommands()
{
    m_editCommands = new EditCommands(*m_commands, *m_list, *m_history, *m_sorting, *m_status, m_dialogs, this);
    connect(m_commands->OpenPage1, &QAction::triggered, this, guarded([this] { OpenPage1Execute(); }));
    connect(
        m_loading, &ImageLoading::pageOpened, this, [this](const page::PageContents& contents, const QString& path) {
            Panel3->showPage(contents);
            m_create->setLastPagePath(path);
        });
    updateEditCommands();
}

bool TAppForm::anyBusy() const
{
    return std::any_of(m_jobs.begin(), m_jobs.end(), [](const Job* job) { return job->busy(); });
}

bool TAppForm::commandsHeld() const
{
    return m_create->busy() || m_sorting->busy();
}

void TAppForm::jobsChanged()
{
    // A page made of half a load would surprise; everything else may go on while images arrive. Create and the
    // sorts hold the window's commands.
    m_commands->ToolButton4->setEnabled(!m_loading->busy());
    if (commandsHeld() != m_commandsHeld) {
        m_commandsHeld = commandsHeld();
        holdCommands(m_commandsHeld);
    }
    updateEditCommands();
    quitIfClosed();
}

void TAppForm::updateEditCommands()
{
    m_editCommands->update(commandsHeld(), !anyBusy());
}

void TAppForm::createCentralArea()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Central"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_list = new ImageListPane(this, central, layout, *m_history, m_dialogs, m_shell, m_decodeBudget);

    Panel3 = new SettingsPanel(m_dialogs, m_site.host(), central);
    layout->addWidget(Panel3);

    setCentralWidget(central);
}

void TAppForm::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setFixedHeight(19);
    m_status = new StatusProgress(bar);
}

void TAppForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    widgets::placeOnScreen(*this);
    // The keyboard starts in the list, now that the tool buttons take the focus too.
    m_list->shownView()->setFocus(Qt::OtherFocusReason);
}

bool TAppForm::event(QEvent* event)
{
    // While Create or a load works, the hint of a control under the pointer would take the status bar and hide
    // the progress and Cancel.
    if (event->type() == QEvent::StatusTip && anyBusy())
        return true;
    return QMainWindow::event(event);
}

void TAppForm::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    askedToEnd();
    // Work under way ends soon; the program with it. Work that does not stop in its time is left to the end of the
    // process.
    m_closeRequested = true;
    for (Job* job : m_jobs)
        job->stop();
    QTimer::singleShot(WorkersGraceMs, this, [] { QCoreApplication::quit(); });
    quitIfClosed();
}

void TAppForm::askedToEnd()
{
    if (m_endBy.isForever())
        m_endBy = QDeadlineTimer(EndBoundMs);
}

QDeadlineTimer TAppForm::endDeadline() const
{
    return m_endBy.isForever() ? QDeadlineTimer(EndBoundMs) : m_endBy;
}

void TAppForm::holdCommands(bool hold)
{
    // The window's own record of its focus: just after the save dialog closed, the window may not be active
    // again yet, so the application may have no focus widget at this moment.
    if (hold)
        m_focusBeforeHold = focusWidget();
    for (QWidget* commands :
        { static_cast<QWidget*>(menuBar()), findChild<QWidget*>(QStringLiteral("ToolBar1")), centralWidget() })
        commands->setEnabled(!hold);
    setAcceptDrops(!hold);
    if (!hold && m_focusBeforeHold)
        m_focusBeforeHold->setFocus(Qt::OtherFocusReason);
}

void TAppForm::quitIfClosed()
{
    if (m_closeRequested && !anyBusy())
        QCoreApplication::quit();
}

// Dropped files are only ever copied into the list: a source told "moved" would delete them.
static bool takeAsCopy(QDropEvent* event)
{
    if (!event->mimeData()->hasUrls() || !(event->possibleActions() & Qt::CopyAction))
        return false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

void TAppForm::dragEnterEvent(QDragEnterEvent* event)
{
    takeAsCopy(event);
}

void TAppForm::dragMoveEvent(QDragMoveEvent* event)
{
    takeAsCopy(event);
}

void TAppForm::dropEvent(QDropEvent* event)
{
    if (!takeAsCopy(event))
        return;
    // Handled once the drag is over, so that the source is not kept waiting through a whole load.
    QTimer::singleShot(0, this, [this, urls = event->mimeData()->urls()] { m_loading->addDropped(urls); });
}

void TAppForm::Ekle(const QString& isim)
{
    m_loading->Ekle(isim);
}

void TAppForm::KlasorYukle(const QString& klasor)
{
    m_loading->KlasorYukle(klasor);
}

void TAppForm::ToolButton1Click()
{
    m_loading->chooseFiles();
}

void TAppForm::OpenPage1Execute()
{
    m_loading->choosePage();
}

void TAppForm::ToolButton2Click()
{
    m_loading->chooseFolders();
}

const QStringList& TAppForm::FoundFiles() const
{
    return m_loading->FoundFiles;
}

const QString& TAppForm::LastFolder() const
{
    return m_loading->LastFolder;
}

void TAppForm::Action3Execute()
{
    m_list->clearList(); // the list's Delete All under its own name
}

void TAppForm::Help1Execute()
{
    platform::askDesktop([this] { m_shell.openUrl(m_site.helpPage(page::ProductSlug(versioninfo::AppProduct()))); });
}

void TAppForm::ToolButton3Click()
{
    // The reorder row stays between the list and the panel: the layout keeps that order.
    Panel3->setVisible(!Panel3->isVisible());
}

page::TGallerySettings TAppForm::gallerySettings() const
{
    return Panel3->gallerySettings();
}

void TAppForm::ToolButton4Click()
{
    m_status->clearText(); // what the last load had to say was for that load
    // A close during the run ends the program once the run has stopped.
    const auto ended = qScopeGuard([this] { quitIfClosed(); });
    m_create->run(m_rows->paths(), gallerySettings(), Panel3->thumbnailBox(), Panel3->localScripts());
}

void TAppForm::ToolButton7Click()
{
    Help1Execute();
}

void TAppForm::Exit1Execute()
{
    askedToEnd();
    QCoreApplication::quit();
}

void TAppForm::UpdateNotifications1Execute()
{
    m_updates->UpdateNotifications1Execute();
}

void TAppForm::SendFeedback1Execute()
{
    auto* form = new TFeedbackForm(m_dialogs, m_site, this);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->exec();
}

void TAppForm::About1Execute()
{
    auto* box = new about::TAboutBox(m_dialogs, m_shell, m_exePath, m_site, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->exec();
}

void TAppForm::reportError(const std::exception& error)
{
    showErrorReport(m_dialogs, this, QString::fromUtf8(error.what()));
}

} // namespace mirevo::app

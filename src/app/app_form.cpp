#include "app_form.h"

#include "about/about_box.h"
#include "create_run.h"
#include "error_report.h"
#include "feedback_form.h"
#include "image_list_pane.h"
#include "image_list_view.h"
#include "image_loading.h"
#include "imagelist/image_rows_model.h"
#include "new_version.h"
#include "page/product_slug.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/shell.h"
#include "platform/startup.h"
#include "platform/window_caption.h"
#include "widgets/pixel_font.h"
#if MIREVO_UPDATE_CHECK
#include "online/update_checker.h"
#endif
#include "settings_panel.h"
#include "status_progress.h"
#include "versioninfo/hosts.h"
#include "versioninfo/identity.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Resources of a static library are registered by hand.
static void initArtwork()
{
    Q_INIT_RESOURCE(artwork);
}

namespace mirevo::app {

namespace {

QIcon picture(const QString& name)
{
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
}

} // namespace

TAppForm::TAppForm(platform::Dialogs& dialogs, platform::Shell& shell, const QString& exePath, online::Site site,
    std::optional<online::CheckEnvironment> updateCheck, QWidget* parent)
    : QMainWindow(parent)
    , m_dialogs(dialogs)
    , m_shell(shell)
    , m_exePath(exePath)
    , m_site(std::move(site))
    , m_checkEnvironment(std::move(updateCheck))
{
    // Made here, once every member is set: a child tells this window of its birth through event().
    m_rows = new imagelist::ImageRowsModel(this);
    initArtwork();
    setObjectName(QStringLiteral("AppForm"));
    setWindowIcon(QIcon(QStringLiteral(":/app-icon.svg")));
    setFont(widgets::pixelFont(QStringLiteral("Tahoma"), 11));
    resize(649, 621);

    createActions();
    createMenus();
    createToolBar();
    createCentralArea();
    createStatusBar();
    m_loading = new ImageLoading(
        this, *m_rows, m_dialogs, *m_status, FoundFiles, LastFolder, [this] { return m_closeRequested; });
    m_create = new CreateRun(this, { menuBar(), findChild<QToolBar*>(QStringLiteral("ToolBar1")), centralWidget() },
        m_dialogs, m_shell, *m_status);

    TimerChecker = new QTimer(this);
    TimerChecker->setObjectName(QStringLiteral("TimerChecker"));
    TimerChecker->setInterval(1000);
    connect(TimerChecker, &QTimer::timeout, this, guarded([this] { TimerCheckerTimer(); }));
    TimerChecker->start();
    m_settingsWrites.setMaxThreadCount(1);

    FormCreate(exePath);
    if (m_checkEnvironment) {
        m_checkEnvironment->appCaption = versioninfo::AppCaption();
        m_checkEnvironment->appVersion = versioninfo::AppVersion();
    }
}

// A check still asking the site is ended here, before the window's parts go; a switch being stored is stored.
TAppForm::~TAppForm()
{
    m_settingsWrites.waitForDone();
}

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

void TAppForm::createActions()
{
    // The menu shows `text`; `caption` is the action's own, for places without a menu caption.
    auto action = [this](const char* name, const QString& text, const QString& caption) {
        auto* a = new QAction(text, this);
        a->setIconText(caption);
        a->setObjectName(QString::fromLatin1(name));
        addAction(a);
        return a;
    };
    Action1 = action("Action1", tr("&Add File"), tr("Add File"));
    Action2 = action("Action2", tr("A&dd Folder"), tr("Add Folder"));
    Action3 = action("Action3", tr("&Clear"), tr("Clear"));
    Exit1 = action("Exit1", tr("&Exit"), tr("Exit"));
    Exit1->setIcon(picture(QStringLiteral("exit")));
    Help1 = action("Help1", tr("&Online Help"), tr("Online Help"));
    Help1->setIcon(picture(QStringLiteral("question")));
    Help1->setShortcut(QKeySequence(Qt::Key_F1));
    Help1->setShortcutContext(Qt::WindowShortcut);
    UpdateNotifications1 = action("UpdateNotifications1", tr("&Update Notifications"), tr("Update Notifications"));
    UpdateNotifications1->setCheckable(true);
    UpdateNotifications1->setChecked(true);
    SendFeedback1 = action("SendFeedback1", tr("&Send Feedback..."), tr("Send Feedback..."));
    SendFeedback1->setIcon(picture(QStringLiteral("feedback")));
    About1 = action("About1", tr("&About..."), tr("About..."));
    About1->setIcon(picture(QStringLiteral("information")));

    connect(Action3, &QAction::triggered, this, guarded([this] { Action3Execute(); }));
    connect(Exit1, &QAction::triggered, this, guarded([this] { Exit1Execute(); }));
    connect(Help1, &QAction::triggered, this, guarded([this] { Help1Execute(); }));
    connect(UpdateNotifications1, &QAction::triggered, this, guarded([this] { UpdateNotifications1Execute(); }));
    connect(SendFeedback1, &QAction::triggered, this, guarded([this] { SendFeedback1Execute(); }));
    connect(About1, &QAction::triggered, this, guarded([this] { About1Execute(); }));
}

void TAppForm::createMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("ActionMainMenuBar1"));
    bar->setFont(widgets::pixelFont(QStringLiteral("Segoe UI"), 12));
    bar->setFixedHeight(25);

    QMenu* file = bar->addMenu(tr("F&ile"));
    file->setObjectName(QStringLiteral("File1"));
    file->addAction(Action3);
    file->addSeparator();
    file->addAction(Action1);
    file->addAction(Action2);
    file->addSeparator();
    file->addAction(Exit1);

    QMenu* help = bar->addMenu(tr("H&elp"));
    help->setObjectName(QStringLiteral("Help2"));
    help->addAction(Help1);
    help->addSeparator();
    help->addAction(UpdateNotifications1);
    QAction* afterUpdateNotifications = help->addSeparator();
#if !MIREVO_UPDATE_CHECK
    // A build whose updates come from elsewhere has nothing to switch.
    UpdateNotifications1->setVisible(false);
    afterUpdateNotifications->setVisible(false);
#else
    Q_UNUSED(afterUpdateNotifications);
#endif
    help->addAction(SendFeedback1);
    help->addAction(About1);
}

QToolButton* TAppForm::addToolButton(
    const QString& name, const QString& caption, const QString& hint, bool tooltip, const QString& pictureName)
{
    // A button made by the tool bar for an action takes the bar's picture size and caption style.
    auto* bar = findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    QAction* action = bar->addAction(picture(pictureName), caption);
    action->setStatusTip(hint);
    action->setToolTip(hint);
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
    button->setObjectName(name);
    // Reachable with Tab, pressed with Space or Enter, so that every command works from the keyboard.
    button->setFocusPolicy(Qt::TabFocus);
    button->installEventFilter(this);
    button->setMinimumSize(71, 84);
    if (!tooltip)
        button->setToolTip(QString());
    return button;
}

void TAppForm::createToolBar()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    // The tool bar hands its own picture size and style to every button it holds.
    bar->setIconSize(QSize(64, 64));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::TopToolBarArea, bar);

    auto separator = [bar] {
        auto* line = new QFrame(bar);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setFixedWidth(8);
        bar->addWidget(line);
    };

    ToolButton1 = addToolButton(
        QStringLiteral("ToolButton1"), tr("Add File"), tr("Add file(s) to the list"), true, QStringLiteral("add-file"));
    ToolButton2 = addToolButton(QStringLiteral("ToolButton2"), tr("Add Folder"), tr("Add a folder to the list"), true,
        QStringLiteral("folder"));
    ToolButton3 = addToolButton(
        QStringLiteral("ToolButton3"), tr("Settings"), tr("Show settings panel"), true, QStringLiteral("settings"));
    separator();
    ToolButton4
        = addToolButton(QStringLiteral("ToolButton4"), tr("Create"), tr("Mirevo"), true, QStringLiteral("gallery"));
    separator();
    ToolButton5 = addToolButton(
        QStringLiteral("ToolButton5"), tr("Feedback"), tr("Show feedback form"), true, QStringLiteral("envelope"));
    ToolButton6 = addToolButton(
        QStringLiteral("ToolButton6"), tr("About"), tr("Show aboutbox"), true, QStringLiteral("information"));
    ToolButton7 = addToolButton(
        QStringLiteral("ToolButton7"), tr("Help"), tr("Online help"), false, QStringLiteral("question"));

    connect(ToolButton1, &QToolButton::clicked, this, guarded([this] { ToolButton1Click(); }));
    connect(ToolButton2, &QToolButton::clicked, this, guarded([this] { ToolButton2Click(); }));
    connect(Action1, &QAction::triggered, ToolButton1, &QToolButton::click);
    connect(Action2, &QAction::triggered, ToolButton2, &QToolButton::click);
    connect(ToolButton3, &QToolButton::clicked, this, guarded([this] { ToolButton3Click(); }));
    connect(ToolButton4, &QToolButton::clicked, this, guarded([this] { ToolButton4Click(); }));
    connect(ToolButton5, &QToolButton::clicked, SendFeedback1, &QAction::trigger);
    connect(ToolButton6, &QToolButton::clicked, About1, &QAction::trigger);
    connect(ToolButton7, &QToolButton::clicked, this, guarded([this] { ToolButton7Click(); }));
}

void TAppForm::createCentralArea()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Central"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_list = new ImageListPane(this, central, layout, *m_rows, m_dialogs, m_shell);
    ListView1 = m_list->ListView1;
    Panel4 = m_list->Panel4;
    PopupMenu1 = m_list->PopupMenu1;

    Panel3 = new SettingsPanel(m_dialogs, central);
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
    if (const QScreen* s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
    // The keyboard starts in the list, now that the tool buttons take the focus too.
    ListView1->setFocus(Qt::OtherFocusReason);
}

bool TAppForm::event(QEvent* event)
{
    // While Create works, the hint of a control under the pointer would take the status bar and hide the
    // progress and Cancel.
    if (event->type() == QEvent::StatusTip && m_create->busy())
        return true;
    return QMainWindow::event(event);
}

bool TAppForm::eventFilter(QObject* watched, QEvent* event)
{
    // A tool button takes Space by itself; Enter presses it too.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (auto* button = qobject_cast<QToolButton*>(watched);
            button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            button->click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TAppForm::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    // A load under way lets events through from inside its own loops; it ends after its current file, and
    // the program with it, once back in the main loop.
    if (m_loading->busy() || m_create->busy()) {
        m_closeRequested = true;
        m_create->stop();
    } else {
        QCoreApplication::quit();
    }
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
    platform::OpenFilesRequest request;
    request.title = tr("Open");
    request.filters = {
        { tr("All (*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*.webp)"),
            QStringLiteral("*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*.webp") },
        { tr("GIF Image (*.gif)"), QStringLiteral("*.gif") },
        { tr("Portable Network Graphics (*.png)"), QStringLiteral("*.png") },
        { tr("JPEG Image File (*.jpg)"), QStringLiteral("*.jpg") },
        { tr("JPEG Image File (*.jpeg)"), QStringLiteral("*.jpeg") },
        { tr("Bitmaps (*.bmp)"), QStringLiteral("*.bmp") },
        { tr("TIFF Images (*.tif)"), QStringLiteral("*.tif") },
        { tr("TIFF Images (*.tiff)"), QStringLiteral("*.tiff") },
        { tr("Web Picture Format (*.webp)"), QStringLiteral("*.webp") },
    };
    request.defaultSuffix = QStringLiteral("png");
    request.preview = true;
    QStringList files = m_dialogs.openFiles(this, request);
    for (QString& file : files)
        file = QDir::toNativeSeparators(file);
    m_loading->addFiles(files);
}

void TAppForm::ToolButton2Click()
{
    platform::FoldersRequest request;
    request.title = tr("Select folder:");
    request.acceptLabel = tr("Select");
    request.startFolder = LastFolder;
    request.multiple = true;
    const QStringList folders = m_dialogs.chooseFolders(this, request);
    if (folders.isEmpty())
        return;
    LastFolder = QDir::toNativeSeparators(folders.first());
    m_loading->addFolders(folders);
}

void TAppForm::Button1Click()
{
    m_list->Button1Click();
}

void TAppForm::Button2Click()
{
    m_list->Button2Click();
}

void TAppForm::Button3Click()
{
    m_list->Button3Click();
}

void TAppForm::Button4Click()
{
    m_list->Button4Click();
}

void TAppForm::ListView1DragDrop(int targetRow)
{
    m_list->ListView1DragDrop(targetRow);
}

void TAppForm::Open1Click()
{
    m_list->Open1Click();
}

void TAppForm::OpenwithExplorer1Click()
{
    m_list->OpenwithExplorer1Click();
}

void TAppForm::Delete1Click()
{
    m_list->Delete1Click();
}

void TAppForm::DeleteAll1Click()
{
    m_list->DeleteAll1Click();
}

void TAppForm::Action3Execute()
{
    m_rows->clear();
}

void TAppForm::Help1Execute()
{
    const QString address
        = QStringLiteral("http://%1/help/%2/")
              .arg(QLatin1String(versioninfo::SiteHost), page::ProductSlug(versioninfo::AppProduct()));
    try {
        m_shell.openUrl(QUrl(address));
    } catch (const std::exception&) {
        // A help page that does not open is not worth a message.
    }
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
    const auto ended = qScopeGuard([this] {
        if (m_closeRequested && !m_loading->busy())
            QCoreApplication::quit();
    });
    m_create->run(m_rows->paths(), gallerySettings(), Panel3->makeThumbnails());
}

void TAppForm::ToolButton7Click()
{
    Help1Execute();
}

void TAppForm::Exit1Execute()
{
    QCoreApplication::quit();
}

void TAppForm::TimerCheckerTimer()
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
        m_newVer = std::make_unique<TNewVer>(results.AnnouncedVersion,
            online::noticeAddress(results.DownloadUrl, QString::fromUtf8(versioninfo::SiteHost)), m_shell);
    }
#else
    TimerChecker->stop();
#endif
}

void TAppForm::SendFeedback1Execute()
{
    auto* form = new TFeedbackForm(m_dialogs, m_site, this);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->exec();
}

void TAppForm::About1Execute()
{
    auto* box = new about::TAboutBox(m_dialogs, m_shell, m_exePath, QString::fromUtf8(versioninfo::SiteHost), this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->exec();
}

void TAppForm::UpdateNotifications1Execute()
{
    // The action has flipped its own mark; the stored switch follows it, or the mark goes back.
    const bool show = UpdateNotifications1->isChecked();
    if (!m_checkEnvironment)
        return;
    // A large settings file, or another copy of the program holding it, must not hold the window; the pool's one
    // thread keeps the writes in the order of the clicks.
    m_settingsWrites.start([this, environment = *m_checkEnvironment, show] {
        try {
            online::storeShowUpdate(environment, show);
        } catch (const std::exception& error) {
            QMetaObject::invokeMethod(
                this,
                [this, show, message = QString::fromUtf8(error.what())] {
                    if (UpdateNotifications1->isChecked() == show)
                        UpdateNotifications1->setChecked(!show);
                    reportError(platform::Error(message));
                },
                Qt::QueuedConnection);
        }
    });
}

void TAppForm::reportError(const std::exception& error)
{
    showErrorReport(m_dialogs, this, QString::fromUtf8(error.what()));
}

} // namespace mirevo::app

#include "about_box.h"

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "versioninfo/identity.h"
#include "widgets/artwork.h"
#include "widgets/focus_mark.h"
#include "widgets/keyboard.h"
#include "widgets/pixel_font.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QUrl>

static void initAboutArtwork()
{
    Q_INIT_RESOURCE(about);
}

namespace mirevo::about {

namespace {

// The rain's font: the window's face, as large as fits a character cell.
QFont cellFont()
{
    QFont font = widgets::pixelFont(QStringLiteral("Tahoma"), Rain::charHeight);
    while (font.pixelSize() > 6 && QFontMetrics(font).height() > Rain::charHeight)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

int randomBelow(int n)
{
    return n > 0 ? int(QRandomGenerator::global()->bounded(n)) : 0;
}

// The Info menu's rule counts in the 32 bits of a tick count, which wrap around.
quint32 tickCount()
{
    return quint32(platform::clock().now());
}

// The Info menu's last closing, kept across windows: a click that closes the menu must not open it again.
struct LastPopup {
    const QObject* button = nullptr;
    const QObject* menu = nullptr;
    quint32 tick = 0;
} lastPopup;

// A tool window's frame in the design: 3 pixels each side, a caption bar of 20. The window manager's own
// frame is not known before the window is shown, and the grid is measured before that.
constexpr QSize DesignFrame(6, 26);

} // namespace

TAboutBox::TAboutBox(
    platform::Dialogs& dialogs, platform::Shell& shell, const QString& exePath, online::Site site, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , WindowDrag(this)
    , m_dialogs(dialogs)
    , m_shell(shell)
    , m_exePath(exePath)
    , m_site(std::move(site))
    , m_rain(randomBelow)
    , m_surface(cellFont())
{
    initAboutArtwork();
    setObjectName(QStringLiteral("AboutBox"));
    setFixedSize(446, 374);
    setFont(widgets::pixelFont(QStringLiteral("Tahoma"), 11));
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    black.setColor(QPalette::Button, QColor(0x2b, 0x2b, 0x2b));
    black.setColor(QPalette::ButtonText, Qt::white);
    setPalette(black);
    // Every pixel of the window is the rain's.
    setAttribute(Qt::WA_OpaquePaintEvent);

    PanelEgg = new QWidget(this);
    PanelEgg->setObjectName(QStringLiteral("PanelEgg"));
    PanelEgg->setGeometry(60, 54, 324, 220);
    PanelEgg->setAutoFillBackground(true);
    PanelEgg->hide();
    ImageEgg = new QLabel(PanelEgg);
    ImageEgg->setObjectName(QStringLiteral("ImageEgg"));
    ImageEgg->setGeometry(2, 3, 320, 214);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(48, 42, 350, 291);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setAutoFillBackground(true);
    Image2 = new QLabel(Panel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(2, 3, 344, 105);
    Bevel1 = new QFrame(Panel1);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(9, 122, 34, 34);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(10, 123, 32, 32);
    Image1->setAlignment(Qt::AlignCenter);
    Label2 = new QLabel(Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(49, 122, 290, 40);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setFont(widgets::pixelFont(QStringLiteral("Tahoma"), 16));
    Label2->setTextFormat(Qt::PlainText);
    BitBtn1 = new QPushButton(Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(49, 226, 122, 33);
    BitBtn1->setFont(widgets::pixelFont(QStringLiteral("Tahoma"), 16));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(Panel1);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(177, 226, 122, 33);
    BitBtn2->setFont(widgets::pixelFont(QStringLiteral("Tahoma"), 16));
    BitBtn2->setAutoDefault(false);
    BitBtn2->setIcon(widgets::artworkIcon(u":/about/arrow"));
    BitBtn2->setIconSize(QSize(16, 16));
    // The drop-down mark goes after the caption.
    BitBtn2->setLayoutDirection(Qt::RightToLeft);
    // The window is dark: Windows' own theme draws its buttons light, under white text, and ignores the palette.
    // Qt's own look follows the palette everywhere (and is the look of these buttons elsewhere already), with the
    // focus mark that the program gives it.
    auto* ownLook = new widgets::FocusMarkStyle(QStringLiteral("Fusion"));
    ownLook->setParent(this);
    BitBtn1->setStyle(ownLook);
    BitBtn2->setStyle(ownLook);
    Label5 = new QLabel(m_site.host(), Panel1);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setTextFormat(Qt::PlainText);
    Label5->setGeometry(3, Panel1->height() - 3 - 13, Panel1->width() - 6, 13);
    Label5->setAlignment(Qt::AlignCenter);
    QFont link = widgets::pixelFont(QStringLiteral("MS Sans Serif"), 11);
    link.setUnderline(true);
    Label5->setFont(link);
    QPalette lime = Label5->palette();
    lime.setColor(QPalette::WindowText, QColor(0, 255, 0));
    Label5->setPalette(lime);
    Label5->setCursor(Qt::PointingHandCursor);
    Label5->setToolTip(m_site.home().toString());
    // The link takes the focus after the buttons, shows it with a frame, and opens on Enter or Space.
    Label5->setFocusPolicy(Qt::TabFocus);
    Label5->setStyleSheet(QStringLiteral("QLabel:focus { border: 1px dotted #00FF00; }"));
    Label5->setAccessibleName(tr("The maker's web site"));
    Label5->setAccessibleDescription(m_site.home().toString());
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, Label5);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Credits1 = PopupMenu1->addAction(QString());
    Credits1->setObjectName(QStringLiteral("Credits1"));
    Howtouninstall1 = PopupMenu1->addAction(QString());
    Howtouninstall1->setObjectName(QStringLiteral("Howtouninstall1"));
    LicensePrivacyPolicy1 = PopupMenu1->addAction(QString());
    LicensePrivacyPolicy1->setObjectName(QStringLiteral("LicensePrivacyPolicy1"));

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::close);
    connect(BitBtn2, &QPushButton::clicked, this, &TAboutBox::BitBtn2Click);
    connect(Credits1, &QAction::triggered, this, &TAboutBox::Credits1Click);
    connect(Howtouninstall1, &QAction::triggered, this, &TAboutBox::Howtouninstall1Click);
    connect(LicensePrivacyPolicy1, &QAction::triggered, this, &TAboutBox::LicensePrivacyPolicy1Click);

    tmTimer = new QTimer(this);
    tmTimer->setObjectName(QStringLiteral("tmTimer"));
    connect(tmTimer, &QTimer::timeout, this, &TAboutBox::tmTimerTimer);
    TimerEgg = new QTimer(this);
    TimerEgg->setObjectName(QStringLiteral("TimerEgg"));
    TimerEgg->setInterval(5);
    connect(TimerEgg, &QTimer::timeout, this, &TAboutBox::TimerEggTimer);

    // Surfaces that move the window when dragged; the link and the buttons keep their presses.
    widgets::SurfaceMouse* mouse = surfaceMouse();
    for (QWidget* surface : { static_cast<QWidget*>(this), static_cast<QWidget*>(Panel1), static_cast<QWidget*>(Label2),
             static_cast<QWidget*>(Image2) })
        mouse->addSurface(surface);
    mouse->addSurface(Image1, [this] { Image1DblClick(); });
    mouse->addSurface(ImageEgg, [this] { ImageEggDblClick(); });
    mouse->addLink(Label5, [this] { Label5Click(); });
    // Escape on a focused button closes the window; Enter on Info opens its menu instead of pressing OK.
    BitBtn1->installEventFilter(this);
    BitBtn2->installEventFilter(this);
    widgets::pressOnEnter(BitBtn2);
    Label5->installEventFilter(this);

    FormCreate();
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::FormCreate()
{
    m_rain.charSet = QStringLiteral("zel");
    StartMatrix();
    setWindowTitle(tr("About %1").arg(versioninfo::AppProduct()));
    // The main window's icon is the program's.
    const QIcon icon = parentWidget() ? parentWidget()->windowIcon() : QApplication::windowIcon();
    Image1->setPixmap(icon.pixmap(QSize(32, 32), devicePixelRatioF()));
    Label2->setText(versioninfo::AppProduct() + u' ' + versioninfo::AppVersion());
    BitBtn1->setText(tr("OK"));
    BitBtn2->setText(tr("Info"));
    Credits1->setText(tr("Acknowledgements..."));
    Howtouninstall1->setText(tr("How to uninstall..."));
    LicensePrivacyPolicy1->setText(tr("License..."));
    setAccessibleDescription(tr("Green characters rain behind the panel."));
    Image1->setAccessibleName(tr("Program icon"));
    Image2->setAccessibleName(tr("%1 logo").arg(versioninfo::AppProduct()));
    ImageEgg->setAccessibleName(tr("A kitten"));
    HighDPIImageYukle();
    PanelEgg->move((width() - PanelEgg->width()) / 2, (height() - PanelEgg->height()) / 2);
    BitBtn1->setFocus();
    if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TAboutBox::HighDPIImageYukle()
{
    const qreal scale = devicePixelRatioF();
    Image2->setPixmap(widgets::renderedArtwork(u":/about/logo", Image2->size(), scale));
    ImageEgg->setPixmap(widgets::renderedArtwork(u":/about/kitten", ImageEgg->size(), scale));
}

void TAboutBox::StartMatrix()
{
    m_surface.resize(size(), devicePixelRatioF());
    m_rain.StartMatrix(width() + DesignFrame.width(), height() + DesignFrame.height(), m_surface);
    tmTimer->setInterval(50);
    keepTimerWithVisibility();
}

void TAboutBox::ResetMatrix()
{
    m_surface.resize(size(), devicePixelRatioF());
    m_rain.ResetMatrix(m_surface);
    update();
}

void TAboutBox::keepTimerWithVisibility()
{
    // A window nobody sees costs nothing.
    if (isVisible() && !isMinimized())
        tmTimer->start();
    else
        tmTimer->stop();
}

void TAboutBox::tmTimerTimer()
{
    m_surface.begin();
    m_rain.StepMatrix(m_surface);
    m_surface.end();
    // Only the background shows the rain; the panels need no repaint for it.
    QRegion background(rect());
    for (const QWidget* panel : { static_cast<const QWidget*>(Panel1), static_cast<const QWidget*>(PanelEgg) }) {
        if (panel->isVisible())
            background -= panel->geometry();
    }
    update(background);
}

void TAboutBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawImage(QPoint(0, 0), m_surface.image());
}

void TAboutBox::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ResetMatrix();
}

bool TAboutBox::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    // A screen of another scale: the pictures drawn anew and the rain restarted at the new resolution.
    if (event->type() == QEvent::ScreenChangeInternal
        && !qFuzzyCompare(m_surface.image().devicePixelRatio(), devicePixelRatioF())) {
        HighDPIImageYukle();
        ResetMatrix();
    }
    return handled;
}

void TAboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    keepTimerWithVisibility();
}

void TAboutBox::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    keepTimerWithVisibility();
}

void TAboutBox::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        keepTimerWithVisibility();
}

void TAboutBox::Image1DblClick()
{
    if (TimerEgg->isActive())
        return;
    PanelEgg->show();
    PanelEgg->lower();
    TimerEgg->start();
}

void TAboutBox::TimerEggTimer()
{
    Panel1->move(Panel1->x() + 5, Panel1->y());
    if (width() < Panel1->x())
        TimerEgg->stop();
}

void TAboutBox::ImageEggDblClick()
{
    if (TimerEgg->isActive())
        return;
    PanelEgg->hide();
    Panel1->move((width() - Panel1->width()) / 2, Panel1->y());
}

void TAboutBox::BitBtn2Click()
{
    PopupUnderButton(BitBtn2, PopupMenu1);
}

void TAboutBox::PopupUnderButton(QPushButton* button, QMenu* menu)
{
    // The click that closed the menu reaches the button right after: it only closes.
    if (lastPopup.button == button && lastPopup.menu == menu && quint32(tickCount() - lastPopup.tick) < 100) {
        lastPopup = {};
        return;
    }
    menu->exec(button->mapToGlobal(QPoint(0, button->height())));
    lastPopup = { button, menu, tickCount() };
}

void TAboutBox::openPage(const QUrl& address)
{
    platform::askDesktop([&] { m_shell.openUrl(address); });
}

void TAboutBox::Label5Click()
{
    openPage(m_site.home());
}

void TAboutBox::Credits1Click()
{
    openPage(m_site.creditsPage());
}

void TAboutBox::Howtouninstall1Click()
{
    openPage(m_site.uninstallPage());
}

void TAboutBox::LicensePrivacyPolicy1Click()
{
    // Beside the program in a build, under share/mirevo once installed.
    const QDir folder = QFileInfo(m_exePath).absoluteDir();
    for (const QString& candidate : { folder.filePath(QStringLiteral("license.txt")),
             folder.filePath(QStringLiteral("../share/mirevo/license.txt")) }) {
        if (QFileInfo(candidate).isFile()) {
            platform::askDesktop([&] { m_shell.openInTextEditor(QDir::cleanPath(candidate)); });
            return;
        }
    }
    m_dialogs.showMessage(this, tr("License"), tr("File not found!"), platform::MessageIcon::Error);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
        close();
        return true;
    }
    if (watched == Label5 && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        Label5Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace mirevo::about

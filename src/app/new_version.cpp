/*
 * Shows a small frameless notice that another version can be downloaded, and closes it again by
 * itself. The constructor builds the widgets, starts three timers and lets FormCreate fill in the
 * texts and the place on the screen. From then on the event loop drives it: the start timer
 * reveals the window, the close timer counts CloseCountdown down and shrinks the window away, and
 * the link timer colours the link under the pointer. A click on the link opens the address given
 * to the constructor; that click and the close button end the notice without the shrinking.
 */
#include "new_version.h"

#include "platform/shell.h"
#include "versioninfo/identity.h"
#include "widgets/artwork.h"
#include "widgets/pixel_font.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace mirevo::app {

namespace {

QTimer* timer(QObject* parent, const char* name, int intervalMs)
{
    auto* t = new QTimer(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setInterval(intervalMs);
    // Starting before the caller has connected its slot loses no tick: timeouts are delivered by
    // the event loop, which runs again only after the constructor has returned.
    t->start();
    return t;
}

} // namespace

QString downloadCommandText(const QString& announcedVersion)
{
    // Both values go in with one arg call, so that a "%1" inside the announced version stays plain
    // text instead of being replaced in a second pass.
    return TNewVer::tr("Download %1 %2...").arg(versioninfo::AppProduct(), announcedVersion);
}

// Taken down by one each second: the first tick makes it 10, the eleventh makes it 0 and closes
// the notice. The count belongs to the class, so all instances share it.
qint64 TNewVer::CloseCountdown = 11;

TNewVer::TNewVer(const QString& announcedVersion, const QUrl& address, platform::Shell& shell)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , WindowDrag(this)
    , m_address(address)
    , m_shell(shell)
{
    setObjectName(QStringLiteral("NewVer"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A notice left open must not keep the program alive once its main window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(320, 68);
    setFont(widgets::pixelFont(QStringLiteral("Tahoma"), 11));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Panel1);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(60, 60);
    Image1->setAlignment(Qt::AlignCenter);

    Panel2 = new QWidget(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Label1 = new QLabel(Panel2);
    Label1->setObjectName(QStringLiteral("Label1"));
    const QFont bold = widgets::pixelFont(QStringLiteral("Tahoma"), 13, true);
    Label1->setFont(bold);
    Label1->setAlignment(Qt::AlignCenter);
    Label2 = new QLabel(Panel2);
    Label2->setObjectName(QStringLiteral("Label2"));
    // The version comes from the network: never markup.
    Label2->setTextFormat(Qt::PlainText);
    QFont underlined = widgets::pixelFont(QStringLiteral("Tahoma"), 13);
    underlined.setUnderline(true);
    Label2->setFont(underlined);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setWordWrap(true);
    Label2->setCursor(Qt::PointingHandCursor);
    // On the button-coloured ground a label would take the button text colour, which the hover does not set.
    Label2->setForegroundRole(QPalette::WindowText);
    // The notice never takes the focus, so its link is out of the keyboard's reach: this line says where the
    // keyboard finds the same download.
    m_keyboardHint = new QLabel(Panel2);
    m_keyboardHint->setObjectName(QStringLiteral("KeyboardHint"));
    m_keyboardHint->setTextFormat(Qt::PlainText);
    m_keyboardHint->setAlignment(Qt::AlignCenter);
    m_keyboardHint->setWordWrap(true);
    auto* texts = new QVBoxLayout(Panel2);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    auto* label1Margins = new QVBoxLayout;
    label1Margins->setContentsMargins(3, 3, 3, 3);
    label1Margins->addWidget(Label1);
    texts->addLayout(label1Margins);
    // The link takes the height that the caption and the keyboard hint leave, which gives a long
    // version room to wrap.
    texts->addWidget(Label2, 1);
    texts->addWidget(m_keyboardHint);

    Panel3 = new QWidget(Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedWidth(22);
    Button1 = new QToolButton(Panel3);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFixedSize(22, 22);
    Button1->setAutoRaise(true);
    Button1->setFocusPolicy(Qt::NoFocus);
    Button1->setCursor(Qt::PointingHandCursor);
    Button1->setIcon(widgets::artworkIcon(u":/icons/close"));
    Button1->setIconSize(QSize(16, 16));
    auto* buttons = new QVBoxLayout(Panel3);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(Button1);
    buttons->addStretch();

    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(Panel1->frameWidth(), Panel1->frameWidth(), Panel1->frameWidth(), Panel1->frameWidth());
    row->setSpacing(0);
    auto* imageMargins = new QVBoxLayout;
    imageMargins->setContentsMargins(3, 3, 3, 3);
    imageMargins->addWidget(Image1);
    row->addLayout(imageMargins);
    row->addWidget(Panel2, 1);
    row->addWidget(Panel3);

    // The link and the close button take their own presses; the rest of the surface moves the window.
    widgets::SurfaceMouse* mouse = surfaceMouse();
    for (QWidget* surface : { static_cast<QWidget*>(this), static_cast<QWidget*>(Panel1), static_cast<QWidget*>(Image1),
             static_cast<QWidget*>(Label1), static_cast<QWidget*>(m_keyboardHint), static_cast<QWidget*>(Panel3) })
        mouse->addSurface(surface);
    mouse->addLink(Label2, [this] { Label2Click(); });
    connect(Button1, &QToolButton::clicked, this, &TNewVer::Button1Click);

    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(100);

    // One millisecond puts the showing off until the event loop runs, when the window is fully
    // built. The notice shows itself this way, so its creator need not call show().
    TimerStart = timer(this, "TimerStart", 1);
    connect(TimerStart, &QTimer::timeout, this, &TNewVer::TimerStartTimer);
    TimerClose = timer(this, "TimerClose", 1000);
    connect(TimerClose, &QTimer::timeout, this, &TNewVer::TimerCloseTimer);
    TimerLink = timer(this, "TimerLink", 100);
    connect(TimerLink, &QTimer::timeout, this, &TNewVer::TimerLinkTimer);

    // Comes last because it writes into the labels and the button made above.
    FormCreate(announcedVersion);
}

TNewVer::~TNewVer() = default;

void TNewVer::FormCreate(const QString& announcedVersion)
{
    const QIcon icon
        = QApplication::windowIcon().isNull() ? widgets::artworkIcon(u":/app-icon") : QApplication::windowIcon();
    Image1->setPixmap(icon.pixmap(QSize(48, 48), devicePixelRatio()));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // The top right corner, 5 pixels in from both edges. On a 1920 pixel wide screen that
        // starts at x = 0, the left edge lands at 0 + 1920 - 320 - 5 = 1595. Adding area.x() and
        // area.y() keeps this right for a primary screen that does not start at 0, 0.
        move(area.x() + area.width() - width() - 5, area.y() + 5);
    }
    Label1->setText(tr("UPDATE AVAILABLE"));
    Label2->setText(tr("Click to download") + u' ' + versioninfo::AppProduct() + u' ' + announcedVersion);
    // What a screen reader says for the link and for the picture-only close button.
    Label2->setAccessibleName(tr("Download %1 %2").arg(versioninfo::AppProduct(), announcedVersion));
    Label2->setAccessibleDescription(m_address.toString());
    // Built with the same function that words the Help menu's command, so the hint and the menu
    // entry cannot drift apart.
    m_keyboardHint->setText(tr("(Help > %1)").arg(downloadCommandText(announcedVersion)));
    Button1->setAccessibleName(tr("Close"));
}

void TNewVer::animate(bool opening)
{
    m_animation->stop();
    // The one animation object serves both directions. Without this, the handlers of the opening
    // would still be connected during the closing, and each further run would add another pair.
    m_animation->disconnect(this);
    m_animation->setStartValue(opening ? 0.0 : 1.0);
    m_animation->setEndValue(opening ? 1.0 : 0.0);
    // A growing window would squeeze its contents; a growing mask reveals them in place.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double part = value.toDouble();
        // Halfway, at 0.5, the mask is 160 x 34 pixels of the 320 x 68 window. The minimum of one
        // pixel matters at 0.0: Qt takes an empty mask for no mask at all, which would show the
        // whole window.
        QRect shown(QPoint(0, 0), QSize(qMax(1, int(width() * part)), qMax(1, int(height() * part))));
        shown.moveCenter(rect().center());
        setMask(shown);
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this, opening] {
        clearMask();
        if (!opening) {
            hide();
            close();
        }
    });
    // TimerStartTimer shows the window right after this call, so the mask must already be down to
    // one pixel, or the full notice could flash up before it grows.
    if (opening)
        setMask(QRect(rect().center(), QSize(1, 1)));
    m_animation->start();
}

void TNewVer::TimerStartTimer()
{
    // The timer repeats by default; stopping it makes this a single shot, as a second tick would
    // start the opening over again.
    TimerStart->stop();
    animate(true);
    show();
    raise();
}

void TNewVer::TimerCloseTimer()
{
    if (--CloseCountdown != 0)
        return;
    TimerClose->stop();
    // The link and the close button do not stop the timers, so the count can run out on a window
    // that is already hidden. There is nothing left to shrink then, and it is closed directly.
    if (isVisible())
        animate(false);
    else
        close();
}

void TNewVer::TimerLinkTimer()
{
    // Compares the pointer's place with the label ten times a second instead of waiting for enter
    // and leave events, so the colour also follows when the window appears under a resting
    // pointer.
    const bool over = Label2->rect().contains(Label2->mapFromGlobal(QCursor::pos()));
    QPalette palette = Label2->palette();
    // The colours are read from the application's palette on each tick, so a changed theme reaches
    // the link with the next one. Label2 paints with WindowText, hence that is the role to set.
    palette.setColor(
        QPalette::WindowText, QApplication::palette().color(over ? QPalette::Highlight : QPalette::WindowText));
    Label2->setPalette(palette);
}

void TNewVer::Label2Click()
{
    // The request goes out before close(), while the notice that holds the address and the shell
    // is still open.
    platform::askDesktop([this] { m_shell.openUrl(m_address); });
    close();
}

void TNewVer::Button1Click()
{
    close();
}

} // namespace mirevo::app

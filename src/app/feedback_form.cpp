/*
 * Builds the feedback window and sends what the user wrote. Two ChoicePanels act as a pair of
 * which at most one is chosen; their `pressed` signal goes to the form, which toggles them and
 * moves the tab stop. BitBtn1Click() checks message and address, startSend() disables the controls
 * and starts the request on m_send, and sendFinished() undoes that and tells the result. While the
 * request runs, closing the window cancels it instead. The busy cursor set by startSend() must be
 * taken back once, by sendFinished() or by the destructor.
 */
#include "feedback_form.h"

#include "online/feedback.h"
#include "platform/dialogs.h"
#include "versioninfo/identity.h"
#include "widgets/artwork.h"
#include "widgets/pixel_font.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTextCursor>
#include <QVBoxLayout>
#include <atomic>

namespace mirevo::app {

namespace {

// A picture drawn at the screen's own scale whenever it is painted, so it is sharp at any DPI.
class Picture : public QWidget {
public:
    Picture(const QString& file, QWidget* parent)
        : QWidget(parent)
        , m_icon(widgets::artworkIcon(file))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_icon.paint(&painter, rect());
    }

private:
    QIcon m_icon;
};

} // namespace

namespace {

// A check box to assistive technology: its caption as its name, checked while chosen.
class ChoiceAccessible : public QAccessibleWidget {
public:
    explicit ChoiceAccessible(ChoicePanel* choice)
        : QAccessibleWidget(choice, QAccessible::CheckBox)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = static_cast<ChoicePanel*>(widget())->isChosen();
        return state;
    }
};

QAccessibleInterface* choiceAccessible(const QString&, QObject* object)
{
    if (auto* choice = qobject_cast<ChoicePanel*>(object))
        return new ChoiceAccessible(choice);
    // Null leaves an object that is no ChoicePanel to Qt's other factories.
    return nullptr;
}

} // namespace

ChoicePanel::ChoicePanel(const QString& name, const QString& caption, const QString& picture, QWidget* parent)
    : QFrame(parent)
    , m_picture(new Picture(picture, this))
{
    // A static local is set up once, so the factory is installed with the first panel and not
    // again for the second.
    static const bool described = (QAccessible::installFactory(choiceAccessible), true);
    Q_UNUSED(described);
    setObjectName(name);
    setAccessibleName(caption);
    setCursor(Qt::PointingHandCursor);
    setFrameShape(QFrame::Panel);
    setLineWidth(1);
    setAutoFillBackground(true);
    m_picture->setObjectName(name == u"Panel4" ? QStringLiteral("Image1") : QStringLiteral("Image2"));
    m_picture->setFixedSize(32, 32);
    auto* text = new QLabel(caption, this);
    text->setAlignment(Qt::AlignCenter);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->addWidget(m_picture);
    row->addWidget(text, 1);
    showState();
}

void ChoicePanel::setChosen(bool chosen)
{
    m_chosen = chosen;
    showState();
    QAccessible::State changed;
    // This marks which state changed, not its new value; a listener reads that from
    // ChoiceAccessible::state().
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void ChoicePanel::showState()
{
    QPalette colors = palette();
    // Colours come from the application's palette and not from this panel's own, which already
    // carries the colours of the last state.
    const QPalette& system = QApplication::palette();
    colors.setColor(QPalette::Window, system.color(m_chosen ? QPalette::Highlight : QPalette::Button));
    colors.setColor(QPalette::WindowText, system.color(m_chosen ? QPalette::HighlightedText : QPalette::WindowText));
    setPalette(colors);
    setFrameShadow(m_chosen ? QFrame::Sunken : QFrame::Raised);
}

void ChoicePanel::mousePressEvent(QMouseEvent* event)
{
    emit pressed(event->button());
}

void ChoicePanel::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter are used up here, so they do not reach the dialog's default button. The
    // arrows move the focus only and choose nothing. Other keys go to the base class, which passes
    // them on, so Escape still reaches the dialog.
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit pressed(Qt::LeftButton);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (m_partner)
            m_partner->setFocus(Qt::TabFocusReason);
        break;
    default:
        QFrame::keyPressEvent(event);
    }
}

void ChoicePanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (!hasFocus())
        return;
    // Drawn in the caption's colour, which the panel's background sets off in either state.
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    // A 1-pixel outline reaches one pixel past the rectangle's width and height, hence 4 on the
    // far sides: in a panel 256 wide the dots run from 3 to 252 and leave 3 pixels free at each
    // edge.
    painter.drawRect(rect().adjusted(3, 3, -4, -4));
}

void TFeedbackForm::updateChoiceTabStop()
{
    // The pair is one stop for Tab, like a radio group: the chosen panel, or Panel4 when neither
    // is. The other still takes the focus by a click or an arrow key.
    Panel4->setFocusPolicy(Panel5->isChosen() ? Qt::ClickFocus : Qt::StrongFocus);
    Panel5->setFocusPolicy(Panel5->isChosen() ? Qt::StrongFocus : Qt::ClickFocus);
}

TFeedbackForm::TFeedbackForm(platform::Dialogs& dialogs, online::Site site, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_dialogs(dialogs)
    , m_site(std::move(site))
{
    setObjectName(QStringLiteral("FeedbackForm"));
    setFixedSize(525, 326);
    setFont(widgets::pixelFont(QStringLiteral("Tahoma"), 11));

    Panel4 = new ChoicePanel(QStringLiteral("Panel4"), tr("I like it!"), QStringLiteral(":/icons/smile"), this);
    Panel5 = new ChoicePanel(QStringLiteral("Panel5"), tr("I dislike it!"), QStringLiteral(":/icons/sad"), this);
    Panel5->setFixedWidth(256);
    connect(Panel4, &ChoicePanel::pressed, this, &TFeedbackForm::Image1MouseDown);
    connect(Panel5, &ChoicePanel::pressed, this, &TFeedbackForm::Image2MouseDown);
    Panel4->setPartner(Panel5);
    Panel5->setPartner(Panel4);
    // Connected after the two handlers above: Qt calls slots in the order of connection, so the
    // tab stop follows the new choice and not the old one.
    for (ChoicePanel* choice : { Panel4, Panel5 })
        connect(choice, &ChoicePanel::pressed, this, &TFeedbackForm::updateChoiceTabStop);
    updateChoiceTabStop();
    auto* choices = new QHBoxLayout;
    choices->setSpacing(0);
    choices->addWidget(Panel4, 1);
    choices->addWidget(Panel5);
    Panel4->setFixedHeight(46);
    Panel5->setFixedHeight(46);

    Label1 = new QLabel(tr("We would really appreciate your feedback."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(widgets::pixelFont(QStringLiteral("Tahoma"), 16));
    Label2 = new QLabel(tr("What did you like or dislike?"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(widgets::pixelFont(QStringLiteral("Tahoma"), 13, true));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setTabChangesFocus(true);
    // contentsChange tells where text came in and how much, which the cut needs; textChanged would
    // not.
    connect(Memo1->document(), &QTextDocument::contentsChange, this,
        [this](int position, int, int added) { keepMessageWithinLimit(position, added); });
    Label2->setBuddy(Memo1);

    Label3 = new QLabel(tr("Include my e-mail:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(MaxEmailLength);
    Label3->setBuddy(Edit1);
    BitBtn1 = new QPushButton(widgets::artworkIcon(u":/icons/envelope"), tr("Send"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setIconSize(QSize(16, 16));
    BitBtn1->setFixedSize(172, 33);
    connect(BitBtn1, &QPushButton::clicked, this, &TFeedbackForm::BitBtn1Click);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Label3);
    bottom->addWidget(Edit1, 1);
    bottom->addSpacing(12);
    bottom->addWidget(BitBtn1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->addLayout(choices);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 6, 8, 0);
    body->addWidget(Label1);
    body->addWidget(Label2);
    body->addWidget(Memo1, 1);
    body->addLayout(bottom);
    column->addLayout(body, 1);

    for (QWidget* w : { static_cast<QWidget*>(Memo1), static_cast<QWidget*>(Edit1), static_cast<QWidget*>(BitBtn1) })
        w->installEventFilter(this);
    // Comes last, because it gives the focus to Memo1 and centres the window by its final size.
    FormCreate();
}

TFeedbackForm::~TFeedbackForm()
{
    // Asked before end(), which ends the work. The cursor set by startSend() is the application's
    // and would outlast this window if it were not taken back here.
    const bool sending = m_send.busy();
    m_send.end();
    if (sending)
        QApplication::restoreOverrideCursor();
}

void TFeedbackForm::FormCreate()
{
    setWindowTitle(versioninfo::AppProduct() + QStringLiteral(" feedback"));
    // In the middle of the screen, not of the main window.
    if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Memo1->setFocus();
}

// A click chooses one of the two and lets go of the other; a click on the chosen one lets go of it.
static void toggleChoice(Qt::MouseButton button, ChoicePanel* clicked, ChoicePanel* other)
{
    if (button != Qt::LeftButton)
        return;
    // Both panels may end up off, but a click never leaves both on.
    const bool choose = !clicked->isChosen();
    clicked->setChosen(choose);
    if (choose)
        other->setChosen(false);
}

void TFeedbackForm::Image1MouseDown(Qt::MouseButton button)
{
    toggleChoice(button, Panel4, Panel5);
}

void TFeedbackForm::Image2MouseDown(Qt::MouseButton button)
{
    toggleChoice(button, Panel5, Panel4);
}

void TFeedbackForm::keepMessageWithinLimit(int position, int added)
{
    // characterCount() includes the closing paragraph mark, hence the 1.
    const int excess = Memo1->document()->characterCount() - 1 - MaxMessageLength;
    // Pure removals have nothing to cut; the removal made below comes back here through the same
    // signal.
    if (excess <= 0 || added <= 0)
        return;
    // A change of the first block also counts the block's own end, which is not text.
    const int end = std::min(position + added, Memo1->document()->characterCount() - 1);
    // The end of what came in is cut, wherever it was put: 10 characters added at 40 to a message
    // now 3 too long give end 50 and cut 3, so 47 to 49 go. If 46 held the first half of a
    // surrogate pair, it would go too.
    int cut = std::min(excess, end - position);
    // A character outside the basic plane is two code units; it goes whole or stays whole.
    if (end - cut > position && Memo1->document()->characterAt(end - cut - 1).isHighSurrogate())
        ++cut;
    QTextCursor cursor(Memo1->document());
    // Joined to the insertion's undo step, so one undo takes back both.
    cursor.joinPreviousEditBlock();
    cursor.setPosition(end - cut);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.endEditBlock();
}

void TFeedbackForm::BitBtn1Click()
{
    const QString message = online::feedbackMessage(Memo1->toPlainText());
    const QString text = online::FeedbackText(Panel4->isChosen(), Panel5->isChosen(), message);
    // A choice alone is not enough to send: some message must be left after feedbackMessage().
    if (message.isEmpty()) {
        Memo1->setFocus();
        m_dialogs.beep();
        return;
    }
    const QString email = online::trimmedOfControls(Edit1->text());
    // The address is optional: only one that is given must be valid.
    if (!email.isEmpty() && !online::IsValidEmail(email)) {
        Edit1->setFocus();
        m_dialogs.showMessage(this, tr("Failure"), tr("Invalid e-mail address!"), platform::MessageIcon::Error);
        return;
    }
    const QStringList fields
        = online::feedbackFields(versioninfo::AppCaption(), versioninfo::AppVersion(), text, email);
    startSend(fields);
}

void TFeedbackForm::startSend(const QStringList& fields)
{
    // The direct children are enough, as disabling a panel disables what is in it. The dialog
    // itself stays enabled, so Escape and the close box can still cancel.
    m_heldControls = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : m_heldControls)
        control->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Shared, as the worker writes it and the closing function reads it after startSend() has
    // returned.
    auto received = std::make_shared<bool>(false);
    m_send.start([this, fields, received] { *received = online::sendFeedback(m_site, fields, m_send.stopFlag()); },
        [this, received] { sendFinished(*received); });
}

void TFeedbackForm::sendFinished(bool received)
{
    // Cursor and controls come back first, so each way out below leaves a usable window.
    QApplication::restoreOverrideCursor();
    for (QWidget* control : std::exchange(m_heldControls, {}))
        control->setEnabled(true);
    if (m_send.stopping())
        return; // the user gave up
    if (received) {
        m_dialogs.showMessage(
            this, tr("Success"), tr("Your feedback is received.\r\rThank you!"), platform::MessageIcon::Information);
        close();
    } else {
        // The window stays open with its text, so Send can be pressed again.
        m_dialogs.showMessage(this, tr("Failure"),
            tr("Something went wrong. Your feedback could not be delivered.\r\rPlease try again later."),
            platform::MessageIcon::Error);
    }
}

bool TFeedbackForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && (watched == Memo1 || watched == Edit1 || watched == BitBtn1)) {
        // Goes by closeEvent(), so Escape in these fields also cancels a running request instead
        // of closing the window.
        close();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// While sending, Escape and the close box give up the request and keep the window with what was typed.
void TFeedbackForm::reject()
{
    if (m_send.busy())
        m_send.cancel();
    else
        QDialog::reject();
}

void TFeedbackForm::closeEvent(QCloseEvent* event)
{
    if (m_send.busy()) {
        m_send.cancel();
        // An accepted event would hide the window while its request is still ending.
        event->ignore();
        return;
    }
    // For a visible dialog the base class calls reject(), which closes it when no request is
    // running.
    QDialog::closeEvent(event);
}

} // namespace mirevo::app

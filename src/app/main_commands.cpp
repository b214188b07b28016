/*
 * Builds the window's actions, its menu bar and its tool bar. Actions come first, because the
 * menus only arrange the ones already made. The tool buttons stand apart: addToolButton() makes a
 * new action for each, so disabling Action1, say, does not by itself disable ToolButton1. Apart
 * from the shortcut that clicks ToolButton4, no command is given its work here; the actions and
 * buttons are only made, named and placed.
 */
#include "main_commands.h"

#include "widgets/artwork.h"
#include "widgets/keyboard.h"
#include "widgets/pixel_font.h"

#include <QAction>
#include <QActionGroup>
#include <QFrame>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace mirevo::app {

namespace {

QIcon picture(const QString& name)
{
    // Callers pass the bare name: "exit" becomes ":/icons/exit".
    return widgets::artworkIcon(QStringLiteral(":/icons/%1").arg(name));
}

} // namespace

MainCommands::MainCommands(QMainWindow* window)
    : QObject(window)
{
    createActions(window);
    createMenus(window);
    createToolBar(window);
}

void MainCommands::createActions(QMainWindow* window)
{
    // The menu shows `text`; `caption` is the action's own, for places without a menu caption.
    auto action = [window](const char* name, const QString& text, const QString& caption) {
        auto* a = new QAction(text, window);
        a->setIconText(caption);
        a->setObjectName(QString::fromLatin1(name));
        // Qt honours a shortcut only while its action belongs to a widget; adding it to the window
        // keeps the shortcut independent of the menus.
        window->addAction(a);
        return a;
    };
    Action1 = action("Action1", tr("&Add File"), tr("Add File"));
    Action2 = action("Action2", tr("A&dd Folder"), tr("Add Folder"));
    Action3 = action("Action3", tr("&Clear"), tr("Clear"));
    OpenPage1 = action("OpenPage1", tr("&Open Page..."), tr("Open Page..."));
    OpenPage1->setShortcut(QKeySequence::Open);
    Undo1 = action("Undo1", tr("&Undo"), tr("Undo"));
    Undo1->setShortcut(QKeySequence::Undo);
    Redo1 = action("Redo1", tr("&Redo"), tr("Redo"));
    // Both key pairs are spelled out, as QKeySequence::Redo differs between platforms; the menu
    // shows the first, Ctrl+Shift+Z.
    Redo1->setShortcuts({ QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y) });
    SortByName1 = action("SortByName1", tr("Sort by &Name"), tr("Sort by Name"));
    SortByDateTaken1 = action("SortByDateTaken1", tr("Sort by Date &Taken"), tr("Sort by Date Taken"));
    SortByFileDate1 = action("SortByFileDate1", tr("Sort by File &Date"), tr("Sort by File Date"));
    SortBySize1 = action("SortBySize1", tr("Sort by &Size"), tr("Sort by Size"));
    ReverseOrder1 = action("ReverseOrder1", tr("Re&verse Order"), tr("Reverse Order"));
    ShowDetails1 = action("ShowDetails1", tr("&Details"), tr("Details"));
    ShowDetails1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    ShowPictures1 = action("ShowPictures1", tr("&Pictures"), tr("Pictures"));
    ShowPictures1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
    // A new group is exclusive, so checking one view unchecks the other and one of them stays
    // checked.
    auto* views = new QActionGroup(window);
    for (QAction* view : { ShowDetails1, ShowPictures1 }) {
        view->setCheckable(true);
        views->addAction(view);
    }
    ShowDetails1->setChecked(true);
    LargerPictures1 = action("LargerPictures1", tr("&Larger Pictures"), tr("Larger Pictures"));
    // Ctrl with the key that has "+" on it, shifted or not.
    LargerPictures1->setShortcuts({ QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal) });
    SmallerPictures1 = action("SmallerPictures1", tr("&Smaller Pictures"), tr("Smaller Pictures"));
    SmallerPictures1->setShortcut(QKeySequence::ZoomOut);
    Exit1 = action("Exit1", tr("&Exit"), tr("Exit"));
    Exit1->setIcon(picture(QStringLiteral("exit")));
    Help1 = action("Help1", tr("&Online Help"), tr("Online Help"));
    Help1->setIcon(picture(QStringLiteral("question")));
    Help1->setShortcut(QKeySequence(Qt::Key_F1));
    Help1->setShortcutContext(Qt::WindowShortcut);
    UpdateNotifications1 = action("UpdateNotifications1", tr("&Update Notifications"), tr("Update Notifications"));
    UpdateNotifications1->setCheckable(true);
    // Set before the constructor returns, so code that connects to the action afterwards gets no
    // toggled() for this start value and has to read it.
    UpdateNotifications1->setChecked(true);
    SendFeedback1 = action("SendFeedback1", tr("&Send Feedback..."), tr("Send Feedback..."));
    SendFeedback1->setIcon(picture(QStringLiteral("feedback")));
    About1 = action("About1", tr("&About..."), tr("About..."));
    About1->setIcon(picture(QStringLiteral("information")));
}

void MainCommands::createMenus(QMainWindow* window)
{
    QMenuBar* bar = window->menuBar();
    bar->setObjectName(QStringLiteral("ActionMainMenuBar1"));
    bar->setFont(widgets::pixelFont(QStringLiteral("Segoe UI"), 12));
    bar->setFixedHeight(25);

    // The letters after & open the menus: Alt+I, Alt+D, Alt+V and Alt+E. They have to differ,
    // since a letter used twice makes the key ambiguous.
    QMenu* file = bar->addMenu(tr("F&ile"));
    file->setObjectName(QStringLiteral("File1"));
    file->addAction(Action3);
    file->addSeparator();
    file->addAction(OpenPage1);
    file->addAction(Action1);
    file->addAction(Action2);
    file->addSeparator();
    file->addAction(Exit1);

    QMenu* edit = bar->addMenu(tr("E&dit")); // Alt+E belongs to "H&elp"
    edit->setObjectName(QStringLiteral("EditMenu")); // "Edit1" is the height field
    edit->addAction(Undo1);
    edit->addAction(Redo1);
    edit->addSeparator();
    for (QAction* sort : { SortByName1, SortByDateTaken1, SortByFileDate1, SortBySize1 })
        edit->addAction(sort);
    edit->addSeparator();
    edit->addAction(ReverseOrder1);

    QMenu* view = bar->addMenu(tr("&View"));
    view->setObjectName(QStringLiteral("ViewMenu"));
    view->addAction(ShowDetails1);
    view->addAction(ShowPictures1);
    view->addSeparator();
    view->addAction(LargerPictures1);
    view->addAction(SmallerPictures1);

    QMenu* help = bar->addMenu(tr("H&elp"));
    help->setObjectName(QStringLiteral("Help2"));
    help->addAction(Help1);
    help->addSeparator();
    help->addAction(UpdateNotifications1);
    // Kept so that it can be hidden together with the switch: the menu is then Online Help, one
    // separator, Send Feedback and About, rather than two separators in a row.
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

QToolButton* MainCommands::addToolButton(
    const QString& name, const QString& caption, const QString& hint, bool tooltip, const QString& pictureName)
{
    // A button made by the tool bar for an action takes the bar's picture size and caption style.
    QAction* action = m_bar->addAction(picture(pictureName), caption);
    action->setStatusTip(hint);
    action->setToolTip(hint);
    auto* button = qobject_cast<QToolButton*>(m_bar->widgetForAction(action));
    button->setObjectName(name);
    // Reachable with Tab, pressed with Space or Enter, so that every command works from the keyboard.
    button->setFocusPolicy(Qt::TabFocus);
    widgets::pressOnEnter(button);
    // A 64 pixel picture leaves 7 pixels across and 20 in height for margins and caption. It is a
    // minimum, so a longer translated caption can still widen the button.
    button->setMinimumSize(71, 84);
    // Cleared on the button and not on the action: an action with an empty tooltip falls back to
    // its text, which would show the caption. This comes after setToolTip() on the action, which
    // passes its hint to the button.
    if (!tooltip)
        button->setToolTip(QString());
    return button;
}

void MainCommands::createToolBar(QMainWindow* window)
{
    auto* bar = new QToolBar(window);
    // Needed before the first addToolButton(), which adds through m_bar.
    m_bar = bar;
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setFloatable(false);
    // Otherwise a right click would reach the main window, whose own menu lets the user hide the
    // bar.
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    // The tool bar hands its own picture size and style to every button it holds.
    bar->setIconSize(QSize(64, 64));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    window->addToolBar(Qt::TopToolBarArea, bar);

    // addWidget() hands the frame to the bar, which places it among the buttons in the order of
    // the calls below.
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

    // A narrow window moves the last buttons behind the bar's extension button; it takes the focus like them.
    if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
        // The button belongs to Qt's own tool bar and is known here only by its internal name,
        // hence the null test.
        more->setFocusPolicy(Qt::TabFocus);
        more->setAccessibleName(tr("More commands"));
        widgets::pressOnEnter(more);
    }
    // Create from anywhere in the window, whether or not the bar shows its button.
    auto* create = new QAction(window);
    create->setObjectName(QStringLiteral("CreateShortcut"));
    // Return is the main key, Enter the one on the number pad; Qt tells them apart.
    create->setShortcuts({ QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter) });
    create->setShortcutContext(Qt::WindowShortcut);
    window->addAction(create);
    // Through click(), so the shortcut behaves as the button does: a disabled ToolButton4 ignores
    // it, and a hidden one still works.
    connect(create, &QAction::triggered, ToolButton4, &QToolButton::click);
    // Changed on the action, which passes it to the button; the status tip stays "Mirevo" as given
    // above.
    ToolButton4->defaultAction()->setToolTip(tr("Mirevo (Ctrl+Return)"));
}

} // namespace mirevo::app

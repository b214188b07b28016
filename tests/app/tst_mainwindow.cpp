/*
 * Drives Mirevo's main window through its widgets, found by object name, and checks what the user
 * would see or set off. Before a test function or data row runs, init() opens a new window, and
 * cleanup() destroys it afterwards, so rows and undo steps do not carry over. Message boxes, file
 * and folder dialogs and shell calls end in the fakes m_dialogs and m_shell, which record requests
 * and hand back prepared answers. Tests that end the program run the real event loop through
 * runEventLoop() and start their action from inside it.
 */
#include "app/app_form.h"
#include "app/application.h"
#include "app/error_report.h"
#include "imagelist/image_rows_model.h"
#include "support/app_test_main.h"
#include "support/files.h"
#include "support/image_fixtures.h"
#include "versioninfo/hosts.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace mirevo;

namespace {

// Throws from its event handler on demand: QEvent::User gives a std::runtime_error, which carries
// a text, and User + 1 gives a plain int, which carries none. Other events go on to QObject.
struct Thrower : QObject {
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("Handler failed");
        if (e->type() == QEvent::Type(QEvent::User + 1))
            throw 42;
        return QObject::event(e);
    }
};

// "&Clear" or "-" for a separator, "&Online Help [F1]" with a shortcut.
QStringList menuItems(const QMenu* menu)
{
    QStringList items;
    // Hidden actions are listed too, so the expected Help menu names Update Notifications even in
    // a build that hides that item.
    for (const QAction* a : menu->actions()) {
        QString item = a->isSeparator() ? QStringLiteral("-") : a->text();
        // shortcut() gives the primary shortcut, so further ones on the same action do not show up
        // in the result.
        if (!a->shortcut().isEmpty())
            item += QStringLiteral(" [%1]").arg(a->shortcut().toString());
        items << item;
    }
    return items;
}

} // namespace

class TestMainWindow : public test::AppTest {
    Q_OBJECT

public:
    using AppTest::AppTest;

private:
    // The program's own event loop, as main() runs it; a loop that does not end within `limitMs` ends with 1.
    int runEventLoop(int limitMs)
    {
        // The timer is local, so it dies with this call and a late timeout cannot end the loop of
        // a later test.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, this, [] { QCoreApplication::exit(1); });
        watchdog.start(limitMs);
        // exec() returns the code given to exit(): 0 for a normal quit, 1 from the watchdog.
        // Callers therefore compare the result with 0.
        return QCoreApplication::exec();
    }

private slots:
    // Qt Test calls this before each data row as well, so a row can count messages, calls and list
    // rows from zero. A test that needs another executable calls openWindow() again.
    void init() { openWindow(QStringLiteral(MIREVO_EXECUTABLE)); }

    // Runs after a failed row too, so the window is gone before the next init() opens its own.
    void cleanup() { m_form.reset(); }

    void startsNamedAndEmpty()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("ZELMORA - Mirevo"));
        QCOMPARE(m_form->size(), QSize(649, 621));
        QVERIFY(m_dialogs.messages.isEmpty());
        QCOMPARE(m_form->rows().rowCount(), 0);
        // The form has not been shown yet, so isVisible() would be false for all its children.
        // isVisibleTo() tells whether the panel would appear together with the form.
        QVERIFY(!child<QWidget>("Panel3")->isVisibleTo(m_form.get()));
        QVERIFY(child<QWidget>("StatusBar1Panel1")->property("text").toString().isEmpty());
        auto* timer = child<QTimer>("TimerChecker");
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
        auto* updates = child<QAction>("UpdateNotifications1");
        // A build without the update check has nothing to switch.
        QCOMPARE(updates->isVisible(), bool(MIREVO_UPDATE_CHECK));
        // With the update check built in, the item starts out switched on.
        if (updates->isVisible())
            QVERIFY(updates->isCheckable() && updates->isChecked() && updates->isEnabled());
        QVERIFY(m_form->acceptDrops());
    }

    void menus()
    {
        const QList<QAction*> menus = m_form->menuBar()->actions();
        QCOMPARE(menus.size(), 4);
        QCOMPARE(menus[0]->text(), QStringLiteral("F&ile"));
        QCOMPARE(menus[1]->text(), QStringLiteral("E&dit"));
        QCOMPARE(menus[2]->text(), QStringLiteral("&View"));
        QCOMPARE(menus[3]->text(), QStringLiteral("H&elp"));
        QCOMPARE(menuItems(menus[0]->menu()),
            QStringList({ "&Clear", "-", "&Open Page... [Ctrl+O]", "&Add File", "A&dd Folder", "-", "&Exit" }));
        // Nothing has been changed yet, so Undo and Redo stand without the name of a change. After
        // one, their texts grow, as everyMenuItemHasALetterOfItsOwn() shows.
        QCOMPARE(menuItems(menus[1]->menu()),
            QStringList({ "&Undo [Ctrl+Z]", "&Redo [Ctrl+Shift+Z]", "-", "Sort by &Name", "Sort by Date &Taken",
                "Sort by File &Date", "Sort by &Size", "-", "Re&verse Order" }));
        QCOMPARE(menuItems(menus[2]->menu()),
            QStringList({ "&Details [Ctrl+1]", "&Pictures [Ctrl+2]", "-", "&Larger Pictures [Ctrl++]",
                "&Smaller Pictures [Ctrl+-]" }));
        QCOMPARE(menuItems(menus[3]->menu()),
            QStringList({ "&Online Help [F1]", "-", "&Update Notifications", "-", "&Send Feedback...", "&About..." }));
        QCOMPARE(m_form->menuBar()->height(), 25);
        QCOMPARE(m_form->menuBar()->font().pixelSize(), 12);
    }

    // Within a menu each item has a letter of its own: with two alike, the letter only moves the highlight between
    // them. The list's context menu has no letters in its design; the others give every item one.
    void everyMenuItemHasALetterOfItsOwn_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<bool>("everyItem");
        // The first column holds object names. The menu bar and the menus can share one test
        // because both are widgets with a list of actions.
        QTest::newRow("the menu bar") << "ActionMainMenuBar1" << true;
        QTest::newRow("File") << "File1" << true;
        QTest::newRow("Edit") << "EditMenu" << true;
        QTest::newRow("View") << "ViewMenu" << true;
        QTest::newRow("Help") << "Help2" << true;
        QTest::newRow("the list's context menu") << "PopupMenu1" << false;
    }

    void everyMenuItemHasALetterOfItsOwn()
    {
        QFETCH(QString, menu);
        QFETCH(bool, everyItem);
        // The items' texts as they read after a change, whose name joins Undo's and Redo's.
        m_form->rows().appendRows({ { QStringLiteral("/p/b.png"), 1, 1 }, { QStringLiteral("/p/a.png"), 1, 1 } });
        // Two changes and one undo leave one change to take back and one to repeat, so both items
        // carry a name at the same time.
        child<QAction>("SortByName1")->trigger();
        child<QAction>("ReverseOrder1")->trigger();
        child<QAction>("Undo1")->trigger();
        // The plain texts "&Undo" and "&Redo" have no space, so a space proves that a name was
        // joined.
        QVERIFY(child<QAction>("Undo1")->text().contains(u' ') && child<QAction>("Redo1")->text().contains(u' '));

        const auto* widget = child<QWidget>(qPrintable(menu));
        QMap<QString, QString> taken; // letter: the item that has it
        int items = 0;
        for (const QAction* action : widget->actions()) {
            // A hidden item cannot be reached by its letter, so it neither clashes with others nor
            // counts towards the minimum below.
            if (action->isSeparator() || !action->isVisible())
                continue;
            ++items;
            // mnemonic() turns the marked letter into a key sequence in upper case: "A&dd Folder"
            // gives "Alt+D", and so would "&Details". The case in the text thus does not hide a
            // clash. A text without a marked letter gives an empty sequence.
            const QString letter = QKeySequence::mnemonic(action->text()).toString();
            if (letter.isEmpty()) {
                QVERIFY2(!everyItem, qPrintable(action->text() + " has no letter"));
                continue;
            }
            // The check comes before the insert, so the map still holds the earlier item and the
            // failure text can name both.
            QVERIFY2(!taken.contains(letter),
                qPrintable(QStringLiteral("%1 and %2 both have %3").arg(taken.value(letter), action->text(), letter)));
            taken.insert(letter, action->text());
        }
        // The smallest is Help without the update check: Online Help, Send Feedback and About.
        QVERIFY(items >= 3);
    }

    void theKeyboardStartsInTheList()
    {
        // Without an active window there is no focus widget, so the form is shown and activated
        // before the focus is read.
        m_form->show();
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>("ListView1"));
    }

    void theBarsCannotBeHidden()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        auto* menuBar = m_form->menuBar();
        const QPoint at(menuBar->width() - 5, menuBar->height() / 2); // the empty part of the menu bar
        // QMainWindow by default answers a context menu request with a popup in which tool bars
        // can be switched off. The event goes to the menu bar, from where an unhandled request
        // travels up to the window.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, menuBar->mapToGlobal(at));
        QCoreApplication::sendEvent(menuBar, &event);
        QTRY_VERIFY(!QApplication::activePopupWidget()); // nothing opened
        QVERIFY(!child<QToolBar>("ToolBar1")->isMovable());
        QVERIFY(!child<QToolBar>("ToolBar1")->isFloatable());
        QVERIFY(child<QToolBar>("ToolBar1")->isVisible());
    }

    void toolButtonsFromTheKeyboard_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        // Two keys and five buttons give ten rows. The keys are converted to int because Qt Test
        // requires the type of a streamed value to match its column.
        for (const int key : { int(Qt::Key_Space), int(Qt::Key_Return) }) {
            const char* keyName = key == Qt::Key_Space ? "Space" : "Enter";
            for (const char* button : { "ToolButton1", "ToolButton2", "ToolButton3", "ToolButton4", "ToolButton7" })
                QTest::addRow("%s on %s", keyName, button) << QString::fromLatin1(button) << key;
        }
    }

    void toolButtonsFromTheKeyboard()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        m_form->show();
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        auto* target = child<QToolButton>(button.toLatin1().constData());
        // The button must be reachable with Tab, not merely able to take the focus from code.
        QVERIFY(target->focusPolicy() & Qt::TabFocus);
        target->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(target->hasFocus());
        // A key click is a press and a release, and a button acts on Space at the release. The
        // list is empty here, so Create ends in its "No image added!" message. value(0) gives an
        // empty message if none came, so the comparison fails instead of reading past the end.
        QTest::keyClick(target, Qt::Key(key));
        // Each button's command, seen where it ends.
        if (button == u"ToolButton1")
            QCOMPARE(m_dialogs.openFilesRequests.size(), 1);
        else if (button == u"ToolButton2")
            QCOMPARE(m_dialogs.folderRequests.size(), 1);
        else if (button == u"ToolButton3")
            QTRY_VERIFY(child<QWidget>("Panel3")->isVisible());
        else if (button == u"ToolButton4")
            QCOMPARE(m_dialogs.messages.value(0).text, QStringLiteral("No image added!"));
        else
            QCOMPARE(m_shell.calls.size(), 1);
    }

    void actions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("picture");
        QTest::newRow("Action1") << "Action1"
                                 << "Add File" << false;
        QTest::newRow("Action2") << "Action2"
                                 << "Add Folder" << false;
        QTest::newRow("Action3") << "Action3"
                                 << "Clear" << false;
        QTest::newRow("Exit1") << "Exit1"
                               << "Exit" << true;
        QTest::newRow("Help1") << "Help1"
                               << "Online Help" << true;
        QTest::newRow("UpdateNotifications1") << "UpdateNotifications1"
                                              << "Update Notifications" << false;
        QTest::newRow("SendFeedback1") << "SendFeedback1"
                                       << "Send Feedback..." << true;
        QTest::newRow("About1") << "About1"
                                << "About..." << true;
    }

    void actions()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(bool, picture);
        auto* action = child<QAction>(name.toLatin1().constData());
        // An icon text that Qt derives from the action's text loses its "..." along with the "&".
        // "Send Feedback..." and "About..." can match only if the icon text is set explicitly.
        QCOMPARE(action->iconText(), caption);
        // Compared in both directions: an icon that appears on Clear fails the test just as a
        // missing one on Exit does.
        QCOMPARE(!action->icon().isNull(), picture);
    }

    void toolBar()
    {
        auto* bar = child<QToolBar>("ToolBar1");
        // The spacers' widths are settled by the layout, so the window has to be on screen before
        // they are read.
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QStringList order;
        for (QAction* a : bar->actions()) {
            QWidget* w = bar->widgetForAction(a);
            // Whatever is not a tool button is written as a bar and its width, so "|8" stands for
            // a gap eight pixels wide.
            order << (qobject_cast<QToolButton*>(w) ? w->objectName() : QStringLiteral("|%1").arg(w->width()));
        }
        QCOMPARE(order,
            QStringList({ "ToolButton1", "ToolButton2", "ToolButton3", "|8", "ToolButton4", "|8", "ToolButton5",
                "ToolButton6", "ToolButton7" }));
    }

    void toolButtons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("tooltip");
        QTest::newRow("ToolButton1") << "ToolButton1"
                                     << "Add File"
                                     << "Add file(s) to the list" << true;
        QTest::newRow("ToolButton2") << "ToolButton2"
                                     << "Add Folder"
                                     << "Add a folder to the list" << true;
        QTest::newRow("ToolButton3") << "ToolButton3"
                                     << "Settings"
                                     << "Show settings panel" << true;
        QTest::newRow("ToolButton4") << "ToolButton4"
                                     << "Create"
                                     << "Mirevo" << true;
        QTest::newRow("ToolButton5") << "ToolButton5"
                                     << "Feedback"
                                     << "Show feedback form" << true;
        QTest::newRow("ToolButton6") << "ToolButton6"
                                     << "About"
                                     << "Show aboutbox" << true;
        // The one button that must have no tooltip. Its hint is still expected as the status tip.
        QTest::newRow("ToolButton7") << "ToolButton7"
                                     << "Help"
                                     << "Online help" << false;
    }

    void toolButtons()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(bool, tooltip);
        auto* button = child<QToolButton>(name.toLatin1().constData());
        QCOMPARE(button->text(), caption);
        // Create's tip also names its shortcut.
        const QString tip = name == u"ToolButton4" ? hint + QStringLiteral(" (Ctrl+Return)") : hint;
        // For ToolButton4 the tip reads "Mirevo (Ctrl+Return)", while the status tip checked next
        // stays "Mirevo".
        QCOMPARE(button->toolTip(), tooltip ? tip : QString());
        QCOMPARE(button->defaultAction()->statusTip(), hint);
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(button->iconSize(), QSize(64, 64));
        QVERIFY(button->width() >= 71 && button->height() >= 84);
        QVERIFY(!button->icon().isNull());
    }

    void reorderButtons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hint");
        QTest::newRow("Button1") << "Button1"
                                 << "Up";
        QTest::newRow("Button2") << "Button2"
                                 << "Down";
        QTest::newRow("Button3") << "Button3"
                                 << "Top";
        QTest::newRow("Button4") << "Button4"
                                 << "Bottom";
    }

    void reorderButtons()
    {
        QFETCH(QString, name);
        QFETCH(QString, hint);
        auto* button = child<QToolButton>(name.toLatin1().constData());
        QCOMPARE(button->parentWidget()->objectName(), QStringLiteral("Panel4"));
        QCOMPARE(button->size(), QSize(24, 25));
        // The button shows an icon and no text, so the tip and the status tip are what names it in
        // words.
        QCOMPARE(button->toolTip(), hint);
        QCOMPARE(button->statusTip(), hint);
        QVERIFY(button->text().isEmpty() && !button->icon().isNull());
    }

    void listColumns()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        auto* list = child<QTableView>("ListView1");
        const QAbstractItemModel* model = list->model();
        QCOMPARE(model->columnCount(), 3);
        QStringList captions;
        for (int c = 0; c < 3; ++c)
            captions << model->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(captions, QStringList({ "Image File", "Width", "Height" }));
        QCOMPARE(list->horizontalHeader()->sectionSize(1), 100);
        QCOMPARE(list->horizontalHeader()->sectionSize(2), 100);
        // The first column takes what the two fixed ones leave: in a viewport 600 pixels wide it
        // gets 600 - 2 * 100 = 400. The width is real only once the window is exposed.
        QCOMPARE(list->horizontalHeader()->sectionSize(0), list->viewport()->width() - 200);
        QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(list->showGrid());
        QCOMPARE(list->font().pixelSize(), 19);

        // Alignment is read from the model's cells, so there has to be a row to ask.
        m_form->rows().appendRows({ { QStringLiteral("/p/a.png"), 640, 480 } });
        const auto alignment = [&](int column) {
            // The role holds horizontal and vertical flags together. The mask drops the vertical
            // part, so AlignLeft with AlignVCenter still compares equal to AlignLeft.
            return Qt::Alignment(model->index(0, column).data(Qt::TextAlignmentRole).toInt())
                & Qt::AlignHorizontal_Mask;
        };
        QCOMPARE(alignment(0), Qt::AlignLeft);
        QCOMPARE(alignment(1), Qt::AlignHCenter);
        QCOMPARE(alignment(2), Qt::AlignHCenter);
    }

    void regionsTopToBottom()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QCOMPARE(m_form->font().pixelSize(), 11);
        auto* list = child<QWidget>("ListView1");
        auto* reorder = child<QWidget>("Panel4");
        auto* settings = child<QWidget>("Panel3");
        auto* status = child<QWidget>("StatusBar1");
        // Positions are mapped to the form, because y() is relative to a widget's own parent and
        // the regions need not share one.
        auto top = [this](QWidget* w) { return w->mapTo(m_form.get(), QPoint(0, 0)).y(); };
        // This is the first line below the widget, so "bottom <= top" lets two regions touch but
        // not overlap.
        auto bottom = [&](QWidget* w) { return top(w) + w->height(); };

        QCOMPARE(reorder->height(), 29);
        QCOMPARE(status->height(), 19);
        QCOMPARE(bottom(status), m_form->height());
        QVERIFY(bottom(list) <= top(reorder));
        QVERIFY(bottom(reorder) <= top(status));

        // Opening the settings must take its room from inside the window: the status bar still has
        // to end at the form's lower edge, with the panel between it and the reorder buttons.
        child<QToolButton>("ToolButton3")->click();
        QTRY_VERIFY(settings->isVisible());
        // Layouts are redone through posted events, so the position may settle a moment after the
        // panel becomes visible.
        QTRY_COMPARE(bottom(status), m_form->height());
        QCOMPARE(settings->height(), 144);
        QVERIFY(bottom(list) <= top(reorder));
        QVERIFY(bottom(reorder) <= top(settings));
        QVERIFY(bottom(settings) <= top(status));

        // The same button closes the panel again.
        child<QToolButton>("ToolButton3")->click();
        QTRY_VERIFY(!settings->isVisible());
    }

    void contextMenu()
    {
        QCOMPARE(menuItems(child<QMenu>("PopupMenu1")),
            QStringList({ "Preview [Space]", "Open", "Show in Explorer", "-", "Delete [Del]", "Delete All" }));
    }

    void clearEmptiesTheList_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("rows");
        QTest::newRow("Clear, three rows") << "Action3" << 3;
        // Clearing an empty list must stay silent, unlike Create, which answers an empty list with
        // a message.
        QTest::newRow("Clear, empty list") << "Action3" << 0;
        QTest::newRow("Delete All, three rows") << "DeleteAll1" << 3;
        QTest::newRow("Delete All, empty list") << "DeleteAll1" << 0;
    }

    void clearEmptiesTheList()
    {
        QFETCH(QString, command);
        QFETCH(int, rows);
        for (int i = 0; i < rows; ++i)
            m_form->rows().appendRows({ { QStringLiteral("/p/%1.png").arg(i) } });
        child<QAction>(command.toLatin1().constData())->trigger();
        QCOMPARE(m_form->rows().rowCount(), 0);
        QVERIFY(m_dialogs.messages.isEmpty());
    }

    void helpOpensTheHelpPage_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("F1") << "F1";
        QTest::newRow("F1 in the list") << "F1 in the list";
        QTest::newRow("Help button") << "button";
        QTest::newRow("menu item") << "menu";
    }

    void helpOpensTheHelpPage()
    {
        QFETCH(QString, how);
        m_form->show();
        // A shortcut works in the active window, so the F1 rows need activation, not just
        // exposure. The row that sends F1 to the list shows that the table does not keep the key
        // for itself.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        if (how == u"F1")
            QTest::keyClick(m_form.get(), Qt::Key_F1);
        else if (how == u"F1 in the list")
            QTest::keyClick(child<QWidget>("ListView1"), Qt::Key_F1);
        else if (how == u"button")
            child<QToolButton>("ToolButton7")->click();
        else
            child<QAction>("Help1")->trigger();
        // The whole list is compared, so a second call fails as well. The host comes from the same
        // constant as elsewhere in the program, but the path is spelled out here.
        QCOMPARE(m_shell.calls,
            (QList<QPair<QString, QString>> {
                { "openUrl", QStringLiteral("http://%1/help/mirevo/").arg(QLatin1String(versioninfo::SiteHost)) } }));
    }

    void helpFailureIsSilent()
    {
        m_shell.refuse = true;
        child<QToolButton>("ToolButton7")->click();
        // The refused call is still recorded, which shows that help was tried and that the silence
        // is not due to a missing command.
        QCOMPARE(m_shell.calls.size(), 1);
        QVERIFY(m_dialogs.messages.isEmpty());
    }

    void withoutIdentity_data()
    {
        QTest::addColumn<QString>("path");
        // The running test program serves as a file that exists but has no version block. The
        // other row has no file at all.
        QTest::newRow("executable without a block") << QCoreApplication::applicationFilePath();
        QTest::newRow("missing executable") << QStringLiteral("/nonexistent/mirevo");
    }

    void withoutIdentity()
    {
        QFETCH(QString, path);
        // Replaces the window from init(). That one opened without a message, so the single
        // message counted next belongs to this window.
        openWindow(path);
        QCOMPARE(m_dialogs.messages.size(), 1);
        const auto& report = m_dialogs.messages.first();
        QCOMPARE(report.caption, QStringLiteral("Mirevo"));
        QCOMPARE(report.icon, platform::MessageIcon::Error);
        // The code between the fixed beginning and the full stop is left open, since the two rows
        // fail for different reasons.
        QVERIFY2(report.text.startsWith(QStringLiteral("System Error. Code: ")), qPrintable(report.text));
        QVERIFY(report.text.endsWith(u'.'));
        // Without an identity the title stays empty, but the window must still open and be usable.
        QVERIFY(m_form->windowTitle().isEmpty());
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    void errorReportText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // The rows lie on both sides of the full stop's code, 46. Texts ending in code 33, 45, 46
        // or a line break stay as they are, while those ending in 47, 58 or a letter get a full
        // stop. An empty text stays empty.
        QTest::newRow("letter") << "Disk full"
                                << "Disk full.";
        QTest::newRow("full stop") << "Disk full."
                                   << "Disk full.";
        QTest::newRow("exclamation mark, code 33") << "Disk full!"
                                                   << "Disk full!";
        QTest::newRow("hyphen, code 45") << "Disk -"
                                         << "Disk -";
        QTest::newRow("slash, code 47") << "C:/"
                                        << "C:/.";
        QTest::newRow("colon, code 58") << "Reason:"
                                        << "Reason:.";
        QTest::newRow("line break") << "Two lines\n"
                                    << "Two lines\n";
        QTest::newRow("non-ASCII letter") << "Fehler ä"
                                          << "Fehler ä.";
        QTest::newRow("empty") << ""
                               << "";
    }

    void errorReportText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(app::errorReportText(message), shown);
    }

    void escapedExceptionIsReportedAndTheProgramGoesOn()
    {
        Thrower thrower;
        QEvent event(QEvent::User);
        // sendEvent() delivers at once and returns here normally, so the exception has to be
        // caught on the way, before it reaches the test.
        QCoreApplication::sendEvent(&thrower, &event);
        QCOMPARE(m_dialogs.messages.size(), 1);
        QCOMPARE(m_dialogs.messages[0].caption, QStringLiteral("Mirevo"));
        // The text of the exception gets its full stop as in errorReportText().
        QCOMPARE(m_dialogs.messages[0].text, QStringLiteral("Handler failed."));
        QCOMPARE(m_dialogs.messages[0].icon, platform::MessageIcon::Error);

        // The same through the event queue: the waiting macro below runs the events. The queue
        // deletes a posted event, so this one is on the heap, unlike those passed to sendEvent().
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QTRY_COMPARE(m_dialogs.messages.size(), 2);

        QEvent odd(QEvent::Type(QEvent::User + 1));
        // A thrown int has no text to show, so a fixed one takes its place.
        QCoreApplication::sendEvent(&thrower, &odd);
        QCOMPARE(m_dialogs.messages.size(), 3);
        QCOMPARE(m_dialogs.messages[2].text, QStringLiteral("Unknown error."));
    }

    void aCloseDuringALoadEndsTheProgramAfterTheCurrentFile()
    {
        // The close comes while the first error box is up; the load stops after that file, no box follows.
        QTemporaryDir dir;
        const QByteArray png = test::qtImage({ 2, 2 }, "png");
        for (int i = 0; i < 60; ++i) {
            // Padding to two digits makes the order by name the same as the order by number, so
            // 02.png is the third file.
            const QString path = dir.filePath(QStringLiteral("%1.png").arg(i, 2, 10, QLatin1Char('0')));
            QVERIFY(test::writeFile(path, i == 2 || i == 40 ? QByteArray("broken") : png));
        }
        m_form->show();
        m_dialogs.folderAnswers = { { dir.path() } };
        m_dialogs.onMessage = [this](const test::FakeDialogs::Message&) { m_form->close(); };
        // An exit requested before exec() has no effect, so the click is queued and runs once the
        // loop in the next line has started.
        QTimer::singleShot(0, this, [this] { child<QToolButton>("ToolButton2")->click(); });
        QCOMPARE(runEventLoop(10000), 0);
        QCOMPARE(m_dialogs.messages.size(), 1);
        // Files 00, 01 and 02: the damaged one gets its row too. The second damaged file, 40, is
        // not reached, hence the single message.
        QCOMPARE(m_form->rows().rowCount(), 3);
    }

    void aLongAddFileIsCountedAndEndsOnClose()
    {
        QTemporaryDir dir;
        const QByteArray png = test::qtImage({ 2, 2 }, "png");
        QStringList files;
        for (int i = 0; i < 2000; ++i) {
            files << dir.filePath(QStringLiteral("%1.png").arg(i, 4, 10, QLatin1Char('0')));
            // File 0700 is damaged so that its box gives the test a moment in the middle of the
            // load.
            QVERIFY(test::writeFile(files.last(), i == 700 ? QByteArray("broken") : png));
        }
        m_form->show();
        m_dialogs.openFilesAnswers = { files };
        // Midway, at the damaged file's box, the count stands in the status bar, and the window is closed.
        bool counted = false;
        // Runs while the load is still under way. The bar's maximum must be the number of chosen
        // files, 2000, and the result is kept in a flag to be checked after the loop has ended.
        m_dialogs.onMessage = [&](const test::FakeDialogs::Message&) {
            auto* bar = child<QProgressBar>("LoadProgress");
            counted = bar->isVisible() && bar->maximum() == 2000
                && child<QLabel>("StatusBar1Panel1")->text() == u"Loading Files...";
            m_form->close();
        };
        QTimer::singleShot(0, this, [this] { child<QToolButton>("ToolButton1")->click(); });
        QCOMPARE(runEventLoop(20000), 0);
        QVERIFY(counted);
        QCOMPARE(m_dialogs.messages.size(), 1);
        // Files 0000 to 0700 make 701 rows, the damaged one included.
        QCOMPARE(m_form->rows().rowCount(), 701);
    }

    void escapeEndsALoadAndKeepsItsRows()
    {
        // Escape, with the keys in the list, comes right after the box of the first damaged file: the load stops
        // there, so the box of the last one never shows, and the rows added so far stay.
        QTemporaryDir dir;
        const QByteArray png = test::qtImage({ 2, 2 }, "png");
        for (int i = 0; i < 3000; ++i) {
            const QString path = dir.filePath(QStringLiteral("%1.png").arg(i, 4, 10, QLatin1Char('0')));
            QVERIFY(test::writeFile(path, i == 0 || i == 2999 ? QByteArray("broken") : png));
        }
        m_form->show();
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        m_dialogs.folderAnswers = { { dir.path() } };
        bool cancelShown = false;
        m_dialogs.onMessage = [&](const test::FakeDialogs::Message&) {
            cancelShown = child<QToolButton>("CancelCreate")->isVisible();
            // Queued, so the key arrives after the box has returned and the load is going on, not
            // from within the box.
            QTimer::singleShot(0, this, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); });
        };
        child<QToolButton>("ToolButton2")->click();
        // Create becoming enabled again marks the end of the load. The wait also runs the events
        // through which the queued Escape arrives.
        QVERIFY(QTest::qWaitFor([this] { return child<QToolButton>("ToolButton4")->isEnabled(); }, 10000));
        QVERIFY(cancelShown);
        QVERIFY(!child<QToolButton>("CancelCreate")->isVisible());
        QVERIFY(child<QWidget>("ListView1")->hasFocus()); // where it was before
        QCOMPARE(m_dialogs.messages.size(), 1);
        const qsizetype kept = m_form->rows().rowCount();
        QVERIFY(kept > 0);
        // The kept rows must be the first files found, in the same order and with none left out:
        // with 5 rows kept, files 0 to 4.
        QCOMPARE(m_form->rows().paths(), m_form->FoundFiles().first(kept));
        // The window goes on as before: the next load runs whole.
        m_dialogs.onMessage = nullptr;
        // The handler was removed first, or the first damaged file would send Escape again and cut
        // this load short. The same folder is added in full to what is there: with 5 rows kept,
        // the list ends at 3005, so paths already listed are not dropped.
        m_form->KlasorYukle(dir.path());
        QVERIFY(QTest::qWaitFor([this, kept] { return m_form->rows().rowCount() == 3000 + kept; }, 10000));
    }

    void exitEndsTheEventLoop_data()
    {
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("Exit") << false;
        QTest::newRow("closing the window") << true;
    }

    void exitEndsTheEventLoop()
    {
        QFETCH(bool, closeWindow);
        m_form->show();
        // Queued for the same reason as in the load tests: the quit must come while the loop is
        // running. The captured flag outlives the call, as runEventLoop() returns before the test
        // does.
        QTimer::singleShot(0, this, [&] {
            if (closeWindow)
                m_form->close();
            else
                child<QAction>("Exit1")->trigger();
        });
        // A loop that does not end fails this test.
        QCOMPARE(runEventLoop(10000), 0);
        // Leaving the program must not bring up a question or a warning.
        QVERIFY(m_dialogs.messages.isEmpty());
    }
};

// Provides the program's entry point for this class. The moc include below is needed because a
// class with Q_OBJECT is declared in a .cpp file; without it the slots' meta-object code would be
// missing at link time.
MIREVO_APP_TEST_MAIN(TestMainWindow)

#include "tst_mainwindow.moc"

/*
 * Runs the update check against a local HTTPS server and watches what the window does with the
 * answer. The server lives for the whole run and replies with the text in m_answer, while each
 * test gets a new folder with its own settings file. Most tests open the window, let its timer
 * carry out the check and then look at the notice, the Help menu and the stored values; others
 * build a notice directly. The last group switches notices on and off while the settings can be
 * written, cannot be written, or are locked by someone else. A build without the check compiles
 * one test instead, which expects no switch and no request.
 */
#include "app/app_form.h"
#include "app/new_version.h"
#include "online/update_check.h"
#include "platform/settings_store.h"
#include "support/app_test_main.h"
#include "support/loopback_server.h"
#include "support/manual_clock.h"
#include "support/pointer_drag.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLockFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <optional>

using namespace mirevo;
using test::LoopbackServer;
using test::TestCertificate;

namespace {

// On the maker's site as the build names it: the notice opens nothing elsewhere.
const QString DownloadUrl
    = QStringLiteral("https://%1/download/mirevo-2.1.exe").arg(QString::fromUtf8(mirevo::versioninfo::SiteHost));

// The body of the server's answer in the form the check reads. The address stays the same, so the
// version alone decides whether a test sees a notice.
QString reply(const QString& version)
{
    return QStringLiteral("<version>%1</version>\n<url>%2</url>\n\n<result>1</result>\n").arg(version, DownloadUrl);
}

// Finds the notice among the top-level widgets of the process, or gives null. Hidden windows are
// listed too, so a null result means that no notice exists, not merely that none is on show.
app::TNewVer* notice()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<app::TNewVer*>(w))
            return found;
    }
    return nullptr;
}

} // namespace

class TestUpdateNotice : public test::AppTest {
    Q_OBJECT

public:
    using AppTest::AppTest;

private:
    // Declared before the server, so it is destroyed after it.
    TestCertificate m_certificate;
    std::unique_ptr<LoopbackServer> m_site;
    // Counted up by the handler on a thread of the server and read by the tests on their own,
    // hence atomic.
    std::atomic<int> m_requests = 0;
    // Read by the handler on the server's thread at the time of a request, so a test has to set it
    // before the check starts.
    QString m_answer;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Filled only by the test that steers time itself; the others run on real time.
    std::optional<test::ManualClock> m_clock;

    // Builds a new environment on each call, but always over the same m.ini, so a second one sees
    // what the window has stored. The site is the local server with its own certificate file, and
    // the day is fixed, so results do not depend on when the test runs.
    online::CheckEnvironment environment()
    {
        return online::CheckEnvironment { platform::SettingsStore::inFile(m_dir->filePath(QStringLiteral("m.ini"))), {},
            {}, online::Site { m_site->url("https", ""), m_certificate.caFile() },
            [] { return QStringLiteral("16/12/2026"); } };
    }

    // Opens the key that the window uses. Its path is worked out from the digest of the window's
    // caption, so a changed caption would make the tests read and write beside the window's
    // values.
    platform::SettingsKey settings()
    {
        auto env = environment();
        return env.store.openKey(online::settingsKeyPath(online::CaptionDigest(QStringLiteral("ZELMORA - Mirevo"))));
    }

    // The window, started as the program starts it, with the check run through its own timer to the end.
    void openAndCheck()
    {
        openWindow(QStringLiteral(MIREVO_EXECUTABLE), environment());
        m_form->show();
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        auto* timer = child<QTimer>("TimerChecker");
        // The timer going inactive marks the end of the check. A timeout here returns only from
        // this helper, which is why the tests look for the notice themselves before using it.
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 15000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_certificate.isValid());
        // Started once for all tests. The handler looks up the answer at each request, so a test
        // can change it without a new server.
        m_site = std::make_unique<LoopbackServer>(m_certificate, [this](httplib::Server& server) {
            server.Post("/php/check2.php", [this](const httplib::Request&, httplib::Response& response) {
                ++m_requests;
                response.set_content(m_answer.toStdString(), "text/plain");
            });
        });
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_requests = 0;
        m_answer = reply(QStringLiteral("2.1"));
        // The countdown is a static member, so what an earlier notice left of it would otherwise
        // carry over into this test.
        app::TNewVer::CloseCountdown = 11;
    }

    void cleanup()
    {
        m_form.reset();
        m_clock.reset(); // after the window, whose writes may still look at it
        app::TNewVer::CloseCountdown = 11; // shared by every notice of the process
        // The notice has to be destroyed together with the window that made it.
        QVERIFY(!notice());
    }

#if MIREVO_UPDATE_CHECK
    void aNewerVersionIsAnnouncedAtTheTopRight()
    {
        openAndCheck();
        // Exactly one: a check that asked twice would still show the right notice.
        QCOMPARE(m_requests.load(), 1);
        app::TNewVer* shown = notice();
        QVERIFY(shown);
        QTRY_VERIFY(shown->isVisible());
        QCOMPARE(shown->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("UPDATE AVAILABLE"));
        QCOMPARE(shown->findChild<QLabel*>(QStringLiteral("Label2"))->text(),
            QStringLiteral("Click to download Mirevo 2.1"));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // right() is the last pixel inside the screen, hence the + 1. On a screen 1920 wide
        // starting at 0 the left edge is 1919 + 1 - 320 - 5 = 1595, which leaves 5 pixels free on
        // the right as well as on top.
        QCOMPARE(shown->geometry(), QRect(screen.right() + 1 - 320 - 5, screen.top() + 5, 320, 68));
        QVERIFY(shown->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // The user keeps typing where they were.
        QCOMPARE(QApplication::activeWindow(), m_form.get());
        // The announced version is also written to the settings.
        QCOMPARE(settings().read(QStringLiteral("CurrentVersion")), QStringLiteral("2.1"));
    }

    void theLinkOpensTheDownloadAndHidesTheNotice()
    {
        openAndCheck();
        app::TNewVer* shown = notice();
        QVERIFY(shown);
        QTRY_VERIFY(shown->isVisible());
        auto* link = shown->findChild<QLabel*>(QStringLiteral("Label2"));
        // The right button must neither open the download nor hide the notice; the left click
        // below still needs it visible.
        QTest::mouseClick(link, Qt::RightButton, {}, link->rect().center());
        QVERIFY(m_shell.calls.isEmpty());
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
        QCOMPARE(m_shell.calls, (QList<QPair<QString, QString>> { { "openUrl", DownloadUrl } }));
        QVERIFY(!shown->isVisible());
        // The press on the link must not have begun a drag that nothing would end once the notice
        // is hidden.
        QVERIFY(!shown->dragging);
    }

    // The notice never takes the focus: while the newer version is announced, also once the notice has gone, the
    // Help menu offers its download to the keyboard, beside the switch of notices.
    void theHelpMenuOffersTheDownloadToTheKeyboard()
    {
        openAndCheck();
        app::TNewVer* shown = notice();
        QVERIFY(shown);
        QTRY_VERIFY(shown->isVisible());
        QCOMPARE(shown->findChild<QLabel*>(QStringLiteral("KeyboardHint"))->text(),
            QStringLiteral("(Help > Download Mirevo 2.1...)"));
        // The link and the line under it show whole in the notice's size.
        for (const char* name : { "Label2", "KeyboardHint" }) {
            const auto* label = shown->findChild<QLabel*>(QString::fromLatin1(name));
            // Both labels may wrap. The height their text needs at the present width must fit the
            // height they got, or the last line would be cut.
            QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                qPrintable(QStringLiteral("%1: %2 < %3")
                               .arg(QString::fromLatin1(name))
                               .arg(label->height())
                               .arg(label->heightForWidth(label->width()))));
        }
        // From here on the notice is hidden, and the menu still has to offer the download.
        QTest::mouseClick(shown->findChild<QToolButton*>(QStringLiteral("Button1")), Qt::LeftButton);
        QVERIFY(!shown->isVisible());

        auto* help = child<QMenu>("Help2");
        const QList<QAction*> items = help->actions();
        const qsizetype at = items.indexOf(child<QAction>("UpdateNotifications1"));
        // indexOf gives -1 for an action that is not in the menu. The bounds are checked first
        // because the next two items are read by index.
        QVERIFY(at >= 0 && at + 2 < items.size());
        QCOMPARE(items[at + 1]->text(), QStringLiteral("&Download Mirevo 2.1..."));
        QVERIFY(items[at + 2]->isSeparator());
        QCOMPARE(QApplication::activeWindow(), m_form.get());
        // Alt+E opens the Help menu, and D, the letter marked in "&Download", then picks the item.
        QTest::keyClick(m_form.get(), Qt::Key_E, Qt::AltModifier);
        QTRY_COMPARE(QApplication::activePopupWidget(), help);
        QTest::keyClick(help, Qt::Key_D);
        QTRY_VERIFY(!help->isVisible());
        QCOMPARE(m_shell.calls, (QList<QPair<QString, QString>> { { "openUrl", DownloadUrl } }));
    }

    // The first row is equal to the running version and so not newer; the second cannot be
    // compared as a number. Neither may lead to an offer.
    void noDownloadIsOfferedWithoutANewerVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("the running version") << QStringLiteral("2.0");
        QTest::newRow("a version that is not a number") << QStringLiteral("2.1 beta");
    }

    void noDownloadIsOfferedWithoutANewerVersion()
    {
        QFETCH(QString, version);
        m_answer = reply(version);
        openAndCheck();
        // Shows that the site was asked, so the missing notice comes from its answer and not from
        // a check that never ran.
        QCOMPARE(m_requests.load(), 1);
        QVERIFY(!notice());
        QVERIFY(!m_form->findChild<QAction*>(QStringLiteral("DownloadUpdate")));
        for (const QAction* item : child<QMenu>("Help2")->actions())
            QVERIFY2(!item->text().contains(QStringLiteral("Download")), qPrintable(item->text()));
    }

    void theCountdownClosesTheNoticeOnTheEleventhTick()
    {
        openAndCheck();
        app::TNewVer* shown = notice();
        QVERIFY(shown);
        QTRY_VERIFY(shown->isVisible());
        auto* countdown = shown->findChild<QTimer*>(QStringLiteral("TimerClose"));
        QCOMPARE(countdown->interval(), 1000);
        // Set again here, since the notice's own timer may already have ticked while the test
        // waited for it to appear.
        app::TNewVer::CloseCountdown = 11;
        // Calls the timer's slot directly instead of waiting eleven seconds. Ten ticks take the
        // count from 11 to 1 with the notice still visible; the next one stops the timer and
        // begins the closing.
        for (int tick = 1; tick <= 10; ++tick)
            shown->TimerCloseTimer();
        QVERIFY(shown->isVisible());
        shown->TimerCloseTimer();
        QVERIFY(!countdown->isActive());
        QTRY_VERIFY(!shown->isVisible()); // after the closing animation
        QVERIFY(m_shell.calls.isEmpty());
    }

    void theCloseButtonHidesTheNotice()
    {
        openAndCheck();
        app::TNewVer* shown = notice();
        QTRY_VERIFY(shown->isVisible());
        QTest::mouseClick(shown->findChild<QToolButton*>(QStringLiteral("Button1")), Qt::LeftButton);
        QVERIFY(!shown->isVisible());
        // The countdown goes on; its end changes nothing.
        app::TNewVer::CloseCountdown = 1;
        shown->TimerCloseTimer();
        QVERIFY(!shown->isVisible());
        QVERIFY(m_shell.calls.isEmpty());
    }

    void aRealPointerDragMovesTheNotice()
    {
        openAndCheck();
        app::TNewVer* shown = notice();
        QTRY_VERIFY(shown->isVisible());
        auto* icon = shown->findChild<QWidget*>(QStringLiteral("Image1"));
        const QPoint start = shown->pos();
        const QPoint from = icon->mapToGlobal(icon->rect().center());
        QProcess xdotool;
        // xdotool moves the real pointer, so the events come from the window system and not from
        // QTest. The drag goes 200 pixels to the left and 150 down from the middle of the icon.
        test::startPointerDrag(xdotool, from, from + QPoint(-200, 150));
        // Polling keeps the event loop running, which the notice needs to follow the pointer; a
        // blocking wait for the process would hold those events back.
        QTRY_COMPARE_WITH_TIMEOUT(xdotool.state(), QProcess::NotRunning, 20000);
        // The window follows the pointer to where it was let go.
        QTRY_COMPARE(shown->pos(), start + (QCursor::pos() - from));
        // The total deviation from the planned way may be one pixel, across and down taken
        // together.
        QVERIFY((shown->pos() - start - QPoint(-200, 150)).manhattanLength() <= 1);
        QVERIFY(!shown->dragging);
        QCOMPARE(QApplication::activeWindow(), m_form.get());
    }

    // The icon, the title, the keyboard line and the panel serve as handles, and the middle button
    // drags as well as the left. The right button does not, and the link and the close button keep
    // their clicks for themselves.
    void dragging_data()
    {
        QTest::addColumn<QString>("handle");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("moves");
        QTest::newRow("the icon") << "Image1" << Qt::LeftButton << true;
        QTest::newRow("the title") << "Label1" << Qt::LeftButton << true;
        QTest::newRow("the line for the keyboard") << "KeyboardHint" << Qt::LeftButton << true;
        QTest::newRow("the panel beside the close button") << "Panel3" << Qt::MiddleButton << true;
        QTest::newRow("the right button") << "Image1" << Qt::RightButton << false;
        QTest::newRow("the link") << "Label2" << Qt::LeftButton << false;
        QTest::newRow("the close button") << "Button1" << Qt::LeftButton << false;
    }

    void dragging()
    {
        QFETCH(QString, handle);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, moves);
        // Built directly, without a check or a main window. As a local it is gone when the test
        // returns, which cleanup relies on.
        app::TNewVer newVer(QStringLiteral("2.1"), QUrl(DownloadUrl), m_shell);
        newVer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&newVer));
        auto* widget = newVer.findChild<QWidget*>(handle);
        QVERIFY(widget);
        const QPoint start = newVer.pos();
        // A point 3 pixels from the right edge at half height, so the whole width of the handle
        // has to react, not just its middle.
        const QPoint at(widget->width() - 3, widget->height() / 2);
        QTest::mousePress(widget, button, {}, at);
        QCOMPARE(newVer.dragging, moves);
        // A move has no button that caused it, so the held one is passed in the set of pressed
        // buttons. The local and the global position are both shifted by 40 to the left and 25
        // down.
        QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(-40, 25)),
            widget->mapToGlobal(QPointF(at + QPoint(-40, 25))), Qt::NoButton, button, {});
        QApplication::sendEvent(widget, &move);
        QTest::mouseRelease(widget, button, {}, at + QPoint(-40, 25));
        QVERIFY(!newVer.dragging);
        QCOMPARE(newVer.pos(), moves ? start + QPoint(-40, 25) : start);
        // A click on the link may open the download, so calls are allowed for Label2 only.
        QVERIFY(m_shell.calls.isEmpty() || handle == u"Label2");
    }

    void theLinkLightsUpUnderThePointer()
    {
        app::TNewVer newVer(QStringLiteral("2.1"), QUrl(DownloadUrl), m_shell);
        newVer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&newVer));
        auto* link = newVer.findChild<QLabel*>(QStringLiteral("Label2"));
        // Reads the colour through the label's foreground role, so it holds whichever role the
        // label uses for its text.
        const auto shownColor = [link] { return link->palette().color(link->foregroundRole()); };
        // Moves the real pointer, as the colour depends on it entering and leaving the label.
        // Those events arrive later, hence the repeated comparison.
        QCursor::setPos(link->mapToGlobal(link->rect().center()));
        QTRY_COMPARE(shownColor(), QApplication::palette().color(QPalette::Highlight));
        // 20 pixels outside the notice's top left corner, so the pointer leaves the link and the
        // notice as well.
        QCursor::setPos(newVer.mapToGlobal(QPoint(-20, -20)));
        QTRY_COMPARE(shownColor(), QApplication::palette().color(QPalette::WindowText));
    }

    void aLongVersionWrapsInsideTheLink()
    {
        app::TNewVer newVer(QStringLiteral("2.1 with a name far too long for one line"), QUrl(DownloadUrl), m_shell);
        newVer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&newVer));
        auto* link = newVer.findChild<QLabel*>(QStringLiteral("Label2"));
        QVERIFY(link->wordWrap());
        // Needing more than the height of one line proves that the text wraps, while the notice
        // keeps its fixed size.
        QVERIFY(link->heightForWidth(link->width()) > link->fontMetrics().height());
        QCOMPARE(newVer.size(), QSize(320, 68));
    }

    void markupFromTheSiteIsShownAsText()
    {
        app::TNewVer newVer(QStringLiteral("<b>2.1</b>"), QUrl(DownloadUrl), m_shell);
        auto* link = newVer.findChild<QLabel*>(QStringLiteral("Label2"));
        // The version comes from the site. As plain text its tags are shown letter by letter; with
        // automatic detection a label would take them for formatting.
        QCOMPARE(link->textFormat(), Qt::PlainText);
        QCOMPARE(link->text(), QStringLiteral("Click to download Mirevo <b>2.1</b>"));
    }

    void switchedOffNoticesLoseTheCheckMark()
    {
        // Written before the window opens, which reads the switch as it starts.
        settings().write(QStringLiteral("ShowUpdate"), QStringLiteral("0"));
        openAndCheck();
        auto* action = child<QAction>("UpdateNotifications1");
        QVERIFY(!action->isChecked());
        // Still enabled, so the notices can be switched on again.
        QVERIFY(action->isEnabled());
        QCOMPARE(m_requests.load(), 0);
        QVERIFY(!notice());
    }

    void theToggleIsStoredBeforeTheCheckHasStarted()
    {
        openWindow(QStringLiteral(MIREVO_EXECUTABLE), environment());
        auto* action = child<QAction>("UpdateNotifications1");
        action->trigger();
        QVERIFY(!action->isChecked());
        // The write ends some time after the trigger has returned, so the value is polled. The
        // check mark, in contrast, changes at once.
        QTRY_COMPARE(settings().read(QStringLiteral("ShowUpdate")), QStringLiteral("0"));
        action->trigger();
        QVERIFY(action->isChecked());
        QTRY_COMPARE(settings().read(QStringLiteral("ShowUpdate")), QStringLiteral("1"));
        QCOMPARE(m_requests.load(), 0);
    }

    void aToggleThatCannotBeStoredIsReportedAndUndone()
    {
        // The folder of the settings is taken by a file.
        QFile blocker(m_dir->filePath(QStringLiteral("ZELMORA")));
        // Creates a plain file under the name that the folder of m.ini would need, so the folder
        // cannot be made and the write has to fail.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        auto env = environment();
        env.store = platform::SettingsStore::inFile(m_dir->filePath(QStringLiteral("ZELMORA/m.ini")));
        openWindow(QStringLiteral(MIREVO_EXECUTABLE), env);
        auto* action = child<QAction>("UpdateNotifications1");
        action->trigger();
        // The mark goes off with the trigger and comes back once the write has failed, together
        // with a single message.
        QTRY_VERIFY(action->isChecked());
        QTRY_COMPARE(m_dialogs.messages.size(), 1);
    }

    void aToggleDoesNotWaitForTheStore()
    {
        // Another copy of the program holds the settings: the window goes on, and the value is stored once
        // the other lets go. Time moves only when the test says so: a wait for the store in the window itself
        // would give up at once and say so, while the waiting write is held at its pauses.
        auto& clock = m_clock.emplace(test::ManualClock::Pauses::Hold);
        // The clock is put in place before the window opens, so that the waits of its writes
        // already run on it.
        openWindow(QStringLiteral(MIREVO_EXECUTABLE), environment());
        // Only the switch writes here: the check, whose timer runs on real time, is kept from starting.
        child<QTimer>("TimerChecker")->stop();
        // Stores a known value first, so that a write made too early would show as a change from 1
        // to 0.
        settings().write(QStringLiteral("ShowUpdate"), QStringLiteral("1"));
        auto* action = child<QAction>("UpdateNotifications1");
        QLockFile other(m_dir->filePath(QStringLiteral("m.ini.lock")));
        // A timeout of 0 takes the lock at once or fails. From here on this object plays the other
        // copy of the program.
        QVERIFY(other.tryLock(0));
        action->trigger();
        QVERIFY(!action->isChecked());
        // The write waits for the other to let go, without writing meanwhile.
        QTRY_VERIFY(clock.held() > 0);
        QCOMPARE(settings().read(QStringLiteral("ShowUpdate")), QStringLiteral("1"));
        other.unlock();
        // Time goes on while the test looks (and its reads hold the lock for a moment).
        const auto later = [&] {
            // QTRY_COMPARE calls this for each attempt, so every look moves the held clock on by
            // 50 and lets the waiting write try again.
            clock.advance(50);
            return settings().read(QStringLiteral("ShowUpdate"));
        };
        QTRY_COMPARE(later(), QStringLiteral("0"));
        QVERIFY(!action->isChecked());
        QVERIFY(m_dialogs.messages.isEmpty());
    }

    // The program quits while a switch waits to be stored and another copy holds the settings past the quit's
    // time: the write gives up with the quit, tells nobody, and leaves nothing beside the file, nor writes later.
    void aQuitWhileTheSwitchWaitsLeavesNothing()
    {
        openWindow(QStringLiteral(MIREVO_EXECUTABLE), environment());
        settings().write(QStringLiteral("ShowUpdate"), QStringLiteral("1"));
        // Kept behind a pointer so that the lock can be let go at a chosen moment, after the
        // window is gone.
        auto other = std::make_unique<QLockFile>(m_dir->filePath(QStringLiteral("m.ini.lock")));
        QVERIFY(other->tryLock(0));
        child<QAction>("UpdateNotifications1")->trigger();
        // Destroying the window stands for the quit, while the write still waits for the lock.
        m_form.reset();
        other.reset();
        // The lock has been released just before, so its file no longer counts. Hidden and system
        // files are listed too, so a leftover temporary file would be found.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList { "m.ini" });
        // Still the old value, although the lock is free by now: the abandoned write has not been
        // made up for.
        QCOMPARE(settings().read(QStringLiteral("ShowUpdate")), QStringLiteral("1"));
        QVERIFY(m_dialogs.messages.isEmpty());
    }
#else
    void aBuildWithoutTheCheckOffersNoSwitchAndAsksNothing()
    {
        openWindow(QStringLiteral(MIREVO_EXECUTABLE), environment());
        m_form->show();
        auto* action = child<QAction>("UpdateNotifications1");
        QVERIFY(!action->isVisible());
        const QList<QAction*> help = child<QMenu>("Help2")->actions();
        const qsizetype at = help.indexOf(action);
        // The item after the hidden switch is hidden as well, while the separator before it stays,
        // so the menu shows no gap where the switch would be.
        QVERIFY(!help[at + 1]->isVisible());
        QVERIFY(help[at - 1]->isSeparator() && help[at - 1]->isVisible());
        // The timer exists in this build too and has to come to its end without a request being
        // sent.
        QTRY_VERIFY_WITH_TIMEOUT(!child<QTimer>("TimerChecker")->isActive(), 5000);
        QCOMPARE(m_requests.load(), 0);
        QVERIFY(!m_form->findChild<QAction*>(QStringLiteral("DownloadUpdate")));
    }
#endif
};

MIREVO_APP_TEST_MAIN(TestUpdateNotice)
#include "tst_update_notice.moc"

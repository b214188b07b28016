/*
 * Drives the About window through simulated clicks, keys and timer steps, and checks what the user
 * would see. Each test gets a new main form from init, opens the box with open() and finds its
 * controls by object name with part(). Links, files and messages are not really opened: the tests
 * read them back from the records in `m_shell` and `m_dialogs`. The box deletes itself on closing,
 * so a null `m_box` is how a test knows that it has closed.
 */
#include "about/about_box.h"
#include "app/app_form.h"
#include "support/app_test_main.h"
#include "support/files.h"
#include "support/manual_clock.h"
#include "versioninfo/hosts.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace mirevo;
using about::TAboutBox;

class TestAboutBox : public test::AppTest {
    Q_OBJECT

public:
    using AppTest::AppTest;

private:
    QPointer<TAboutBox> m_box;
    // Must stay declared before `m_site`, which is initialised from it.
    const QString m_host = QString::fromUtf8(versioninfo::SiteHost);
    const online::Site m_site = online::makerSite(m_host);
    // The time of the whole run, as the Info menu's last closing outlives each window.
    test::ManualClock m_clock;

    // Opens the box as a window that deletes itself when closed, and waits until it is active,
    // since the focus checks depend on that. A failure ends the whole run through qFatal: QVERIFY
    // returns without a value and cannot be used in a function that returns a pointer.
    TAboutBox* open(const QString& exePath = QStringLiteral(MIREVO_EXECUTABLE))
    {
        m_box = new TAboutBox(m_dialogs, m_shell, exePath, m_site, m_form.get());
        m_box->setAttribute(Qt::WA_DeleteOnClose);
        m_box->show();
        m_box->activateWindow();
        if (!QTest::qWaitForWindowActive(m_box))
            qFatal("the About window did not become active");
        return m_box;
    }

    // Finds a control by type and object name in the open box, so open() must come first. A
    // missing name ends the run instead of handing a null pointer to the test.
    template <typename T> T* part(const char* name) const
    {
        T* found = m_box->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no %s", name);
        return found;
    }

    // Clicks Info; the menu, if it opens, is looked at and closed with Escape. Whether it opened.
    bool clickInfo()
    {
        bool opened = false;
        auto* menu = part<QMenu>("PopupMenu1");
        // aboutToShow comes before the menu is on screen, so Escape is queued with a zero timer
        // and sent when events are next processed.
        QMetaObject::Connection shown = connect(menu, &QMenu::aboutToShow, this, [&] {
            opened = true;
            QTimer::singleShot(0, menu, [menu] { QTest::keyClick(menu, Qt::Key_Escape); });
        });
        QTest::mouseClick(part<QPushButton>("BitBtn2"), Qt::LeftButton);
        // The handler refers to the local `opened` and must not outlive this call.
        disconnect(shown);
        return opened;
    }

private slots:
    void init() { openWindow(QStringLiteral(MIREVO_EXECUTABLE)); }

    // Runs after each test and data row, also after a failed one. Deleting `m_box` does nothing
    // when the box is already gone, because the QPointer is null by then.
    void cleanup()
    {
        delete m_box;
        m_form.reset();
    }

    void namesTheProgram()
    {
        open();
        QCOMPARE(m_box->windowTitle(), QStringLiteral("About Mirevo"));
        QCOMPARE(part<QLabel>("Label2")->text(), QStringLiteral("Mirevo 2.0"));
        QCOMPARE(part<QLabel>("Label5")->text(), m_host);
        QCOMPARE(part<QLabel>("Label5")->toolTip(), "http://" + m_host + "/");
        QCOMPARE(m_box->size(), QSize(446, 374));
        QCOMPARE(part<QWidget>("Panel1")->geometry(), QRect(48, 42, 350, 291));
        QCOMPARE(part<QWidget>("PanelEgg")->pos(), QPoint(61, 77));
        QVERIFY(!part<QWidget>("PanelEgg")->isVisible());
        QVERIFY(!part<QLabel>("Image1")->pixmap().isNull());
        QVERIFY(!part<QLabel>("Image2")->pixmap().isNull());
        // The texts are compared as one list, so order and number count too; a separator would
        // show up as an empty string.
        QStringList items;
        for (const QAction* a : part<QMenu>("PopupMenu1")->actions())
            items << a->text();
        QCOMPARE(items, QStringList({ "Acknowledgements...", "How to uninstall...", "License..." }));
        // Enter right after opening presses OK.
        QCOMPARE(QApplication::focusWidget(), part<QPushButton>("BitBtn1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // With WA_DeleteOnClose the deletion waits for the event loop, so the pointer is polled
        // and not checked at once.
        QTRY_VERIFY(!m_box);
    }

    void theInfoMenuClosesOnItsSecondClick()
    {
        open();
        QVERIFY(clickInfo());
        // The click that closes the open menu comes within 100 ms of its closing.
        m_clock.advance(60);
        QVERIFY(!clickInfo());
        // Only 70 ms have passed since the menu closed, yet this click must open it: the refused
        // click before it has used up the guard, so two clicks in a row are never lost.
        m_clock.advance(10);
        QVERIFY(clickInfo());
        // Closed some other way, a later click opens it.
        m_clock.advance(150);
        QVERIFY(clickInfo());
        // The clock may wrap around.
        m_clock.advance(0xFFFFFFF0u - quint32(m_clock.now()));
        QVERIFY(clickInfo());
        // From 0xFFFFFFF0 the 32 bit time wraps to 0x10. That is 32 ms after the closing, so the
        // click is refused; a plain comparison of the two times would get this wrong.
        m_clock.advance(0x20);
        QVERIFY(!clickInfo());
    }

    void escapeOnEitherButtonCloses_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("OK") << "BitBtn1";
        QTest::newRow("Info") << "BitBtn2";
    }

    void escapeOnEitherButtonCloses()
    {
        QFETCH(QString, button);
        open();
        auto* target = part<QPushButton>(qPrintable(button));
        target->setFocus();
        // The key goes to the button itself, not to the window, which shows that neither button
        // keeps Escape for itself.
        QTest::keyClick(target, Qt::Key_Escape);
        QTRY_VERIFY(!m_box);
    }

    // From the keyboard: Enter on Info opens its menu and leaves the window open; Tab then reaches the link,
    // which opens on Enter or Space.
    void theKeyboardReachesTheMenuAndTheLink()
    {
        open();
        m_box->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_box));
        auto* info = part<QPushButton>("BitBtn2");
        // The focus starts on OK, so one Tab leads to Info.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), info);
        bool opened = false;
        auto* menu = part<QMenu>("PopupMenu1");
        connect(menu, &QMenu::aboutToShow, this, [&] {
            opened = true;
            QTimer::singleShot(0, menu, [menu] { QTest::keyClick(menu, Qt::Key_Escape); });
        });
        QTest::keyClick(info, Qt::Key_Return);
        QVERIFY(opened);
        // Had Enter also reached the default button, the box would have closed.
        QVERIFY(m_box);
        // The offscreen platform gives the window back its activation only when asked.
        m_box->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_box));
        QTRY_COMPARE(QApplication::focusWidget(), info);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), part<QLabel>("Label5"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // Two equal entries are expected, one for Return and one for Space; a key that opened the
        // link twice would make the list longer.
        QCOMPARE(m_shell.calls,
            (QList<QPair<QString, QString>> {
                { "openUrl", "http://" + m_host + "/" }, { "openUrl", "http://" + m_host + "/" } }));
        QVERIFY(m_box);
    }

    void linksOpenTheMakersPages()
    {
        open();
        auto* link = part<QLabel>("Label5");
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
        part<QAction>("Credits1")->trigger();
        part<QAction>("Howtouninstall1")->trigger();
        // The list fixes the order of the calls and each scheme: the credits page is opened by
        // https, the other two by http.
        QCOMPARE(m_shell.calls,
            (QList<QPair<QString, QString>> { { "openUrl", "http://" + m_host + "/" },
                { "openUrl", "https://" + m_host + "/blog/credits-and-acknowledgements/" },
                { "openUrl", "http://" + m_host + "/blog/how-to-uninstall-zelmora-software/" } }));
        QVERIFY(m_box);
    }

    void theLicence_data()
    {
        QTest::addColumn<QString>("licence"); // relative to the folder that holds bin/
        QTest::newRow("beside the program") << "bin/license.txt";
        QTest::newRow("installed") << "share/mirevo/license.txt";
        QTest::newRow("missing") << "";
    }

    // Builds a small installation in a temporary folder and asks for the licence from there. The
    // row gives the place of the file, either beside the program or in share/mirevo next to bin;
    // an empty row creates none, and then one error message and no shell call are expected.
    void theLicence()
    {
        QFETCH(QString, licence);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("bin")));
        if (!licence.isEmpty()) {
            QVERIFY(QDir(dir.path()).mkpath(QFileInfo(licence).path()));
            QVERIFY(test::writeFile(dir.filePath(licence), "terms"));
        }
        // The program file itself is never created; the box only gets its path.
        open(dir.filePath(QStringLiteral("bin/mirevo")));
        part<QAction>("LicensePrivacyPolicy1")->trigger();
        if (licence.isEmpty()) {
            QVERIFY(m_shell.calls.isEmpty());
            QCOMPARE(m_dialogs.messages.size(), 1);
            QCOMPARE(m_dialogs.messages[0].caption, QStringLiteral("License"));
            QCOMPARE(m_dialogs.messages[0].text, QStringLiteral("File not found!"));
            QCOMPARE(m_dialogs.messages[0].icon, platform::MessageIcon::Error);
        } else {
            QCOMPARE(m_shell.calls, (QList<QPair<QString, QString>> { { "openInTextEditor", dir.filePath(licence) } }));
            QVERIFY(m_dialogs.messages.isEmpty());
        }
    }

    // Checks the slide that a double click on the icon starts, and that a double click on the
    // uncovered picture puts the panel back once the slide is over.
    void theHiddenPicture()
    {
        open();
        auto* panel = part<QWidget>("Panel1");
        auto* timer = part<QTimer>("TimerEgg");
        QTest::mouseDClick(part<QLabel>("Image1"), Qt::LeftButton);
        QVERIFY(timer->isActive());
        QVERIFY(part<QWidget>("PanelEgg")->isVisible());
        // Double-clicks during the slide change nothing.
        QTest::mouseDClick(part<QLabel>("ImageEgg"), Qt::LeftButton);
        QTest::mouseDClick(part<QLabel>("Image1"), Qt::LeftButton);
        QVERIFY(part<QWidget>("PanelEgg")->isVisible());
        // The timer may already have moved the panel while the clicks were handled, so the slide
        // is set back to its start before the steps are counted.
        timer->stop();
        panel->move(48, panel->y());
        int steps = 0;
        timer->start();
        // Calling the step directly makes the count independent of real time. The slide ends by
        // stopping its own timer; the limit of 1000 keeps the test from hanging if it does not.
        while (timer->isActive() && steps < 1000) {
            m_box->TimerEggTimer();
            ++steps;
        }
        // 80 steps from 48 to 448 are 5 pixels each. The window is 446 wide, so 443 would still
        // leave a strip of the panel in view and 448 is the first position beyond the edge.
        QCOMPARE(steps, 80);
        QCOMPARE(panel->x(), 448);
        QTest::mouseDClick(part<QLabel>("ImageEgg"), Qt::LeftButton);
        QCOMPARE(panel->x(), 48);
        QVERIFY(!part<QWidget>("PanelEgg")->isVisible());
    }

    void theRainFallsOnlyWhileTheWindowIsSeen()
    {
        open();
        auto* timer = part<QTimer>("tmTimer");
        QCOMPARE(timer->interval(), 50);
        QVERIFY(timer->isActive());
        // These frames come from the real timer, about 150 ms for three, hence the polling.
        QTRY_VERIFY(m_box->rain().frameCount >= 3);
        QCOMPARE(m_box->rain().matrixWidth, 56);
        QCOMPARE(m_box->rain().matrixHeight, 33);
        // Green letters on the black ground beside the panel.
        const QImage shot = m_box->grab(QRect(0, 0, 40, 374)).toImage();
        bool green = false;
        for (int y = 0; y < shot.height() && !green; ++y) {
            // Black fails the threshold of 40, and white or grey fails the comparison with red.
            // The strip is 40 pixels wide and ends before the panel, which begins at 48.
            for (int x = 0; x < shot.width() && !green; ++x)
                green = qGreen(shot.pixel(x, y)) > 40 && qGreen(shot.pixel(x, y)) > qRed(shot.pixel(x, y));
        }
        QVERIFY(green);
        m_box->hide();
        QVERIFY(!timer->isActive());
        m_box->show();
        QVERIFY(timer->isActive());
        m_box->setWindowState(Qt::WindowMinimized);
        // Hiding and showing must act on the timer at once, while minimising may need events to be
        // processed first.
        QTRY_VERIFY(!timer->isActive());
    }

    // `moves` tells whether a press on the handle starts a drag; the last three rows must leave
    // the window in place.
    void dragging_data()
    {
        QTest::addColumn<QString>("handle");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("moves");
        QTest::newRow("the logo") << "Image2" << Qt::LeftButton << true;
        QTest::newRow("the icon") << "Image1" << Qt::LeftButton << true;
        QTest::newRow("the product text, middle button") << "Label2" << Qt::MiddleButton << true;
        QTest::newRow("the panel") << "Panel1" << Qt::LeftButton << true;
        QTest::newRow("the right button") << "Image2" << Qt::RightButton << false;
        QTest::newRow("the link") << "Label5" << Qt::LeftButton << false;
        QTest::newRow("a button") << "BitBtn1" << Qt::LeftButton << false;
    }

    void dragging()
    {
        QFETCH(QString, handle);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, moves);
        open();
        auto* widget = part<QWidget>(qPrintable(handle));
        const QPoint start = m_box->pos();
        const QPoint at(3, 3);
        QTest::mousePress(widget, button, {}, at);
        QCOMPARE(m_box->dragging, moves);
        // Built by hand so that it carries the held button and a screen position 30 right and 20
        // up from the press, the values by which the window has to move.
        QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(30, -20)),
            widget->mapToGlobal(QPointF(at + QPoint(30, -20))), Qt::NoButton, button, {});
        QApplication::sendEvent(widget, &move);
        // The move to (33, -17) has left the widget, so in the OK row this release does not count
        // as a click, and the box is still there for the checks below.
        QTest::mouseRelease(widget, button, {}, at);
        QVERIFY(!m_box->dragging);
        QCOMPARE(m_box->pos(), moves ? start + QPoint(30, -20) : start);
    }

    // Opens the box twice from the main form's tool button, as a user would, and checks that the
    // second one starts its rain from frame 0 and that both are deleted.
    void eachOpeningIsAFreshWindow()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QList<QPointer<TAboutBox>> seen;
        QList<int> framesAtOpening;
        for (int opening = 0; opening < 2; ++opening) {
            // Queued before the click, because click() does not return until the modal box is
            // closed; the handler runs inside the box's own event loop.
            QTimer::singleShot(0, this, [&] {
                auto* box = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
                // Without a box a null is stored but no frame count, so the comparison of the
                // counts fails below.
                seen << box;
                if (!box)
                    return;
                framesAtOpening << box->rain().frameCount;
                // Let it rain a little, then close with OK.
                QTRY_VERIFY(box->rain().frameCount >= 2);
                box->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
            });
            child<QToolButton>("ToolButton6")->click();
        }
        QCOMPARE(seen.size(), 2);
        QCOMPARE(framesAtOpening, QList<int>({ 0, 0 }));
        QTRY_VERIFY(!seen[0] && !seen[1]);
    }
};

MIREVO_APP_TEST_MAIN(TestAboutBox)
#include "tst_about_box.moc"

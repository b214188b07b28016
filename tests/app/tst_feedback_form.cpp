/*
 * Drives the feedback window against an HTTPS server on the loopback interface and checks what the
 * window shows, what it sends and how it ends. The server's handler decodes each posted form into
 * a list under a mutex, then answers with the reply the test has set, holds the answer back, or
 * drips it byte by byte. init() opens a new main window and resets that shared state; open()
 * creates the feedback window, and send() presses its button and waits for the outcome. Message
 * boxes and beeps are recorded in m_dialogs, where the tests read them.
 */
#include "app/app_form.h"
#include "app/feedback_form.h"
#include "support/app_test_main.h"
#include "support/loopback_server.h"
#include "support/manual_clock.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <thread>

using namespace mirevo;
using app::ChoicePanel;
using app::TFeedbackForm;
using test::LoopbackServer;
using test::TestCertificate;
using Fields = QList<QPair<QString, QString>>;

// QtTest runs the private slots as tests. A slot whose name ends in _data fills the table for the
// test of the same name, and init() and cleanup() run around each row of it.
class TestFeedbackForm : public test::AppTest {
    Q_OBJECT

public:
    using AppTest::AppTest;

private:
    TestCertificate m_certificate;
    // Created once in initTestCase() and shared by the tests; hold() in init() and release() in
    // cleanup() bracket each of them.
    std::unique_ptr<LoopbackServer> m_server;
    // Guards m_requests and m_reply, which the server's handler threads touch while the test's
    // thread runs.
    std::mutex m_mutex;
    // One entry for each POST. The fields are a list of pairs and not a map, so their order and
    // any repeated field count when a test compares them.
    QList<Fields> m_requests;
    QString m_reply = QStringLiteral("OK");
    // Atomic because the handler reads it outside the mutex. While it is set, the answer waits for
    // release(), or for 20 s at most.
    std::atomic<bool> m_silent = false;
    // Looked at before m_silent in the handler, so it wins if both are set.
    std::atomic<bool> m_drip = false;
    // Ends a dripping answer: the content provider calls done() once this is true. Without it a
    // handler could go on sending for as long as the client stays connected.
    std::atomic<bool> m_released = false;
    // Becomes null when the window deletes itself on closing, which is how the tests tell a closed
    // window from an open one.
    QPointer<TFeedbackForm> m_window;

    // Valid only after initTestCase() has created the server. The certificate's CA file goes along
    // with the address so that the client can check the server it reaches.
    online::Site site() const { return online::Site { m_server->url("https", ""), m_certificate.caFile() }; }

    // Gives back a copy made under the lock, so a test can compare it while a handler may still be
    // adding to the list.
    QList<Fields> requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    // The window as the program opens it, shown without waiting on it.
    TFeedbackForm* open(online::Site where)
    {
        m_window = new TFeedbackForm(m_dialogs, std::move(where), m_form.get());
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        m_window->show();
        m_window->activateWindow();
        // Focus checks and shortcuts need an active window. qFatal() stands here because QVERIFY
        // returns without a value and cannot be used in a function that has to return one.
        if (!QTest::qWaitForWindowActive(m_window))
            qFatal("the feedback window did not become active");
        return m_window;
    }

    // Finds a control of the open window by its object name and ends the whole run if there is
    // none, so callers use the result unchecked. m_window must not be null.
    template <typename T> T* part(const char* name) const
    {
        T* found = m_window->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no %s", name);
        return found;
    }

    // Send pressed; back once the window has the answer (or never asked: the checks come first).
    void send()
    {
        // The button is disabled while a send is under way. When the window's own checks refuse
        // the input it stays enabled, and the wait below ends at once. The window is tested for
        // null first because a successful send closes it, and part() would then search a window
        // that is gone.
        QTest::mouseClick(part<QPushButton>("BitBtn1"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return !m_window || part<QPushButton>("BitBtn1")->isEnabled(); }, 60000));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_certificate.isValid());
        m_server = std::make_unique<LoopbackServer>(m_certificate, [this](httplib::Server& server) {
            server.Post("/php/feedback.php", [this](const httplib::Request& request, httplib::Response& response) {
                QString reply;
                {
                    // The lock covers only the recording and the copy of the reply. Held during
                    // the waits below, it would block requests() on the test's thread until the
                    // answer was over.
                    std::lock_guard lock(m_mutex);
                    m_requests.append(test::decodeForm(request.body));
                    reply = m_reply;
                }
                if (m_drip) {
                    // A byte every 100 ms: never silent for long, never done.
                    response.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
                        // httplib calls this provider again and again as long as it returns true
                        // and done() has not been called, so each round adds one byte after a
                        // pause.
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                        sink.write("x", 1);
                        if (m_released)
                            sink.done();
                        return true;
                    });
                    return;
                }
                // Waits far longer than the client does: replies() expects the window to give up
                // in less than 6 s.
                if (m_silent)
                    m_server->waitForRelease(std::chrono::seconds(20));
                response.set_content(reply.toStdString(), "text/plain");
            });
        });
    }

    // Runs before each row of each test, so nothing that one row has set or received reaches the
    // next.
    void init()
    {
        openWindow(QStringLiteral(MIREVO_EXECUTABLE));
        std::lock_guard lock(m_mutex);
        m_requests.clear();
        m_reply = QStringLiteral("OK");
        m_silent = false;
        m_drip = false;
        m_released = false;
        // Makes waitForRelease() wait again after the release() of the previous cleanup().
        m_server->hold();
    }

    // The handlers are let go first, so that none is still stalled or dripping when the windows
    // go. Deleting m_window does nothing if the window has already closed and deleted itself.
    void cleanup()
    {
        m_released = true;
        m_server->release();
        delete m_window;
        m_form.reset();
    }

    void layout()
    {
        open(site());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Mirevo feedback"));
        QCOMPARE(m_window->size(), QSize(525, 326));
        // Equal smallest and largest sizes mean that the user cannot resize the window.
        QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
        QVERIFY(!m_window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!m_window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(part<QLabel>("Label1")->text(), QStringLiteral("We would really appreciate your feedback."));
        QCOMPARE(part<QLabel>("Label2")->text(), QStringLiteral("What did you like or dislike?"));
        QCOMPARE(part<QLabel>("Label3")->text(), QStringLiteral("Include my e-mail:"));
        QCOMPARE(part<QPushButton>("BitBtn1")->text(), QStringLiteral("Send"));
        QCOMPARE(part<QPushButton>("BitBtn1")->size(), QSize(172, 33));
        QCOMPARE(part<ChoicePanel>("Panel5")->width(), 256);
        QCOMPARE(part<ChoicePanel>("Panel4")->height(), 46);
        QCOMPARE(QApplication::focusWidget(), part<QPlainTextEdit>("Memo1"));
        // The distance below is the horizontal plus the vertical one: 3 pixels right and 3 pixels
        // down make 6 and still pass, 4 and 3 do not.
        const QRect screen = m_window->screen()->availableGeometry();
        // Within the frame's width of the middle.
        QVERIFY((m_window->geometry().center() - screen.center()).manhattanLength() <= 6);
    }

    void theFieldsArriveInOrder_data()
    {
        QTest::addColumn<QString>("choice"); // "like", "dislike" or ""
        QTest::addColumn<QString>("typedMessage");
        QTest::addColumn<QString>("typedEmail");
        QTest::addColumn<Fields>("fields");
        // These three fields lead each expected list; the message follows, and the address comes
        // last.
        const Fields identity { { "cmd", "feedback" }, { "appname", "ZELMORA - Mirevo" }, { "version", "2.0" } };
        QTest::newRow("liked, with an address")
            << "like"
            << "Great"
            << "ann@example.com"
            << identity + Fields { { "feedback", "I like it!\rGreat" }, { "email", "ann@example.com" } };
        // The outer blanks are trimmed, the line break inside becomes \r\n, and the sentence for
        // the choice goes in front with a single \r. With no address typed there is no "email"
        // field at all, so four fields arrive and not five.
        QTest::newRow("disliked, lines joined, no address")
            << "dislike"
            << "  Too slow\non big folders  "
            << "" << identity + Fields { { "feedback", "I dislike it!\rToo slow\r\non big folders" } };
        // An address of three blanks counts as none: it neither sends an empty field nor brings up
        // the message about an invalid address.
        QTest::newRow("no choice, blank address") << ""
                                                  << "Hello"
                                                  << "   " << identity + Fields { { "feedback", "Hello" } };
        QTest::newRow("address trimmed") << ""
                                         << "Hello"
                                         << "  ann@example.com  "
                                         << identity
                + Fields { { "feedback", "Hello" }, { "email", "ann@example.com" } };
    }

    void theFieldsArriveInOrder()
    {
        QFETCH(QString, choice);
        QFETCH(QString, typedMessage);
        QFETCH(QString, typedEmail);
        QFETCH(Fields, fields);
        open(site());
        // An empty choice leaves both panels unclicked, and the message then goes out without a
        // sentence in front.
        if (!choice.isEmpty())
            QTest::mouseClick(part<ChoicePanel>(choice == u"like" ? "Panel4" : "Panel5"), Qt::LeftButton);
        part<QPlainTextEdit>("Memo1")->setPlainText(typedMessage);
        QTest::keyClicks(part<QLineEdit>("Edit1"), typedEmail);
        send();
        // Comparing the whole list of requests also proves that one press of Send posts once.
        QCOMPARE(requests(), QList<Fields> { fields });
        QCOMPARE(m_dialogs.messages.size(), 1);
        QCOMPARE(m_dialogs.messages[0].caption, QStringLiteral("Success"));
        QCOMPARE(m_dialogs.messages[0].text, QStringLiteral("Your feedback is received.\r\rThank you!"));
        QCOMPARE(m_dialogs.messages[0].icon, platform::MessageIcon::Information);
        // A window that deletes itself on closing does so from the event loop, so the pointer is
        // polled and not read once.
        QTRY_VERIFY(!m_window); // closed, and with it gone
    }

    // Only "OK" in capitals, alone or with a line break after it, counts as received. In the last
    // two rows the reply is "OK" as well, but it does not reach the window in time or at all.
    void replies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("where"); // "site", "refused" or "silent"
        QTest::addColumn<bool>("received");
        QTest::newRow("OK") << "OK"
                            << "site" << true;
        QTest::newRow("OK and a line break") << "OK\r\n"
                                             << "site" << true;
        QTest::newRow("ok") << "ok"
                            << "site" << false;
        QTest::newRow("OK and a second line") << "OK\nSpam"
                                              << "site" << false;
        QTest::newRow("refused connection") << "OK"
                                            << "refused" << false;
        QTest::newRow("silent server") << "OK"
                                       << "silent" << false;
    }

    void replies()
    {
        QFETCH(QString, reply);
        QFETCH(QString, where);
        QFETCH(bool, received);
        {
            // The braces give the mutex back before the window sends; the handler needs it to
            // record the request.
            std::lock_guard lock(m_mutex);
            m_reply = reply;
        }
        // Set before the window opens, so the handler sees it with the first request.
        m_silent = where == u"silent";
        online::Site target = site();
        // Nothing is expected to listen on this port, so the connection fails and no request
        // reaches m_server.
        if (where == u"refused")
            target.address = QStringLiteral("https://127.0.0.1:1");
        open(target);
        QTest::mouseClick(part<ChoicePanel>("Panel4"), Qt::LeftButton);
        QTest::keyClicks(part<QPlainTextEdit>("Memo1"), QStringLiteral("Nice"));
        QTest::keyClicks(part<QLineEdit>("Edit1"), QStringLiteral("ann@example.com"));
        // The window keeps painting while it waits, and takes no input.
        int paintedWhileSending = 0;
        // Starts as true so that the last check fails if the watcher never saw the window sending.
        bool inputTaken = true;
        QTimer watcher;
        // The timer can fire only if the window's thread goes on handling events, so the ticks
        // counted while Send is disabled show that sending does not block it. The window is tested
        // for null first because a successful send destroys it while the timer still runs.
        connect(&watcher, &QTimer::timeout, this, [&] {
            if (m_window && !part<QPushButton>("BitBtn1")->isEnabled()) {
                inputTaken = part<QPlainTextEdit>("Memo1")->isEnabled();
                ++paintedWhileSending;
            }
        });
        // A wait of about 3 s gives some 30 ticks, so the demand for more than 10 leaves room for
        // a slow machine.
        watcher.start(100);
        QElapsedTimer elapsed;
        elapsed.start();
        send();
        const qint64 took = elapsed.elapsed();
        QCOMPARE(m_dialogs.messages.size(), 1);
        if (received) {
            QCOMPARE(m_dialogs.messages[0].caption, QStringLiteral("Success"));
            QTRY_VERIFY(!m_window);
            return;
        }
        QCOMPARE(m_dialogs.messages[0].caption, QStringLiteral("Failure"));
        QCOMPARE(m_dialogs.messages[0].text,
            QStringLiteral("Something went wrong. Your feedback could not be delivered.\r\rPlease try again later."));
        QCOMPARE(m_dialogs.messages[0].icon, platform::MessageIcon::Error);
        // After a failure the window stays open with the text, the address and the choice as they
        // were, so that the user can send again.
        QVERIFY(m_window && m_window->isVisible());
        QCOMPARE(part<QPlainTextEdit>("Memo1")->toPlainText(), QStringLiteral("Nice"));
        QCOMPARE(part<QLineEdit>("Edit1")->text(), QStringLiteral("ann@example.com"));
        QVERIFY(part<ChoicePanel>("Panel4")->isChosen());
        QVERIFY(part<QPushButton>("BitBtn1")->isEnabled());
        if (where == u"silent") {
            // The window has to give up on a server that says nothing after about 3 s: the lower
            // bound allows for timer slack, the upper one for a busy machine.
            QVERIFY2(took >= 2900 && took < 6000, qPrintable(QString::number(took)));
            QVERIFY(paintedWhileSending > 10);
            QVERIFY(!inputTaken);
        }
        // Nothing was sent in plain text after the failure.
        QCOMPARE(requests().size(), where == u"refused" ? 0 : 1);
    }

    void aDrippingSendIsCancelled_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("the close box") << "close";
    }

    void aDrippingSendIsCancelled()
    {
        QFETCH(QString, how);
        // Set before Send is pressed, since the handler looks at it when the request arrives.
        m_drip = true;
        // No time passes for the send: neither its silence nor its deadline can end it, only the cancel.
        test::ManualClock clock;
        open(site());
        QTest::mouseClick(part<ChoicePanel>("Panel5"), Qt::LeftButton);
        QTest::keyClicks(part<QPlainTextEdit>("Memo1"), QStringLiteral("Slow"));
        // Pressed directly and not through send(), which would wait for the end of the very
        // sending that has to be cancelled halfway.
        QTest::mouseClick(part<QPushButton>("BitBtn1"), Qt::LeftButton);
        // The server has the request and drips its answer.
        QTRY_COMPARE(requests().size(), 1);
        QVERIFY(!part<QPushButton>("BitBtn1")->isEnabled()); // still sending
        // While a send is under way, Escape and the close box stop only the send; the window
        // stays. With nothing being sent, Escape closes it, as escapeClosesWithoutSending()
        // checks.
        if (how == u"escape")
            QTest::keyClick(m_window, Qt::Key_Escape);
        else
            m_window->close();
        QVERIFY(QTest::qWaitFor([this] { return part<QPushButton>("BitBtn1")->isEnabled(); }, 10000));
        // Cancelling is the user's own doing and is not reported as a failure.
        QVERIFY(m_dialogs.messages.isEmpty());
        QVERIFY(m_window && m_window->isVisible());
        QCOMPARE(part<QPlainTextEdit>("Memo1")->toPlainText(), QStringLiteral("Slow"));
        QVERIFY(part<ChoicePanel>("Panel5")->isChosen());
        QVERIFY(part<QPushButton>("BitBtn1")->isEnabled());
        QCOMPARE(requests().size(), 1);
    }

    void aBlankMessageIsNotSent()
    {
        open(site());
        QTest::mouseClick(part<ChoicePanel>("Panel5"), Qt::LeftButton);
        part<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("  \n\t\n "));
        // Puts the focus elsewhere first, so that the check below shows the window taking it back
        // to the message.
        part<QLineEdit>("Edit1")->setFocus();
        send();
        QCOMPARE(m_dialogs.beeps, 1);
        QVERIFY(m_dialogs.messages.isEmpty());
        QCOMPARE(QApplication::focusWidget(), part<QPlainTextEdit>("Memo1"));
        QVERIFY(requests().isEmpty());
    }

    void aMalformedAddressIsNotSent()
    {
        open(site());
        QTest::keyClicks(part<QPlainTextEdit>("Memo1"), QStringLiteral("Hi"));
        QTest::keyClicks(part<QLineEdit>("Edit1"), QStringLiteral("ann@localhost"));
        part<QPushButton>("BitBtn1")->setFocus();
        send();
        QCOMPARE(m_dialogs.messages.size(), 1);
        QCOMPARE(m_dialogs.messages[0].caption, QStringLiteral("Failure"));
        QCOMPARE(m_dialogs.messages[0].text, QStringLiteral("Invalid e-mail address!"));
        QCOMPARE(QApplication::focusWidget(), part<QLineEdit>("Edit1"));
        QVERIFY(requests().isEmpty());
    }

    void choices_data()
    {
        QTest::addColumn<QString>("clicks"); // L/D: left click on like/dislike; l/d: right click; I/J: on a picture
        QTest::addColumn<bool>("like");
        QTest::addColumn<bool>("dislike");
        QTest::newRow("none") << "" << false << false;
        QTest::newRow("like") << "L" << true << false;
        QTest::newRow("like by its picture") << "I" << true << false;
        QTest::newRow("like twice") << "LL" << false << false;
        QTest::newRow("like, then dislike") << "LD" << false << true;
        QTest::newRow("dislike by its picture, then like") << "JL" << true << false;
        // The first click chooses like, the second moves the choice to dislike, and the third
        // takes it back, which leaves neither chosen.
        QTest::newRow("dislike twice after like") << "LDD" << false << false;
        QTest::newRow("right clicks change nothing") << "Ldl" << true << false;
    }

    void choices()
    {
        QFETCH(QString, clicks);
        QFETCH(bool, like);
        QFETCH(bool, dislike);
        open(site());
        auto* likePanel = part<ChoicePanel>("Panel4");
        auto* dislikePanel = part<ChoicePanel>("Panel5");
        for (const QChar c : clicks) {
            const char* name = c.toUpper() == u'L' ? "Panel4"
                : c.toUpper() == u'D'              ? "Panel5"
                : c == u'I'                        ? "Image1"
                                                   : "Image2";
            auto* target = part<QWidget>(name);
            QTest::mouseClick(target, c.isLower() ? Qt::RightButton : Qt::LeftButton, {}, QPoint(4, 4));
        }
        QCOMPARE(likePanel->isChosen(), like);
        QCOMPARE(dislikePanel->isChosen(), dislike);
        // The expected colors come from the running palette and not from fixed values, so the
        // check holds under any color scheme.
        const QPalette& system = QApplication::palette();
        for (auto [panel, chosen] : { std::pair { likePanel, like }, std::pair { dislikePanel, dislike } }) {
            QCOMPARE(panel->palette().color(panel->backgroundRole()),
                system.color(chosen ? QPalette::Highlight : QPalette::Button));
            QCOMPARE(panel->frameShadow(), chosen ? QFrame::Sunken : QFrame::Raised);
        }
    }

    // The two choices are one Tab stop (the chosen one, else the first); the arrow keys move between them, Space
    // and Enter choose as a click does.
    void theChoicesFromTheKeyboard()
    {
        open(site());
        auto* like = part<ChoicePanel>("Panel4");
        auto* dislike = part<ChoicePanel>("Panel5");
        // Asked anew at each use, because each key may have moved the focus.
        const auto focus = [] { return QApplication::focusWidget(); };
        QCOMPARE(focus(), part<QWidget>("Memo1"));
        QTest::keyClick(focus(), Qt::Key_Backtab);
        QCOMPARE(focus(), like);
        // A second step back leaves the pair and does not go on to the other choice, and Tab comes
        // back to the same one.
        QTest::keyClick(focus(), Qt::Key_Backtab);
        QVERIFY(focus() != dislike);
        QTest::keyClick(focus(), Qt::Key_Tab);
        QCOMPARE(focus(), like);

        QTest::keyClick(focus(), Qt::Key_Right);
        QCOMPARE(focus(), dislike);
        QTest::keyClick(focus(), Qt::Key_Space);
        QVERIFY(dislike->isChosen() && !like->isChosen());
        QTest::keyClick(focus(), Qt::Key_Tab);
        QCOMPARE(focus(), part<QWidget>("Memo1"));
        // With dislike chosen, the way back from the message now leads there and no longer to the
        // first of the two.
        QTest::keyClick(focus(), Qt::Key_Backtab);
        QCOMPARE(focus(), dislike);
        QTest::keyClick(focus(), Qt::Key_Left);
        QCOMPARE(focus(), like);
        QTest::keyClick(focus(), Qt::Key_Return);
        QVERIFY(like->isChosen() && !dislike->isChosen());
        // Enter on the panel that is already chosen takes the choice back, as a second click does.
        QTest::keyClick(focus(), Qt::Key_Enter);
        QVERIFY(!like->isChosen() && !dislike->isChosen());
    }

    void escapeClosesWithoutSending_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("message") << "Memo1";
        QTest::newRow("e-mail address") << "Edit1";
        QTest::newRow("Send button") << "BitBtn1";
    }

    void escapeClosesWithoutSending()
    {
        QFETCH(QString, where);
        open(site());
        QTest::keyClicks(part<QPlainTextEdit>("Memo1"), QStringLiteral("Hi"));
        auto* target = part<QWidget>(qPrintable(where));
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
        QTRY_VERIFY(!m_window);
        QVERIFY(requests().isEmpty());
        QVERIFY(m_dialogs.messages.isEmpty());
    }

    void theMessageKeepsToItsLimit()
    {
        open(site());
        auto* memo = part<QPlainTextEdit>("Memo1");
        // The clipboard holds three characters more than fit. The paste is cut at the limit and
        // not refused: after the a's there is room for b and c only, so the text ends in "aabc".
        QGuiApplication::clipboard()->setText(QString(TFeedbackForm::MaxMessageLength - 2, u'a') + "bcdef");
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(memo->toPlainText().size(), TFeedbackForm::MaxMessageLength);
        QVERIFY(memo->toPlainText().endsWith(QStringLiteral("aabc")));
        QTest::keyClicks(memo, QStringLiteral("xyz"));
        QCOMPARE(memo->toPlainText().size(), TFeedbackForm::MaxMessageLength);
        // Room made by deleting can be typed into again.
        QTest::keyClick(memo, Qt::Key_Backspace);
        // Backspace has removed the c, so the z takes its place after the b.
        QTest::keyClicks(memo, QStringLiteral("z"));
        QVERIFY(memo->toPlainText().endsWith(QStringLiteral("abz")));
        // A character of two code units at the limit goes whole.
        memo->setPlainText(QString(TFeedbackForm::MaxMessageLength - 1, u'a'));
        // setPlainText() leaves the cursor at the start. One place is free, but the pasted
        // character needs two, so nothing of it may go in: half of it would be broken text.
        memo->moveCursor(QTextCursor::End);
        QGuiApplication::clipboard()->setText(QStringLiteral("\U0001F600"));
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(memo->toPlainText(), QString(TFeedbackForm::MaxMessageLength - 1, u'a'));
        auto* email = part<QLineEdit>("Edit1");
        QTest::keyClicks(email, QString(150, u'e'));
        QCOMPARE(email->text().size(), TFeedbackForm::MaxEmailLength);
    }

    void theToolBarButtonOpensItModally()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QPointer<TFeedbackForm> seen;
        bool modal = false;
        // Queued before the click because click() does not return until the modal window has
        // closed. The timer fires in that window's own event loop, notes what is open and closes
        // it with Escape.
        QTimer::singleShot(0, this, [&] {
            seen = qobject_cast<TFeedbackForm*>(QApplication::activeModalWidget());
            modal = seen && seen->isModal();
            if (seen)
                QTest::keyClick(seen->findChild<QWidget*>(QStringLiteral("Memo1")), Qt::Key_Escape);
        });
        child<QToolButton>("ToolButton5")->click();
        QVERIFY(modal);
        QTRY_VERIFY(!seen); // every opening is a new window, destroyed on close
    }
};

MIREVO_APP_TEST_MAIN(TestFeedbackForm)
#include "tst_feedback_form.moc"

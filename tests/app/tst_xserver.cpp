// The main window on a real X server: its caption as the window system shows it, files dragged with the
// server's pointer from another window onto it, and a Create cancelled with the pointer.

#include "app/app_form.h"
#include "imagelist/image_rows_model.h"
#include "support/app_test_main.h"
#include "support/drag_source_window.h"
#include "support/files.h"
#include "support/image_fixtures.h"
#include "support/pointer_drag.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCursor>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <unistd.h>

using namespace mirevo;
using imagelist::ImageRow;

class TestXServer : public test::AppTest {
    Q_OBJECT

public:
    using AppTest::AppTest;

private:
    QTemporaryDir m_dir;

    QString png(const QString& relativePath, QSize size)
    {
        const QString path = m_dir.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!test::writeFile(path, test::qtImage(size, "png")))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Runs one xdotool command with the X server's pointer while the caller's event loop turns.
    static void startXdotool(QProcess& xdotool, const QStringList& arguments)
    {
        xdotool.start(QStringLiteral("xdotool"), arguments);
    }

    static QPoint centreOf(const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }

    static QStringList moveTo(QPoint at) { return { "mousemove", QString::number(at.x()), QString::number(at.y()) }; }

    // The widget has been told that the pointer is over it: its enter event has been handled.
    static bool pointerSeenOver(const QWidget* widget)
    {
        return widget->underMouse() && QCursor::pos() == centreOf(widget);
    }

    QPoint listCenter() const
    {
        const QWidget* viewport
            = child<QWidget>("ListView1")->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
        return viewport->mapToGlobal(viewport->rect().center());
    }

private slots:
    void init()
    {
        openWindow(QStringLiteral(MIREVO_EXECUTABLE));
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    void cleanup() { m_form.reset(); }

    void withoutAnIdentityTheCaptionIsEmpty()
    {
        openWindow(QStringLiteral("/nonexistent"));
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), { "-id", QString::number(m_form->winId()), "WM_NAME", "_NET_WM_NAME" });
        QVERIFY(xprop.waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(xprop.readAllStandardOutput()),
            QStringLiteral("WM_NAME(STRING) = \n_NET_WM_NAME(UTF8_STRING) = \n"));
    }

    void aProposedMoveIsTakenAsACopy()
    {
        const QString image = png(QStringLiteral("moved/a.png"), { 3, 2 });
        test::DragSourceWindow source({ QUrl::fromLocalFile(image) }, Qt::MoveAction);
        source.show();
        QVERIFY(QTest::qWaitForWindowExposed(&source));
        QProcess xdotool;
        test::startPointerDrag(xdotool, source.mapToGlobal(source.rect().center()), listCenter());
        QTRY_COMPARE_WITH_TIMEOUT(xdotool.state(), QProcess::NotRunning, 20000);
        QVERIFY(source.finished);
        QCOMPARE(source.result, Qt::CopyAction);
        QTRY_COMPARE(m_form->rows().rows(), (QList<ImageRow> { { image, 3, 2 } }));
    }

    void aMixedDropTakesEveryFile()
    {
        // Files with an image from a web page between them, dragged with the pointer as from a browser.
        const QString first = png(QStringLiteral("mixed/a.png"), { 3, 2 });
        const QString last = png(QStringLiteral("mixed/b.png"), { 4, 5 });
        test::DragSourceWindow source({ QUrl::fromLocalFile(first), QUrl(QStringLiteral("https://example.org/c.png")),
                                          QUrl::fromLocalFile(last) },
            Qt::CopyAction);
        source.show();
        QVERIFY(QTest::qWaitForWindowExposed(&source));
        QProcess xdotool;
        test::startPointerDrag(xdotool, source.mapToGlobal(source.rect().center()), listCenter());
        QTRY_COMPARE_WITH_TIMEOUT(xdotool.state(), QProcess::NotRunning, 20000);
        QTRY_COMPARE(m_form->rows().rows(), (QList<ImageRow> { { first, 3, 2 }, { last, 4, 5 } }));
        QTRY_COMPARE(m_dialogs.messages.size(), 1);
        QCOMPARE(m_dialogs.messages[0].text, QStringLiteral("1 dropped item is not a file and was left out."));
    }

private:
    // Rows of one photo under `count` names in `folder`, each a thumbnail of its own.
    QStringList photos(int count, const QString& folder)
    {
        QDir(m_dir.path()).mkdir(folder);
        const QString photo = m_dir.filePath(QStringLiteral("photo.jpg"));
        if (!QFile::exists(photo) && !test::writeFile(photo, test::jpegWithOrientation({ 2400, 1800 }, 1)))
            return {};
        QStringList names;
        QList<ImageRow> rows;
        for (int i = 0; i < count; ++i) {
            names << m_dir.filePath(QStringLiteral("%1/photo%2.jpg").arg(folder).arg(i));
            if (!QFile::exists(names.last())
                && ::link(QFile::encodeName(photo).constData(), QFile::encodeName(names.last()).constData()) != 0)
                return {};
            rows.append({ names.last(), 2400, 1800 });
        }
        m_form->rows().appendRows(rows);
        return names;
    }

    bool focusOn(QWidget* widget)
    {
        m_form->activateWindow();
        if (!QTest::qWaitForWindowActive(m_form.get()))
            return false;
        widget->setFocus(Qt::OtherFocusReason);
        return QTest::qWaitFor([widget] { return widget->hasFocus(); });
    }

private slots:
    // Keyboard only, with the server's keys: Create pressed with Enter, its save dialog a real modal window that
    // takes the focus; once the thumbnails are made, or cancelled with Escape, the focus is on Create again.
    void theFocusComesBackAfterCreate_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("finished") << false;
        QTest::newRow("cancelled with Escape") << true;
    }

    void theFocusComesBackAfterCreate()
    {
        QFETCH(bool, cancel);
        QCOMPARE(photos(cancel ? 1000 : 200, QStringLiteral("keys")).size(), cancel ? 1000 : 200);
        child<QToolButton>("ToolButton3")->click();
        child<QCheckBox>("MakeThumbnails")->setChecked(true);
        const QString page = m_dir.filePath(QStringLiteral("keys %1.html").arg(cancel));
        m_dialogs.realModalWindows = true;
        m_dialogs.saveFileAnswers = { page };
        auto* create = child<QToolButton>("ToolButton4");
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QVERIFY(focusOn(create));

        QProcess enter;
        QProcess escape;
        bool reactivated = false;
        bool escaped = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, m_form.get(), [&] {
            if (child<QProgressBar>("LoadProgress")->value() <= 0)
                return;
            // What a window manager does once the save dialog has gone, while the thumbnails are made.
            if (!reactivated) {
                m_form->activateWindow();
                reactivated = true;
            } else if (cancel && !escaped && QApplication::activeWindow() == m_form.get()) {
                escape.start(QStringLiteral("xdotool"), { "key", "Escape" });
                escaped = true;
            }
        });
        poll.start(10);
        enter.start(QStringLiteral("xdotool"), { "key", "Return" });
        QTRY_VERIFY_WITH_TIMEOUT(m_dialogs.saveFileRequests.size() == 1 && create->isEnabled()
                && child<QToolButton>("CancelCreate")->isHidden(),
            60000);
        poll.stop();
        QVERIFY(reactivated);
        QCOMPARE(QFile::exists(page), !cancel);
        QTRY_VERIFY(create->hasFocus());
    }

    // Ctrl+Return creates from anywhere in the window, also when a narrow window hides Create behind the tool
    // bar's extension button, which Tab reaches.
    void createByItsShortcutInANarrowWindow()
    {
        QCOMPARE(photos(1, QStringLiteral("narrow")).size(), 1);
        m_form->resize(300, m_form->height());
        auto* more = child<QToolButton>("qt_toolbar_ext_button");
        QTRY_VERIFY(more->isVisible());
        QVERIFY(more->focusPolicy() & Qt::TabFocus);
        const QString page = m_dir.filePath(QStringLiteral("narrow.html"));
        m_dialogs.saveFileAnswers = { page };
        QVERIFY(focusOn(child<QWidget>("ListView1")));
        QProcess keys;
        keys.start(QStringLiteral("xdotool"), { "key", "ctrl+Return" });
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(page), 20000);
        QTRY_COMPARE(keys.state(), QProcess::NotRunning);
    }

    // Enter presses a reorder button as Space does.
    void enterPressesTheReorderButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<int>>("order"); // of the photos after the middle one was moved
        QTest::newRow("Up") << "Button1" << QList<int> { 1, 0, 2 };
        QTest::newRow("Down") << "Button2" << QList<int> { 0, 2, 1 };
        QTest::newRow("Top") << "Button3" << QList<int> { 1, 0, 2 };
        QTest::newRow("Bottom") << "Button4" << QList<int> { 0, 2, 1 };
    }

    void enterPressesTheReorderButtons()
    {
        QFETCH(QString, button);
        QFETCH(QList<int>, order);
        const QStringList names = photos(3, QStringLiteral("reorder %1").arg(button));
        QCOMPARE(names.size(), 3);
        auto* list = child<QAbstractItemView>("ListView1");
        list->selectionModel()->select(
            m_form->rows().index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QVERIFY(focusOn(child<QToolButton>(qPrintable(button))));
        QProcess keys;
        keys.start(QStringLiteral("xdotool"), { "key", "Return" });
        const QStringList expected = { names[order[0]], names[order[1]], names[order[2]] };
        QTRY_COMPARE(m_form->rows().paths(), expected);
        QTRY_COMPARE(keys.state(), QProcess::NotRunning);
    }

    // Run a second time at QT_SCALE_FACTOR=2, where the design size is taller than the screen: the window, caption
    // bar included, opens inside the screen's free area.
    void theWindowFitsTheScreen()
    {
        const QRect available = m_form->screen()->availableGeometry();
        QTRY_VERIFY(m_form->isVisible());
        const QRect frame = m_form->frameGeometry();
        QVERIFY2(available.contains(frame),
            qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                           .arg(frame.x())
                           .arg(frame.y())
                           .arg(frame.width())
                           .arg(frame.height())
                           .arg(available.width())
                           .arg(available.height())));
    }

    void thumbnailsCancelledWithThePointer()
    {
        const QString photo = m_dir.filePath(QStringLiteral("photo.jpg"));
        QVERIFY(test::writeFile(photo, test::jpegWithOrientation({ 2400, 1800 }, 1)));
        QList<ImageRow> rows;
        for (int i = 0; i < 1000; ++i) {
            const QString name = m_dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
            QCOMPARE(::link(QFile::encodeName(photo).constData(), QFile::encodeName(name).constData()), 0);
            rows.append({ name, 2400, 1800 });
        }
        m_form->rows().appendRows(rows);
        child<QToolButton>("ToolButton3")->click();
        auto* box = child<QCheckBox>("MakeThumbnails");
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QProcess xdotool;
        startXdotool(xdotool, moveTo(centreOf(box)));
        QTRY_VERIFY_WITH_TIMEOUT(pointerSeenOver(box) && xdotool.state() == QProcess::NotRunning, 10000);
        startXdotool(xdotool, { "click", "1" });
        QTRY_VERIFY_WITH_TIMEOUT(box->isChecked(), 10000);
        QTRY_COMPARE(xdotool.state(), QProcess::NotRunning);

        const QString page = m_dir.filePath(QStringLiteral("g.html"));
        m_dialogs.saveFileAnswers = { page };
        auto* create = child<QToolButton>("ToolButton4");
        auto* progress = child<QProgressBar>("LoadProgress");
        auto* cancel = child<QToolButton>("CancelCreate");
        // Create pressed with the pointer, which then leaves the button and comes back while the thumbnails
        // are made: the button's hint must not hide the progress and Cancel. Create runs its own event loop, so
        // each step starts from a timer once the window has seen the step before.
        const QPoint onCreate = centreOf(create);
        const QPoint away = onCreate + QPoint(0, 300);
        enum Step { ToCreate, PressCreate, Leave, ComeBack, ToCancel, PressCancel, Done };
        Step step = ToCreate;
        startXdotool(xdotool, moveTo(onCreate));
        QTimer poll;
        int doneWhenClicked = -1;
        bool shownUnderThePointer = false;
        connect(&poll, &QTimer::timeout, m_form.get(), [&] {
            if (xdotool.state() != QProcess::NotRunning)
                return;
            switch (step) {
            case ToCreate:
                if (pointerSeenOver(create)) {
                    startXdotool(xdotool, { "click", "1" });
                    step = PressCreate;
                }
                break;
            case PressCreate:
                if (progress->value() > 0) {
                    startXdotool(xdotool, moveTo(away));
                    step = Leave;
                }
                break;
            case Leave:
                if (QCursor::pos() == away && !create->underMouse()) {
                    startXdotool(xdotool, moveTo(onCreate));
                    step = ComeBack;
                }
                break;
            case ComeBack:
                if (pointerSeenOver(create)) {
                    shownUnderThePointer = progress->isVisible() && cancel->isVisible();
                    startXdotool(xdotool, moveTo(centreOf(cancel)));
                    step = ToCancel;
                }
                break;
            case ToCancel:
                if (pointerSeenOver(cancel)) {
                    doneWhenClicked = progress->value();
                    startXdotool(xdotool, { "click", "1" });
                    step = PressCancel;
                }
                break;
            case PressCancel:
            case Done:
                step = Done;
                break;
            }
        });
        poll.start(5);
        QTRY_VERIFY_WITH_TIMEOUT(doneWhenClicked > 0 && create->isEnabled(), 60000);
        poll.stop();
        QVERIFY(shownUnderThePointer);
        QVERIFY(!QFile::exists(page));
        const qsizetype kept = QDir(m_dir.filePath(QStringLiteral("g-thumbs"))).entryList(QDir::Files).size();
        QVERIFY2(kept >= doneWhenClicked && kept < 1000, qPrintable(QString::number(kept)));
    }
};

MIREVO_APP_TEST_MAIN(TestXServer)
#include "tst_xserver.moc"

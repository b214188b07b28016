// The desktop shell's "show in the file manager", against a file manager of our own on a private session bus.

#include "platform/shell.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QtTest>

#include <atomic>

using namespace mirevo;

namespace {

// org.freedesktop.FileManager1 as file managers offer it; it keeps the items it was asked to show.
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    bool refuse = false;
    bool silent = false; // takes the call and never answers

    QStringList shown()
    {
        QMutexLocker lock(&m_mutex);
        return m_shown;
    }

public slots:
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString&)
    {
        if (silent) {
            setDelayedReply(true);
            return;
        }
        if (refuse) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show that"));
            return;
        }
        QMutexLocker lock(&m_mutex);
        m_shown += uris;
    }

private:
    QMutex m_mutex;
    QStringList m_shown;
};

// The file manager answers from a thread of its own, as another process would.
class FileManagerProcess : public QThread {
public:
    FakeFileManager manager;
    std::atomic<bool> registered { false };

protected:
    void run() override
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fm"));
        registered = bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                         QDBusConnection::ExportScriptableSlots)
            && bus.registerService(QStringLiteral("org.freedesktop.FileManager1"));
        exec();
        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fm"));
    }
};

// Where the desktop would open a file address.
class OpenedUrls : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

} // namespace

class TestDesktopShell : public QObject {
    Q_OBJECT

    OpenedUrls m_opened;
    const QString m_path = QStringLiteral("/tmp/some folder/a #1 é.png");

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "open");
    }

    void init() { m_opened.urls.clear(); }

    void theFileManagerShowsTheItem()
    {
        FileManagerProcess fileManager;
        fileManager.manager.moveToThread(&fileManager);
        fileManager.start();
        QTRY_VERIFY(fileManager.registered);
        platform::DesktopShell().showInFileManager(m_path);
        QTRY_COMPARE(fileManager.manager.shown().size(), 1);
        const QStringList shown = fileManager.manager.shown();
        QTest::qWait(100); // the answer has come back, and nothing else follows it
        fileManager.quit();
        fileManager.wait();
        QCOMPARE(QUrl(shown[0]).toLocalFile(), m_path);
        QVERIFY(m_opened.urls.isEmpty());
    }

    void aRefusingFileManagerLeavesTheFolder()
    {
        FileManagerProcess fileManager;
        fileManager.manager.refuse = true;
        fileManager.manager.moveToThread(&fileManager);
        fileManager.start();
        QTRY_VERIFY(fileManager.registered);
        platform::DesktopShell().showInFileManager(m_path);
        QTRY_COMPARE(m_opened.urls, QList<QUrl> { QUrl::fromLocalFile(QStringLiteral("/tmp/some folder")) });
        fileManager.quit();
        fileManager.wait();
    }

    void aFileManagerThatDoesNotAnswerHoldsNothing()
    {
        FileManagerProcess fileManager;
        fileManager.manager.silent = true;
        fileManager.manager.moveToThread(&fileManager);
        fileManager.start();
        QTRY_VERIFY(fileManager.registered);
        QElapsedTimer timer;
        timer.start();
        platform::DesktopShell().showInFileManager(m_path);
        platform::DesktopShell().showInFileManager(m_path);
        QVERIFY2(timer.elapsed() < 200, qPrintable(QString::number(timer.elapsed())));
        // After a short wait, the folder instead, once for each call.
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.urls.size(), 2, 5000);
        QVERIFY(timer.elapsed() >= 1900);
        QCOMPARE(m_opened.urls[0], QUrl::fromLocalFile(QStringLiteral("/tmp/some folder")));
        fileManager.quit();
        fileManager.wait();
    }

    void withoutAFileManagerTheFolderOpens()
    {
        platform::DesktopShell().showInFileManager(m_path);
        QTRY_COMPARE(m_opened.urls, QList<QUrl> { QUrl::fromLocalFile(QStringLiteral("/tmp/some folder")) });
    }
};

QTEST_GUILESS_MAIN(TestDesktopShell)
#include "tst_desktop_shell.moc"

// The desktop shell's "show in the file manager", against a file manager of our own on a private session bus.

#include "platform/shell.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>

using namespace mirevo;

namespace {

// org.freedesktop.FileManager1 as file managers offer it; it keeps the items it was asked to show.
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    std::atomic<bool> refuse = false;
    std::atomic<int> answerAfterMs = 0; // a file manager still starting: it shows the items, but late
    std::atomic<bool> answered = false;

    QStringList shown()
    {
        QMutexLocker lock(&m_mutex);
        return m_shown;
    }

public slots:
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString&)
    {
        if (refuse) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show that"));
            answered = true;
            return;
        }
        if (answerAfterMs > 0) {
            setDelayedReply(true);
            QTimer::singleShot(answerAfterMs.load(), this,
                [this, uris, bus = connection(), reply = message().createReply()]() mutable {
                    show(uris);
                    bus.send(reply);
                    answered = true;
                });
            return;
        }
        show(uris);
        answered = true;
    }

private:
    void show(const QStringList& uris)
    {
        QMutexLocker lock(&m_mutex);
        m_shown += uris;
    }

    QMutex m_mutex;
    QStringList m_shown;
};

// The file manager answers from a thread of its own, as another process would.
class FileManagerProcess : public QThread {
public:
    FakeFileManager manager;
    std::atomic<bool> registered { false };

    // A test that fails half-way still ends the file manager's thread.
    ~FileManagerProcess() override
    {
        quit();
        wait();
    }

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
    const QUrl m_marker = QUrl::fromLocalFile(QStringLiteral("/tmp/marker folder"));

    // Asks the file manager once more, to be refused: the answers of one file manager come back in the order it
    // gave them, so once the folder of this call has opened, every earlier answer has done what it does.
    void askToBeRefused(FileManagerProcess& fileManager)
    {
        fileManager.manager.refuse = true;
        platform::DesktopShell().showInFileManager(m_marker.toLocalFile() + QStringLiteral("/m.png"));
    }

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
        QCOMPARE(QUrl(fileManager.manager.shown()[0]).toLocalFile(), m_path);
        askToBeRefused(fileManager);
        QTRY_VERIFY(m_opened.urls.contains(m_marker));
        QCOMPARE(m_opened.urls, QList<QUrl> { m_marker });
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
    }

    // A file manager that is started on demand answers late, and then shows the item: a folder opened beside
    // it would be a second window.
    void aSlowFileManagerIsLeftToShowTheItem()
    {
        FileManagerProcess fileManager;
        fileManager.manager.answerAfterMs = 3000;
        fileManager.manager.moveToThread(&fileManager);
        fileManager.start();
        QTRY_VERIFY(fileManager.registered);
        platform::DesktopShell().showInFileManager(m_path);
        QVERIFY(!fileManager.manager.answered); // the call came back without its answer
        QTRY_VERIFY_WITH_TIMEOUT(fileManager.manager.answered, 10000);
        QCOMPARE(fileManager.manager.shown().size(), 1);
        askToBeRefused(fileManager);
        QTRY_VERIFY(m_opened.urls.contains(m_marker));
        QCOMPARE(m_opened.urls, QList<QUrl> { m_marker });
    }

    void withoutAFileManagerTheFolderOpens()
    {
        platform::DesktopShell().showInFileManager(m_path);
        QTRY_COMPARE(m_opened.urls, QList<QUrl> { QUrl::fromLocalFile(QStringLiteral("/tmp/some folder")) });
    }
};

QTEST_GUILESS_MAIN(TestDesktopShell)
#include "tst_desktop_shell.moc"

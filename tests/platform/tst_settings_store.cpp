/*
 * Tests a settings store kept in an INI file, down to the bytes of that file, and the lock file
 * beside it that keeps writers apart. A test opens a store on a path in a temporary folder, opens
 * a key in it, and reads or writes values, often checking them through a second store made afresh.
 * Others put a held lock, a pipe, a killed writer's leftovers or a full disk in the way. For the
 * program's end, stopWrites sets waiting writes a limit, and finishWrites waits for them and
 * clears away what a hanging one leaves.
 */
#include "platform/errors.h"
#include "platform/settings_store.h"
#include "support/files.h"
#include "support/manual_clock.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace mirevo::platform;

namespace {

// The whole path, backslashes included, is the name of one section in the file.
const QString KeyPath = QStringLiteral("SOFTWARE\\Maker\\Product\\Settings");

// Sees the file at `path` opened by anyone from now on: how a test knows that a writer has looked at a lock.
class OpenWatch {
public:
    // The descriptor does not block, so opened() can be asked again and again while nothing has
    // happened.
    explicit OpenWatch(const QString& path)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // inotify follows the file that stands at the path now, so the file has to exist already,
        // and openings before this call are not seen.
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenWatch() { ::close(m_fd); }
    // The object owns the descriptor; a copy would close it a second time.
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool opened()
    {
        char events[4096];
        // Reading takes the events out of the queue, so the answer is kept: once true it stays
        // true and no further read is made. With nothing queued the read returns -1 at once, which
        // counts as not opened.
        m_opened = m_opened || ::read(m_fd, events, sizeof events) > 0;
        return m_opened;
    }

private:
    int m_fd;
    bool m_opened = false;
};

} // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT

private slots:
    void valuesComeBackAsWritten_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("number") << QStringLiteral("5");
        // An empty value that was written must come back as a value, not as the nullopt that
        // stands for a missing one.
        QTest::newRow("empty") << QString();
        QTest::newRow("date with separators") << QStringLiteral("16/12/2026");
        QTest::newRow("characters an INI file gives meaning to") << QStringLiteral("a=b; c, \"d\" [e] #f \\g");
        // QSettings gives a leading at sign in its INI files a meaning of its own; here the text
        // must come back unchanged.
        QTest::newRow("leading at sign") << QStringLiteral("@Variant(x)");
        // Values stand on one line each, so the breaks have to be stored in another form and
        // turned back when read.
        QTest::newRow("line breaks") << QStringLiteral("one\r\ntwo\nthree");
        QTest::newRow("non-ASCII") << QStringLiteral("Ünïcødé 画像");
    }

    void valuesComeBackAsWritten()
    {
        QFETCH(QString, value);
        QTemporaryDir dir;
        // The folder Maker does not exist yet, so the store has to make it.
        const QString file = dir.filePath(QStringLiteral("Maker/Product.ini"));
        SettingsStore::inFile(file).openKey(KeyPath).write(QStringLiteral("Name"), value);
        // Read by a store opened anew, as the next run of the program would.
        QCOMPARE(SettingsStore::inFile(file).openKey(KeyPath).read(QStringLiteral("Name")), value);
    }

    void keysAreApartAndMissingValuesAreEmpty()
    {
        QTemporaryDir dir;
        const SettingsStore store = SettingsStore::inFile(dir.filePath(QStringLiteral("s.ini")));
        const SettingsKey first = store.openKey(KeyPath);
        // Both keys use the value name Name, so only the section can keep the two values apart.
        const SettingsKey second = store.openKey(QStringLiteral("SOFTWARE\\Other"));
        QCOMPARE(first.read(QStringLiteral("Name")), std::nullopt);
        first.write(QStringLiteral("Name"), QStringLiteral("1"));
        second.write(QStringLiteral("Name"), QStringLiteral("2"));
        QCOMPARE(first.read(QStringLiteral("Name")), QStringLiteral("1"));
        QCOMPARE(second.read(QStringLiteral("Name")), QStringLiteral("2"));
        // The key path is the section, as someone reading the file expects to find it.
        QFile file(store.location());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The whole content is compared: sections in the order of their first write, a blank line
        // between them, and plain line feeds as line ends.
        QCOMPARE(
            file.readAll(), QByteArray("[SOFTWARE\\Maker\\Product\\Settings]\nName=1\n\n[SOFTWARE\\Other]\nName=2\n"));
    }

    void aFileEditedByHandIsRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.ini"));
        // The section and showupdate are spelled in another case than the test asks for, and must
        // be found all the same. The blanks around "kept" belong to the value, and the line
        // without an equals sign is passed over.
        QVERIFY(mirevo::test::writeFile(path,
            "; written by hand\r\n[software\\maker\\PRODUCT\\settings]\r\nshowupdate=2\r\n# a comment\r\n"
            "Spaced= kept \r\nnot a value\r\n"));
        const SettingsKey key = SettingsStore::inFile(path).openKey(KeyPath);
        QCOMPARE(key.read(QStringLiteral("ShowUpdate")), QStringLiteral("2"));
        QCOMPARE(key.read(QStringLiteral("Spaced")), QStringLiteral(" kept "));
        // Written in one spelling and read in another: both must mean the one line that stands in
        // the file.
        key.write(QStringLiteral("ShowUpdate"), QStringLiteral("0"));
        QCOMPARE(key.read(QStringLiteral("showupdate")), QStringLiteral("0"));
        QCOMPARE(key.read(QStringLiteral("Spaced")), QStringLiteral(" kept "));
    }

    void aRewriteKeepsWhatItDoesNotChange_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after"); // ShowUpdate set to 0, then Other to x
        const QByteArray section = "[SOFTWARE\\Maker\\Product\\Settings]";
        // Other=x goes right below ShowUpdate, the last value of the section, so the stray line
        // and the blank line stay behind it.
        QTest::newRow("comments, stray lines and keys before any section")
            << "top=1\n; mine\n" + section + "\n# note\nShowUpdate=1\nno equals sign\n\n[Else]\nk=v\n"
            << "top=1\n; mine\n" + section + "\n# note\nShowUpdate=0\nOther=x\nno equals sign\n\n[Else]\nk=v\n";
        // The blanks after the bracket must not hide the section, or a second one would be added
        // at the end. They are also kept.
        QTest::newRow("a header with stray blanks keeps its values")
            << "[Else]\nk=v\n" + section + "  \nShowUpdate=1\n"
            << "[Else]\nk=v\n" + section + "  \nShowUpdate=0\nOther=x\n";
        QTest::newRow("line ends of the file") << "; crlf\r\n" + section + "\r\nShowUpdate=1\r\n"
                                               << "; crlf\r\n" + section + "\r\nShowUpdate=0\r\nOther=x\r\n";
        // The new section is set off from the text before it by a blank line.
        QTest::newRow("no section yet") << QByteArray("; only a comment\n")
                                        << "; only a comment\n\n" + section + "\nShowUpdate=0\nOther=x\n";
        QTest::newRow("no section yet, line ends of the file")
            << QByteArray("; crlf\r\n") << "; crlf\r\n\r\n" + section + "\r\nShowUpdate=0\r\nOther=x\r\n";
        // A last line without a line end: the new last line has none either, and the lines before it end as the
        // file's lines do.
        QTest::newRow("no section yet, no end on the last line")
            << QByteArray("; only a comment") << "; only a comment\n\n" + section + "\nShowUpdate=0\nOther=x";
        QTest::newRow("no section yet, no end on the last line of line ends of the file")
            << QByteArray("; crlf\r\nk=v") << "; crlf\r\nk=v\r\n\r\n" + section + "\r\nShowUpdate=0\r\nOther=x";
        QTest::newRow("no end on the last line, the value changed in it")
            << section + "\nShowUpdate=1" << section + "\nShowUpdate=0\nOther=x";
        QTest::newRow("no end on the last line of line ends of the file, the value changed in it")
            << "; crlf\r\n" + section + "\r\nShowUpdate=1"
            << "; crlf\r\n" + section + "\r\nShowUpdate=0\r\nOther=x";
        // Here the added line is not the last of the file, so it ends like its neighbours, while
        // k=v at the very end still has no line end.
        QTest::newRow("no end on the last line of line ends of the file, in another section")
            << section + "\r\nShowUpdate=1\r\n\r\n[Else]\r\nk=v"
            << section + "\r\nShowUpdate=0\r\nOther=x\r\n\r\n[Else]\r\nk=v";
        // The bytes ff and fe do not occur in UTF-8. Decoding and encoding the whole file would
        // replace them, so lines that are not changed have to pass through as bytes.
        QTest::newRow("bytes that are not UTF-8 elsewhere")
            << "[Else]\nk=\xff\xfe\n" + section + "\nShowUpdate=1\n"
            << "[Else]\nk=\xff\xfe\n" + section + "\nShowUpdate=0\nOther=x\n";
    }

    void aRewriteKeepsWhatItDoesNotChange()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.ini"));
        QVERIFY(mirevo::test::writeFile(path, before));
        const SettingsKey key = SettingsStore::inFile(path).openKey(KeyPath);
        // This changes ShowUpdate where the row has it and adds it where not. No row has Other, so
        // the second write adds a line.
        key.write(QStringLiteral("ShowUpdate"), QStringLiteral("0"));
        key.write(QStringLiteral("Other"), QStringLiteral("x"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), after);
    }

    void aLockThatNamesNoLiveProcessIsTakenOver_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: made by a process that was killed
        QTest::newRow("damaged") << QByteArray("not a lock at all");
        // This array is empty but not null, while the one in the next row is null. The test tells
        // them apart with isNull(), and null asks for a lock left by a real process.
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("a process that is gone") << QByteArray();
    }

    void aLockThatNamesNoLiveProcessIsTakenOver()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.ini"));
        if (content.isNull()) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                // _exit runs no destructors, so the QLockFile does not remove its file, and the
                // lock left behind names a process that has ended.
                QLockFile lock(path + QStringLiteral(".lock"));
                ::_exit(lock.tryLock(0) ? 0 : 1);
            }
            int status = 0;
            // This also reaps the child. Until then its process number would still be in use, and
            // the lock could pass for a live one.
            QCOMPARE(::waitpid(pid, &status, 0), pid);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        } else {
            QVERIFY(mirevo::test::writeFile(path + QStringLiteral(".lock"), content));
        }
        QVERIFY(QFile::exists(path + QStringLiteral(".lock")));
        // A wait for a holder would pass the clock on by each of its pauses, up to the give-up time.
        mirevo::test::ManualClock clock;
        const qint64 start = clock.now();
        SettingsStore::inFile(path).openKey(KeyPath).write(QStringLiteral("Name"), QStringLiteral("1"));
        // At most the moment a lock's content is read again.
        QVERIFY2(clock.now() - start < 500, qPrintable(QString::number(clock.now() - start)));
        QCOMPARE(SettingsStore::inFile(path).openKey(KeyPath).read(QStringLiteral("Name")), QStringLiteral("1"));
        QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
    }

    void aLiveLockIsWaitedFor()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.ini"));
        // Held by pointer so that it can be let go at a chosen moment: destroying a QLockFile
        // unlocks it and removes its file.
        auto other = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
        QVERIFY(other->tryLock(0));
        // The other copy lets go 300 ms into the wait.
        mirevo::test::ManualClock clock;
        const qint64 start = clock.now();
        // The hook drops the lock from inside the wait, at the first pause that ends 300 ms or
        // more after the start, so no second thread is needed.
        clock.afterPause = [&] {
            if (clock.now() - start >= 300)
                other.reset();
        };
        SettingsStore::inFile(path).openKey(KeyPath).write(QStringLiteral("Name"), QStringLiteral("1"));
        // Only the hook resets this lock, so a null pointer shows that the write did wait.
        QVERIFY(!other);
        QCOMPARE_GE(clock.now() - start, 300);
        QCOMPARE(SettingsStore::inFile(path).openKey(KeyPath).read(QStringLiteral("Name")), QStringLiteral("1"));
    }

    void leftoversOfAKilledWriteGoAtTheNextOpening()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.ini"));
        // Only the store's own temporary files may go: a dot, the store's file name, another dot,
        // then small letters or digits. Of the names kept, the first has a capital letter, the
        // second lacks the leading dot, and the third belongs to another store.
        const QStringList leftovers { ".s.ini.4fz0q1", ".s.ini.0" };
        const QStringList kept { ".s.ini.Big", "s.ini.bak", ".other.ini.4fz0q1" };
        for (const QString& name : leftovers + kept)
            QVERIFY(mirevo::test::writeFile(dir.filePath(name), "x"));
        // Opening a key is enough to clear them; nothing is read or written.
        SettingsStore::inFile(path).openKey(KeyPath);
        // Without QDir::Hidden the names with a leading dot would be missing from the list, and
        // the leftovers would seem to be gone.
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        QStringList expected = kept;
        expected.sort();
        QCOMPARE(left, expected);
    }

    // The program quits while a write waits for another copy of the program: the write goes on until the quit's
    // time for writes is over, and then gives up, and takes the lock no more once the other lets go.
    void aWriteWaitingAtTheQuitEndsInTime_data()
    {
        QTest::addColumn<bool>("askedFirst"); // the write waits already when the quit comes
        QTest::addColumn<int>("timeMs"); // the quit's time for writes
        QTest::addColumn<bool>("otherLetsGoInTime");
        // 30 seconds are far more than the write needs once the lock is free, so the limit plays
        // no part in this row.
        QTest::newRow("the other lets go in time") << true << 30000 << true;
        QTest::newRow("the other holds the lock past the time") << true << 100 << false;
        // With askedFirst false, stopWrites is called before the writer starts, and its time of 0
        // ms is over at once.
        QTest::newRow("asked once the time is over") << false << 0 << false;
    }

    void aWriteWaitingAtTheQuitEndsInTime()
    {
        QFETCH(bool, askedFirst);
        QFETCH(int, timeMs);
        QFETCH(bool, otherLetsGoInTime);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.ini"));
        const SettingsStore store = SettingsStore::inFile(path);
        const SettingsKey key = store.openKey(KeyPath);
        auto other = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
        QVERIFY(other->tryLock(0));
        // Made after the lock is taken, so that this opening does not count, and before the writer
        // starts, so that its look at the lock is not missed.
        OpenWatch lookedAt(path + QStringLiteral(".lock"));
        if (!askedFirst)
            store.stopWrites(QDeadlineTimer(timeMs));
        QString failure;
        std::thread writer([&] {
            try {
                key.write(QStringLiteral("Name"), QStringLiteral("1"));
            } catch (const Error& error) {
                failure = error.message();
            }
        });
        // A failed check returns before the join below, and destroying a thread that is still
        // joinable ends the whole program.
        const auto join = qScopeGuard([&] {
            if (writer.joinable())
                writer.join();
        });
        if (askedFirst) {
            QTRY_VERIFY(lookedAt.opened()); // the writer has found the lock taken
            store.stopWrites(QDeadlineTimer(timeMs));
        }
        if (otherLetsGoInTime)
            other.reset();
        store.finishWrites(QDeadlineTimer(30000));
        // Where the other does not let go in time, the lock is freed only now, after the writes
        // are finished. The checks below then show that the write did not take it after all.
        other.reset();
        writer.join();
        if (otherLetsGoInTime) {
            QCOMPARE(failure, QString());
            QCOMPARE(SettingsStore::inFile(path).openKey(KeyPath).read(QStringLiteral("Name")), QStringLiteral("1"));
        } else {
            QVERIFY2(failure.contains(QStringLiteral("the program is ending")), qPrintable(failure));
            QCOMPARE(SettingsStore::inFile(path).openKey(KeyPath).read(QStringLiteral("Name")), std::nullopt);
        }
        // Neither the lock nor a temporary file may be left: there is s.ini alone after a write
        // that went through, and nothing after one that gave up.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
            otherLetsGoInTime ? QStringList { "s.ini" } : QStringList());
    }

    // A write that holds the lock and does not come back (here: its read of a file that is a pipe nobody writes,
    // as a disk that no longer answers would hold it) loses its lock file and temporary file at the end of the
    // quit's time, and, coming back afterwards, neither writes nor takes away the lock that another copy has
    // taken since.
    void aWriteHangingAtTheQuitLeavesNothingOfOurs()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.ini"));
        const QString lockPath = path + QStringLiteral(".lock");
        const SettingsStore store = SettingsStore::inFile(path);
        const SettingsKey key = store.openKey(KeyPath);
        // Made after openKey, so that only the write can meet the pipe. Opening it for reading
        // blocks until someone opens it for writing.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // Plays the temporary file of the hanging write. It has to be made after openKey, which
        // clears such files away.
        const QString temporary = dir.filePath(QStringLiteral(".s.ini.4fz0q1"));
        QVERIFY(mirevo::test::writeFile(temporary, "half"));
        QString failure;
        // Read by the test while the writer still runs, hence atomic; failure is read only after
        // the join and needs no such care.
        std::atomic<bool> ended = false;
        std::thread writer([&] {
            try {
                key.write(QStringLiteral("Name"), QStringLiteral("1"));
            } catch (const Error& error) {
                failure = error.message();
            }
            ended = true;
        });
        // A writer that opens the pipe and closes it again ends the read, once the read has opened it.
        const auto endTheRead = [&] {
            // With O_NONBLOCK this open fails at once while nobody has the pipe open for reading.
            // False therefore means that the writer is not at its read, and the caller may try
            // again.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                return false;
            ::close(fd);
            return true;
        };
        // After a failed check the writer may still hang in its read, and a plain join would wait
        // for it without end. So the read is ended first, with as many tries as that takes.
        const auto join = qScopeGuard([&] {
            while (writer.joinable() && !ended && !endTheRead())
                std::this_thread::yield();
            if (writer.joinable())
                writer.join();
        });
        // The lock file shows that the writer has got as far as holding the lock.
        QTRY_VERIFY(QFile::exists(lockPath));
        // The 200 ms run out while the writer is stuck, so it cannot tidy up by itself; both files
        // must be gone when this returns.
        store.finishWrites(QDeadlineTimer(200));
        QVERIFY(!QFile::exists(lockPath));
        QVERIFY(!QFile::exists(temporary));

        // This lock has the same path as the one the writer held, so a writer that removed its
        // lock by name alone would take this one away.
        QLockFile other(lockPath);
        QVERIFY(other.tryLock(0));
        // A writer that came to the lock only as the quit's time ran out gives up before its read.
        QTRY_VERIFY(ended || endTheRead());
        writer.join();
        QVERIFY2(failure.contains(QStringLiteral("the program is ending")), qPrintable(failure));
        QVERIFY(QFile::exists(lockPath));
        QVERIFY(QFileInfo(path).isFile() == false); // still the pipe: nothing was written into it
        // Without QDir::System a pipe is not listed, so the one name expected is the lock of the
        // other copy.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "s.ini.lock" });
    }

    void userStoreFollowsTheConfigurationFolder_data()
    {
        QTest::addColumn<QByteArray>("configHome");
        QTest::addColumn<QString>("expected");
        const QString home = QDir::homePath();
        QTest::newRow("set") << QByteArray("/srv/conf") << QStringLiteral("/srv/conf/ZELMORA/Mirevo.ini");
        QTest::newRow("unset") << QByteArray() << home + QStringLiteral("/.config/ZELMORA/Mirevo.ini");
        QTest::newRow("relative, which does not count")
            << QByteArray("conf") << home + QStringLiteral("/.config/ZELMORA/Mirevo.ini");
    }

    void userStoreFollowsTheConfigurationFolder()
    {
        QFETCH(QByteArray, configHome);
        QFETCH(QString, expected);
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", saved); });
        // The null array of the row "unset" ends up here, so the variable is really absent and not
        // just empty.
        if (configHome.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", configHome);
        QCOMPARE(SettingsStore::forUser(QStringLiteral("ZELMORA"), QStringLiteral("Mirevo")).location(), expected);
    }

    void aStoreThatCannotBeOpenedSaysWhy_data()
    {
        QTest::addColumn<QString>("blocker"); // what stands where the store belongs
        QTest::addColumn<QString>("storeFile");
        QTest::addColumn<int>("code");
        // Maker is a plain file here, so no path can lead through it, and the system answers
        // ENOTDIR.
        QTest::newRow("a file where its folder belongs")
            << QStringLiteral("Maker") << QStringLiteral("Maker/Product.ini") << ENOTDIR;
        QTest::newRow("a folder where the file belongs")
            << QStringLiteral("Product.ini/") << QStringLiteral("Product.ini") << EISDIR;
    }

    void aStoreThatCannotBeOpenedSaysWhy()
    {
        QFETCH(QString, blocker);
        QFETCH(QString, storeFile);
        QFETCH(int, code);
        QTemporaryDir dir;
        // A trailing slash in the row asks for a folder; without one a plain file is made.
        if (blocker.endsWith(u'/'))
            QVERIFY(QDir(dir.path()).mkdir(blocker));
        else
            QVERIFY(mirevo::test::writeFile(dir.filePath(blocker), "not a folder"));
        // Caught by hand because the error's code is compared, not just its type. If nothing is
        // thrown, QFAIL ends the test.
        try {
            SettingsStore::inFile(dir.filePath(storeFile)).openKey(KeyPath);
            QFAIL("opened");
        } catch (const OSError& error) {
            QCOMPARE(error.code(), code);
        }
    }

    void aFullDiskFailsTheWriteAndKeepsTheValues()
    {
        const mirevo::test::SmallFileSystem disk;
        if (!disk.isMounted())
            QSKIP("cannot mount a small file system here (needs root)");
        const SettingsKey key = SettingsStore::inFile(disk.filePath(QStringLiteral("s.ini"))).openKey(KeyPath);
        key.write(QStringLiteral("Kept"), QStringLiteral("old"));
        // The first value is stored while there is still room; then the filler takes up the rest
        // of the disk.
        QVERIFY(disk.fillLeaving(QStringLiteral("filler"), 0));
        // The new value is long so that it cannot fit into a little room left over in a block
        // already in use.
        QVERIFY_THROWS_EXCEPTION(Error, key.write(QStringLiteral("Kept"), QString(8192, u'n')));
        QCOMPARE(key.read(QStringLiteral("Kept")), QStringLiteral("old"));
        // Nothing of the failed write is kept back to be stored later.
        QVERIFY(QFile::remove(disk.filePath(QStringLiteral("filler"))));
        // A later write under another name is when a value held back in memory would reach the
        // file, so Kept is read once more after it.
        key.write(QStringLiteral("Other"), QStringLiteral("1"));
        QCOMPARE(key.read(QStringLiteral("Kept")), QStringLiteral("old"));
    }

    void writersAtTheSameTimeLoseNothing()
    {
        // Each writer has its own view of the file, as a second copy of the program would.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("s.ini"));
        constexpr int Writes = 40;
        auto writer = [&](QChar name) {
            const SettingsKey key = SettingsStore::inFile(file).openKey(KeyPath);
            // A write has to keep the values already in the file. If both threads started from the
            // same content, the one that finished last would drop the other's value, so reading
            // and replacing must happen under one lock.
            for (int i = 0; i < Writes; ++i)
                key.write(QString(name) + QString::number(i), QString::number(i));
        };
        std::thread a(writer, u'a');
        std::thread b(writer, u'b');
        a.join();
        b.join();
        const SettingsKey key = SettingsStore::inFile(file).openKey(KeyPath);
        // The names run from a0 to a39 and from b0 to b39, so all 80 values have to be there.
        for (int i = 0; i < Writes; ++i) {
            QCOMPARE(key.read(QStringLiteral("a%1").arg(i)), QString::number(i));
            QCOMPARE(key.read(QStringLiteral("b%1").arg(i)), QString::number(i));
        }
    }
};

// No window is shown, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"

/*
 * Runs addImages on 300 generated files and probeImageSize on awkward paths, and checks the rows,
 * error texts and signals that come out. initTestCase writes the files once and fills the three
 * member lists, which the later tests only read. The tests of addImages take their input from
 * m_paths and compare the model with m_expected and m_broken. The tests of probeImageSize build
 * their own temporary folders.
 */
#include "imagelist/image_probe.h"
#include "imagelist/image_rows_model.h"
#include "imagelist/rows_from_files.h"
#include "support/files.h"
#include "support/image_fixtures.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mirevo;
using namespace mirevo::imagelist;

class TestRowsFromFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_paths;
    // Runs parallel to m_paths: entry i is the row expected for file i. m_broken holds a part of
    // the same paths in the same order.
    QList<ImageRow> m_expected;
    QStringList m_broken;

private slots:
    void initTestCase()
    {
        // Every seventh file is broken; sizes differ from file to file so that a row out of place shows.
        const QByteArray png = test::qtImage({ 1, 1 }, "png");
        for (int i = 0; i < 300; ++i) {
            const QString path = m_dir.filePath(QStringLiteral("%1.png").arg(i, 3, 10, QLatin1Char('0')));
            QByteArray bytes = png;
            // Holds for i = 3, 10, 17 and so on up to 297, which makes 43 broken files and 257
            // good ones.
            if (i % 7 == 3) {
                bytes = "broken";
                m_broken << path;
                // A broken file still gets a row, with its path and the default size.
                m_expected.append({ path });
            } else {
                // A PNG's width stands at byte 16 and its height at byte 20, both big-endian. File
                // 4 thus claims 5 by 9. The chunk's checksum is left as it was, so the sizes come
                // out only from a reader that takes them straight from the header.
                qToBigEndian(quint32(i + 1), bytes.data() + 16);
                qToBigEndian(quint32(2 * i + 1), bytes.data() + 20);
                m_expected.append({ path, i + 1, 2 * i + 1 });
            }
            QVERIFY(test::writeFile(path, bytes));
            m_paths << path;
        }
    }

    void rowsAndFailuresInListOrder_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("one thread") << 1;
        QTest::newRow("eight threads") << 8;
        QTest::newRow("more threads than files") << 400;
    }

    void rowsAndFailuresInListOrder()
    {
        QFETCH(int, threads);
        ImageRowsModel model;
        // This row shifts the new ones by one, which is why the checks below use 1 + done and
        // mid(1).
        model.appendRows({ { QStringLiteral("already there"), 1, 1 } });
        QStringList failed;
        QList<qsizetype> progress;
        AddHooks hooks;
        hooks.probeThreads = threads;
        hooks.progressIntervalMs = 0;
        // A failed check inside a hook leaves only the hook, and addImages goes on. The lists the
        // hooks fill have no lock, so the calls must not overlap, however many threads probe.
        hooks.failed = [&](const QString& path, const QString& error) {
            QVERIFY(!error.isEmpty());
            // The failed file's row is in the list when it is reported.
            QCOMPARE(model.rows().last().path, path);
            failed << path;
        };
        hooks.progress = [&](qsizetype done, qsizetype total) {
            QCOMPARE(total, m_paths.size());
            QCOMPARE(model.rowCount(), 1 + done);
            progress << done;
        };
        addImages(model, m_paths, hooks);

        QCOMPARE(model.rows().mid(1), m_expected);
        QCOMPARE(failed, m_broken);
        // Equal neighbours pass as sorted, so the same count may be reported twice; the last
        // report must cover all files.
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        QCOMPARE(progress.last(), m_paths.size());
    }

    void filesThatCannotBeReadFailAtOnceWithTheSystemsReason_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("named pipe") << "pipe.png"
                                    << "Not a regular file but a named pipe";
        QTest::newRow("device behind a link") << "zero.jpg"
                                              << "Not a regular file but a device or socket";
        QTest::newRow("socket") << "socket.gif"
                                << "No such device or address";
        QTest::newRow("folder") << "folder.png"
                                << "Is a directory";
        QTest::newRow("missing") << "missing.png"
                                 << "No such file or directory";
        // The texts from the socket row on are the system's messages for ENXIO, EISDIR, ENOENT,
        // ELOOP and ENAMETOOLONG, compared word for word.
        QTest::newRow("link loop") << "loop.png"
                                   << "Too many levels of symbolic links";
        QTest::newRow("name too long") << QStringLiteral("n").repeated(300) + QStringLiteral(".png")
                                       << "File name too long";
    }

    void filesThatCannotBeReadFailAtOnceWithTheSystemsReason()
    {
        // A blocking open of the pipe would never return: the test's time-out is the failure.
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const auto at = [&](const char* n) { return QFile::encodeName(dir.filePath(QString::fromLatin1(n))); };
        QVERIFY(::mkfifo(at("pipe.png").constData(), 0644) == 0);
        QVERIFY(::symlink("/dev/zero", at("zero.jpg").constData()) == 0);
        QVERIFY(::mkdir(at("folder.png").constData(), 0755) == 0);
        // The link's target is its own name, so following it never ends.
        QVERIFY(::symlink("loop.png", at("loop.png").constData()) == 0);
        const test::BoundSocket socket(dir.filePath(QStringLiteral("socket.gif")));
        QVERIFY(socket.isBound());

        const ProbeResult result = probeImageSize(dir.filePath(name));
        QVERIFY(!result.size.isValid());
        QCOMPARE(result.error, reason);
    }

    void imagesPastThePathLimitAreMeasured()
    {
        QTemporaryDir dir;
        // Declared after dir, so it runs first and clears the tree before QTemporaryDir tries to.
        const auto remove = qScopeGuard([&] { QProcess::execute(QStringLiteral("rm"), { "-rf", dir.path() }); });
        // One a header tells, and one only Qt's reader can measure.
        const QList<QPair<QByteArray, QByteArray>> files = { { "header.png", test::qtImage({ 7, 5 }, "png") },
            { "decoded.png", QByteArray("P1\n7 5\n") + QByteArray(35, '0') } };
        QVERIFY(test::writeDeepFiles(dir.path(), 1500, files));
        // 1500 times the four characters of "/dir" is 6000, above Linux's PATH_MAX of 4096, while
        // each single name stays short.
        const QString folder = dir.path() + QStringLiteral("/dir").repeated(1500) + u'/';
        QVERIFY(QFile::encodeName(folder).size() > PATH_MAX);
        for (const auto& [name, bytes] : files) {
            const ProbeResult result = probeImageSize(folder + QString::fromLatin1(name));
            QCOMPARE(result.error, QString());
            QCOMPARE(result.size, QSize(7, 5));
        }
    }

    void rowsArriveInBatches()
    {
        ImageRowsModel model;
        QSignalSpy inserted(&model, &ImageRowsModel::rowsInserted);
        QStringList good;
        for (qsizetype i = 0; i < m_paths.size(); ++i) {
            if (!m_broken.contains(m_paths[i]))
                good << m_paths[i];
        }
        addImages(model, good);
        QCOMPARE(model.rowCount(), good.size());
        // All 257 good rows must come in one rowsInserted; adding them singly would give 257
        // signals.
        QCOMPARE(inserted.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestRowsFromFiles)
#include "tst_rows_from_files.moc"

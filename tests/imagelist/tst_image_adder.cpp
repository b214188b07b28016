/*
 * Adds 300 small files, some of them broken, to an ImageRowsModel through addImages() and checks
 * that rows, failures and progress come in list order however many threads probe the files.
 * initTestCase() writes the files once and records the expected rows; the tests only read them and
 * use a fresh model each. A broken file keeps its place in the list with a row that has no size.
 */
#include "imagelist/image_adder.h"
#include "imagelist/image_rows_model.h"
#include "support/elf_writer.h"
#include "support/image_fixtures.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirevo;
using namespace mirevo::imagelist;

class TestImageAdder : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_paths;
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
            // Hits 3, 10, 17 and so on up to 297, which makes 43 broken files.
            if (i % 7 == 3) {
                bytes = "broken";
                m_broken << path;
                m_expected.append({ path });
            } else {
                // In a PNG file the width stands at byte 16 and the height at byte 20, both
                // big-endian. File 4 thus claims 5 by 9 while its pixel data stays that of one
                // pixel, so the sizes have to come from the header.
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
        // A row from before must stay untouched in front, which is why the counts below add 1 and
        // the comparison skips the first row.
        model.appendRows({ { QStringLiteral("already there"), 1, 1 } });
        QStringList failed;
        QList<qsizetype> progress;
        AddHooks hooks;
        hooks.probeThreads = threads;
        hooks.progressIntervalMs = 0;
        hooks.failed = [&](const QString& path, const QString& error) {
            QVERIFY(!error.isEmpty());
            // The failed file's row is in the list when it is reported.
            QCOMPARE(model.rows().last().path, path);
            failed << path;
        };
        hooks.progress = [&](qsizetype done, qsizetype total) {
            QCOMPARE(total, m_paths.size());
            // Broken files count as done too, since each of them gets a row.
            QCOMPARE(model.rowCount(), 1 + done);
            progress << done;
        };
        addImages(model, m_paths, hooks);

        QCOMPARE(model.rows().mid(1), m_expected);
        QCOMPARE(failed, m_broken);
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        QCOMPARE(progress.last(), m_paths.size());
    }

    void rowsArriveInBatches()
    {
        ImageRowsModel model;
        QSignalSpy inserted(&model, &ImageRowsModel::rowsInserted);
        QStringList good;
        for (qsizetype i = 0; i < m_paths.size(); ++i) {
            // Broken files are left out because a failure is reported only once its row is in the
            // list, which would split the batch.
            if (!m_broken.contains(m_paths[i]))
                good << m_paths[i];
        }
        addImages(model, good);
        QCOMPARE(model.rowCount(), good.size());
        // All 257 good files arrive in a single insertion, so a view is not updated row by row.
        QCOMPARE(inserted.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestImageAdder)
#include "tst_image_adder.moc"

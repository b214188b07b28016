/*
 * Checks the falling-letter animation without a display: Rain draws into a Recorder, which keeps
 * the calls as a list, and takes its random numbers from a function the test supplies. A test lays
 * out a grid with StartMatrix or just sets matrixHeight, may overwrite drops and dropCount by
 * hand, then calls StepMatrix or DrawDrop and compares the recorded calls or the drops. The
 * expected pixel positions rest on cells 8 wide and 12 high.
 */
#include "about/rain.h"

#include <QRandomGenerator>
#include <QtTest>

#include <deque>

using namespace mirevo::about;

namespace {

// Everything a tick draws, in order.
struct Recorder : RainTarget {
    // A clear and a fill leave the character null and the colour invalid; the size passed to
    // fillCell is not kept.
    struct Call {
        char kind; // 'c' clear, 'f' fill, 't' text
        int x;
        int y;
        QChar c;
        QColor color;
    };
    QList<Call> calls;
    void clear() override { calls.append({ 'c', 0, 0, {}, {} }); }
    void fillCell(int x, int y, int, int) override { calls.append({ 'f', x, y, {}, {} }); }
    void drawChar(int x, int y, QChar c, QColor color) override { calls.append({ 't', x, y, c, color }); }
};

// Answers from a script, then 0; records every range asked for.
struct ScriptedRandom {
    std::deque<int> answers;
    QList<int> ranges;
    int operator()(int n)
    {
        ranges << n;
        // A range of 0 gets an answer too, so a grid with no rows can be set up.
        if (answers.empty())
            return 0;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
};

} // namespace

class TestRain : public QObject {
    Q_OBJECT

private slots:
    void grid_data()
    {
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        // Partial cells are dropped: 452 / 8 gives 56 columns and 400 / 12 gives 33 rows.
        QTest::newRow("the window at 96 DPI") << QSize(452, 400) << 56 << 33;
        QTest::newRow("narrower than a cell") << QSize(7, 400) << 0 << 33;
        QTest::newRow("lower than a cell") << QSize(452, 11) << 56 << 0;
    }

    void grid()
    {
        QFETCH(QSize, outer);
        QFETCH(int, columns);
        QFETCH(int, rows);
        ScriptedRandom random;
        // Passed by reference, so the ranges read below are the ones this object recorded.
        Rain rain(std::ref(random));
        Recorder target;
        rain.StartMatrix(outer.width(), outer.height(), target);
        QCOMPARE(rain.matrixWidth, columns);
        QCOMPARE(rain.matrixHeight, rows);
        QCOMPARE(rain.dropCount, 2 * columns);
        QCOMPARE(target.calls.size(), 1);
        QCOMPARE(target.calls[0].kind, 'c');
        // Starts as zeros. With no columns there are no drops, the loop is skipped and all_of
        // holds for the empty list.
        QList<int> perColumn(columns);
        for (int i = 0; i < rain.dropCount; ++i) {
            QCOMPARE(rain.drops[size_t(i)].column, i % columns);
            ++perColumn[rain.drops[size_t(i)].column];
        }
        QVERIFY(std::all_of(perColumn.begin(), perColumn.end(), [](int n) { return n == 2; }));
        // Each drop took its row, speed and brightness from ranges of the grid's rows, 3 and 100.
        QCOMPARE(random.ranges.size(), 3 * rain.dropCount);
        for (qsizetype i = 0; i < random.ranges.size(); i += 3)
            QCOMPARE(random.ranges.mid(i, 3), QList<int>({ rows, 3, 100 }));
        rain.StepMatrix(target);
        QCOMPARE(rain.frameCount, 1);
        // A tick on a grid of no rows has to work as well; row 0 is then the only one to erase.
        if (rows == 0) {
            for (int i = 0; i < rain.dropCount; ++i)
                QCOMPARE(rain.eraseRow(rain.drops[size_t(i)].row), 0);
        }
    }

    void colours_data()
    {
        QTest::addColumn<int>("brightness");
        QTest::addColumn<QColor>("head");
        QTest::addColumn<QColor>("trail");
        // Each trail channel is a third of the head's, rounded down: 148, 252, 98 gives 49, 84,
        // 32.
        QTest::newRow("99") << 99 << QColor(148, 252, 98) << QColor(49, 84, 32);
        QTest::newRow("50") << 50 << QColor(74, 127, 49) << QColor(24, 42, 16);
        QTest::newRow("0") << 0 << QColor(Qt::black) << QColor(Qt::black);
    }

    void colours()
    {
        QFETCH(int, brightness);
        QFETCH(QColor, head);
        QFETCH(QColor, trail);
        QCOMPARE(Rain::headColor(brightness), head);
        QCOMPARE(Rain::trailColor(brightness), trail);
    }

    void eraseRows_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("erased");
        // The expected rows all fit one rule: 40 rows above the head, wrapped within height + 1.
        // For 33 rows and a head at 10, 10 - 40 = -30 and -30 + 34 = 4; at 0, -40 + 68 = 28. With
        // 50 rows and a head at 45 nothing wraps: 45 - 40 = 5.
        QTest::newRow("33 rows, head at 0") << 33 << 0 << 28;
        QTest::newRow("33 rows, head at 10") << 33 << 10 << 4;
        QTest::newRow("33 rows, head at 20") << 33 << 20 << 14;
        QTest::newRow("33 rows, head at 34") << 33 << 34 << 28;
        QTest::newRow("50 rows, head at 45") << 50 << 45 << 5;
        QTest::newRow("50 rows, head at 10") << 50 << 10 << 21;
    }

    void eraseRows()
    {
        QFETCH(int, height);
        QFETCH(int, row);
        QFETCH(int, erased);
        Rain rain([](int) { return 0; });
        rain.matrixHeight = height;
        QCOMPARE(rain.eraseRow(row), erased);
        // And the cell drawn black is that row's, in the drop's column.
        Recorder target;
        // TDrop lists column, row, speed and brightness. The fill comes first among a drop's
        // calls, hence calls[0].
        rain.DrawDrop(target, TDrop { 3, row, 1, 50 }, u'z');
        QCOMPARE(target.calls[0].kind, 'f');
        QCOMPARE(QPoint(target.calls[0].x, target.calls[0].y), QPoint(3 * 8, erased * 12));
    }

    void aDropDrawsItsHeadAndTheTrailAbove()
    {
        Rain rain([](int) { return 0; });
        rain.matrixHeight = 33;
        Recorder target;
        rain.DrawDrop(target, TDrop { 2, 5, 1, 99 }, u'e');
        QCOMPARE(target.calls.size(), 3);
        QCOMPARE(target.calls[1].kind, 't');
        QCOMPARE(QPoint(target.calls[1].x, target.calls[1].y), QPoint(16, 4 * 12));
        QCOMPARE(target.calls[1].color, Rain::trailColor(99));
        QCOMPARE(QPoint(target.calls[2].x, target.calls[2].y), QPoint(16, 5 * 12));
        QCOMPARE(target.calls[2].color, Rain::headColor(99));
        QCOMPARE(target.calls[2].c, QChar(u'e'));
        // A head in the top row has no cell above it.
        Recorder top;
        rain.DrawDrop(top, TDrop { 2, 0, 1, 99 }, u'e');
        QCOMPARE(top.calls.size(), 2);
        QCOMPARE(top.calls[1].y, 0);
    }

    void aSlowDropMovesOnEveryThirdTick()
    {
        Rain rain([](int) { return 0; });
        Recorder target;
        rain.StartMatrix(8, 400, target); // one column, two drops
        // Replaces what StartMatrix drew; with dropCount at 1 the second drop stays out of the
        // counts.
        rain.drops[0] = TDrop { 0, 10, 3, 60 };
        rain.dropCount = 1;
        QList<int> rows;
        int texts = 0;
        for (int tick = 0; tick < 7; ++tick) {
            target.calls.clear();
            rain.StepMatrix(target);
            rows << rain.drops[0].row;
            texts += int(std::count_if(
                target.calls.begin(), target.calls.end(), [](const Recorder::Call& c) { return c.kind == 't'; }));
        }
        // The drop moves when the tick number, counted from 0, is a multiple of its speed: ticks
        // 0, 3 and 6.
        QCOMPARE(rows, QList<int>({ 11, 11, 11, 12, 12, 12, 13 }));
        QCOMPARE(texts, 14); // drawn on every tick, head and trail
    }

    void aDropStartsOverPastTheBottom()
    {
        ScriptedRandom random;
        Rain rain(std::ref(random));
        Recorder target;
        rain.StartMatrix(8, 400, target);
        rain.dropCount = 1;
        // At row 34 of a 33-row grid the drop is still drawn once before it restarts.
        rain.drops[0] = TDrop { 0, rain.matrixHeight + 1, 1, 80 };
        // The character, then the new speed (1 + 1) and brightness.
        random.answers = { 0, 1, 42 };
        rain.StepMatrix(target);
        QCOMPARE(target.calls.last().y, (rain.matrixHeight + 1) * 12); // drawn at the last row
        QCOMPARE(rain.drops[0].row, 0);
        QCOMPARE(rain.drops[0].speed, 2);
        QCOMPARE(rain.drops[0].brightness, 42);
        QCOMPARE(rain.drops[0].column, 0);
        target.calls.clear();
        rain.StepMatrix(target);
        QCOMPARE(target.calls.last().y, 0); // from the next tick on, at the top
    }

    void onlyTheLettersOfTheTextFall()
    {
        QRandomGenerator generator(20261216);
        // Held by reference so that the sequence goes on from call to call; the fixed seed makes
        // each run count the same letters. bounded needs a positive limit, so 0 is answered here.
        Rain rain([&generator](int n) { return n > 0 ? int(generator.bounded(n)) : 0; });
        Recorder target;
        rain.StartMatrix(452, 400, target);
        QMap<QChar, int> seen;
        for (int tick = 0; tick < 20; ++tick) {
            target.calls.clear();
            rain.StepMatrix(target);
            // The head of each drop: the last text of its draw.
            for (const Recorder::Call& call : target.calls) {
                if (call.kind == 'f')
                    continue;
                // Only fills are skipped, so the text above a head counts as well.
                ++seen[call.c];
            }
        }
        // QMap returns its keys sorted, whatever order the letters fell in.
        QCOMPARE(seen.keys(), QList<QChar>({ u'e', u'l', u'z' }));
        int total = 0;
        for (int n : seen)
            total += n;
        // Each count must lie within 10 percent of a third: with a total of 4200, between 1260 and
        // 1540.
        for (int n : seen)
            QVERIFY2(qAbs(n * 3.0 / total - 1.0) < 0.1, qPrintable(QString::number(n) + "/" + QString::number(total)));
    }

    void noMoreThanTheTableHolds()
    {
        Rain rain([](int) { return 0; });
        Recorder target;
        rain.StartMatrix(8 * 3000, 400, target); // 6000 drops asked for
        QCOMPARE(rain.dropCount, Rain::MaxDrops);
    }
};

// No GUI application is needed: the colours are plain values and nothing is painted.
QTEST_GUILESS_MAIN(TestRain)
#include "tst_rain.moc"

/*
 * Puts a list model through the edits RowsHistory offers and checks that undo and redo bring back
 * the exact rows, names and selections. The edits go through the history, which changes the model
 * it was built on, and the tests then read that model directly. Rows put in with appendRows before
 * the history exists are the starting point and not a step. The _data methods keep an edit as a
 * Change, a function the test runs on a fresh history of its own.
 */
#include "imagelist/rows_history.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <numeric>

using namespace mirevo;
using imagelist::ImageRow;
using imagelist::ImageRowsModel;
using imagelist::RowSelection;
using imagelist::RowsHistory;

namespace {

// The number goes into the path and both sides of the size, so a row restored with another row's
// size shows: numbered(2, 500) gives p500 at 600 by 550 and p501 at 601 by 551.
QList<ImageRow> numbered(int count, int from = 0)
{
    QList<ImageRow> rows;
    for (int i = from; i < from + count; ++i)
        rows.append({ QStringLiteral("/photos/p%1.jpg").arg(i), 100 + i, 50 + i });
    return rows;
}

// Cuts each path down to its bare name, so "/photos/p12.jpg" becomes "p12" and the expected lists
// stay short.
QStringList names(const ImageRowsModel& model)
{
    QStringList out;
    for (const ImageRow& row : model.rows())
        out.append(row.path.section(u'/', -1).section(u'.', 0, 0));
    return out;
}

// Both ends count: range(0, 89) has 90 entries.
QList<int> range(int first, int last)
{
    QList<int> out;
    for (int i = first; i <= last; ++i)
        out.append(i);
    return out;
}

using Change = std::function<void(RowsHistory&)>;

} // namespace

// Stands outside the unnamed namespace because the macro specializes a Qt template, which has to
// be done at global scope.
Q_DECLARE_METATYPE(Change)

class RowsHistoryTest : public QObject {
    Q_OBJECT

private slots:
    void everyStepUndoesAndRedoes_data();
    void everyStepUndoesAndRedoes();
    void aChangeThatKeepsTheOrderIsNoStep_data();
    void aChangeThatKeepsTheOrderIsNoStep();
    void randomEditsUndoToTheStartAndRedoToTheEnd();
    void batchesOfOneAddAreOneStep();
    void aNewStepDropsWhatWasUndone();
    void historyStaysWithinItsBytes();
};

void RowsHistoryTest::everyStepUndoesAndRedoes_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("firstAfter"); // the first rows after the change

    // Each change is given this same selection, and the test expects undo to return it.
    const RowSelection sel { { 2, 3 } };
    QTest::newRow("exchange") << Change([=](RowsHistory& h) { h.exchangeRows(2, 1, "Move Up", sel); }) << "Move Up"
                              << QStringList { "p0", "p2", "p1", "p3" };
    // The row is taken out and put back in, so the rows between move along by one. An exchange of
    // rows 3 and 0 would give p3, p1, p2, p0 instead.
    QTest::newRow("to the top") << Change([=](RowsHistory& h) { h.moveRowTo(3, 0, "Move to Top", sel); })
                                << "Move to Top" << QStringList { "p3", "p0", "p1", "p2" };
    QTest::newRow("to the bottom") << Change([=](RowsHistory& h) { h.moveRowTo(0, 99, "Move to Bottom", sel); })
                                   << "Move to Bottom" << QStringList { "p1", "p2", "p3", "p4" };
    // The rows need not be neighbours. They land together in their old order, ahead of the row
    // that was number 1 before the move.
    QTest::newRow("a block dragged up") << Change([=](RowsHistory& h) {
        h.moveRowsBefore({ 5, 7, 8 }, 1, "Move 3 Images", sel);
    }) << "Move 3 Images" << QStringList { "p0", "p5", "p7", "p8", "p1" };
    // A destination of -1 stands for the place behind the last row.
    QTest::newRow("a block dragged to the end") << Change([=](RowsHistory& h) {
        h.moveRowsBefore({ 0, 1 }, -1, "Move 2 Images", sel);
    }) << "Move 2 Images" << QStringList { "p2", "p3" };
    // Entry k names the old row, counted from the first one, that goes to place k. Rows p1, p2, p3
    // with { 2, 0, 1 } become p3, p1, p2; read the other way round, the result would be p2, p3,
    // p1.
    QTest::newRow("a stretch reordered") << Change([=](RowsHistory& h) {
        h.reorder(1, { 2, 0, 1 }, "Sort by Name", sel);
    }) << "Sort by Name" << QStringList { "p0", "p3", "p1", "p2", "p4" };
    // The row numbers all refer to the list before the removal: p0, p2 and p3 go, and not whatever
    // has moved up into their places.
    QTest::newRow("a few rows removed") << Change([=](RowsHistory& h) {
        h.removeRowsAt({ 0, 2, 3 }, "Delete 3 Images", sel);
    }) << "Delete 3 Images" << QStringList { "p1", "p4", "p5" };
    // No two of these 50 rows touch, so undo has to fill 50 separate gaps, where the long run
    // below leaves just one.
    QList<int> everyOther;
    for (int i = 0; i < 100; i += 2)
        everyOther.append(i);
    QTest::newRow("many scattered rows removed")
        << Change([=](RowsHistory& h) { h.removeRowsAt(everyOther, "Delete 50 Images", sel); }) << "Delete 50 Images"
        << QStringList { "p1", "p3", "p5" };
    QTest::newRow("a long run removed") << Change([=](RowsHistory& h) {
        h.removeRowsAt(range(0, 89), "Delete 90 Images", sel);
    }) << "Delete 90 Images" << QStringList { "p90", "p91" };
    QTest::newRow("clear") << Change([=](RowsHistory& h) { h.clear("Clear", sel); }) << "Clear" << QStringList {};
    // Append takes no name: the history makes "Add 2 Images" from the number of rows. The 7 is the
    // number of the command the batch belongs to.
    QTest::newRow("append") << Change([=](RowsHistory& h) { h.append(numbered(2, 100), 7, sel); }) << "Add 2 Images"
                            << QStringList { "p0", "p1" };
    // The append carries the same command number as the replacement, so it joins that step. The
    // step keeps its own name and selection, and a single undo brings back the 100 rows.
    QTest::newRow("replace in two batches") << Change([=](RowsHistory& h) {
        h.replaceAll(numbered(2, 500), 8, "Open Page", sel);
        h.append(numbered(1, 502), 8, {});
    }) << "Open Page" << QStringList { "p500", "p501", "p502" };
}

void RowsHistoryTest::everyStepUndoesAndRedoes()
{
    QFETCH(Change, change);
    QFETCH(QString, name);
    QFETCH(QStringList, firstAfter);

    ImageRowsModel model;
    model.appendRows(numbered(100));
    RowsHistory history(model);
    // A copy of the list as it is now; Qt's copy-on-write keeps later changes to the model out of
    // it.
    const QList<ImageRow> before = model.rows();
    change(history);
    const QList<ImageRow> after = model.rows();
    // The minimum keeps first() inside the list when a change leaves fewer rows than expected; the
    // shorter result then fails the comparison.
    QCOMPARE(names(model).first(std::min<qsizetype>(firstAfter.size(), model.rowCount())), firstAfter);
    QVERIFY(history.canUndo());
    QCOMPARE(history.undoName(), name);

    // Undo returns the selection from before the step and keeps the one it is given, which redo
    // must hand back below. It differs from { 2, 3 } so that a mix-up shows.
    const RowSelection selectionAfter { { 0, 0 }, { 5, 9 } };
    QCOMPARE(history.undo(selectionAfter), (RowSelection { { 2, 3 } }));
    QCOMPARE(model.rows(), before); // sizes too
    QVERIFY(!history.canUndo());
    QCOMPARE(history.redoName(), name);

    QCOMPARE(history.redo({ { 2, 3 } }), selectionAfter);
    QCOMPARE(model.rows(), after);
    // A second undo shows that redo left the step whole. The empty selection passed in has no
    // bearing on what comes back.
    QCOMPARE(history.undo({}), (RowSelection { { 2, 3 } }));
    QCOMPARE(model.rows(), before);
}

void RowsHistoryTest::aChangeThatKeepsTheOrderIsNoStep_data()
{
    QTest::addColumn<Change>("change");
    const RowSelection sel { { 2, 2 } };
    QTest::newRow("a row exchanged with itself") << Change([=](RowsHistory& h) { h.exchangeRows(2, 2, "Up", sel); });
    QTest::newRow("a row moved to its place") << Change([=](RowsHistory& h) { h.moveRowTo(3, 3, "Top", sel); });
    // Row 4 already follows rows 2 and 3, so putting them ahead of it changes nothing.
    QTest::newRow("a block dragged before the row after it") << Change([=](RowsHistory& h) {
        h.moveRowsBefore({ 2, 3 }, 4, "Move 2 Images", sel);
    });
    // The destination is itself one of the rows being moved.
    QTest::newRow("a block dragged onto itself") << Change([=](RowsHistory& h) {
        h.moveRowsBefore({ 2, 3 }, 3, "Move 2 Images", sel);
    });
    QTest::newRow("the last rows dragged below the last") << Change([=](RowsHistory& h) {
        h.moveRowsBefore({ 98, 99 }, -1, "Move 2 Images", sel);
    });
    QTest::newRow("a stretch put in its own order") << Change([=](RowsHistory& h) {
        h.reorder(5, { 0, 1, 2 }, "Sort by Name", sel);
    });
    QTest::newRow("one row reversed") << Change([=](RowsHistory& h) { h.reorder(7, { 0 }, "Reverse Order", sel); });
    QTest::newRow("nothing removed") << Change([=](RowsHistory& h) { h.removeRowsAt({}, "Delete", sel); });
}

void RowsHistoryTest::aChangeThatKeepsTheOrderIsNoStep()
{
    QFETCH(Change, change);
    ImageRowsModel model;
    model.appendRows(numbered(100));
    RowsHistory history(model);
    // These three calls leave one step to undo and one to redo, so the checks at the end can
    // notice the loss of either.
    history.exchangeRows(0, 1, "Move Down", {});
    history.moveRowTo(0, 5, "Move to Bottom", {});
    history.undo({});
    const QList<ImageRow> before = model.rows();
    QSignalSpy changed(&history, &RowsHistory::changed);
    change(history);
    QCOMPARE(model.rows(), before);
    QCOMPARE(changed.count(), 0);
    // Neither a step to take back nor the loss of the one that was undone.
    QCOMPARE(history.undoName(), QStringLiteral("Move Down"));
    QCOMPARE(history.redoName(), QStringLiteral("Move to Bottom"));
}

void RowsHistoryTest::randomEditsUndoToTheStartAndRedoToTheEnd()
{
    // A seeded walk of every kind of step, with the list checked against its state at each step on the way back
    // and forth.
    for (quint32 seed = 1; seed <= 30; ++seed) {
        // The same seed gives the same numbers, so a failure can be repeated from the seed in its
        // message. std::shuffle may use them differently in another standard library.
        QRandomGenerator random(seed);
        ImageRowsModel model;
        model.appendRows(numbered(40));
        RowsHistory history(model);
        // Holds the start and then one entry for each change that altered the list. As an edit
        // without effect is no step, there is always one state more than there are steps.
        QList<QList<ImageRow>> states { model.rows() };
        // Grows by 10 while a batch has at most 5 rows, so no path comes twice and a replacement
        // always alters the list.
        int added = 1000;
        for (int step = 0; step < 40; ++step) {
            const int n = model.rowCount();
            const auto pick = [&] { return int(random.bounded(std::max(n, 1))); };
            QList<int> some;
            for (int i = 0; i < n; ++i)
                if (random.bounded(4) == 0)
                    some.append(i);
            // An empty list offers only the append, as the other edits need a row to pick.
            switch (random.bounded(n == 0 ? 1 : 8)) {
            case 0:
                // The step number serves as the command number. It differs each time, so two
                // appends in a row stay two steps and match two states.
                history.append(numbered(1 + int(random.bounded(5)), added), quint64(step), {});
                added += 10;
                break;
            case 1:
                history.exchangeRows(pick(), pick(), "x", {});
                break;
            case 2:
                history.moveRowTo(pick(), pick(), "x", {});
                break;
            case 3:
                history.moveRowsBefore(some, random.bounded(3) == 0 ? -1 : pick(), "x", {});
                break;
            // Reorders from a random row to the end. pick() is below n, so the stretch has at
            // least one row; with just one, nothing changes.
            case 4: {
                const int first = pick();
                std::vector<int> order(size_t(n - first));
                std::iota(order.begin(), order.end(), 0);
                std::shuffle(order.begin(), order.end(), random);
                history.reorder(first, order, "x", {});
                break;
            }
            case 5:
                history.removeRowsAt(some, "x", {});
                break;
            // Clears in about one step of 32, so that the list is seldom empty.
            case 6:
                if (random.bounded(4) == 0)
                    history.clear("x", {});
                break;
            case 7:
                history.replaceAll(numbered(1 + int(random.bounded(5)), added), quint64(step), "x", {});
                added += 10;
                break;
            }
            if (model.rows() != states.last())
                states.append(model.rows());
        }
        // The last state is the present one, so the way back begins at the one before it.
        for (qsizetype i = states.size() - 2; i >= 0; --i) {
            QVERIFY(history.canUndo());
            history.undo({});
            QVERIFY2(model.rows() == states[i], qPrintable(QStringLiteral("seed %1, undo to %2").arg(seed).arg(i)));
        }
        QVERIFY(!history.canUndo());
        for (qsizetype i = 1; i < states.size(); ++i) {
            history.redo({});
            QVERIFY2(model.rows() == states[i], qPrintable(QStringLiteral("seed %1, redo to %2").arg(seed).arg(i)));
        }
        QVERIFY(!history.canRedo());
    }
}

void RowsHistoryTest::batchesOfOneAddAreOneStep()
{
    ImageRowsModel model;
    RowsHistory history(model);
    history.append(numbered(3), 1, {});
    // The same command number as the batch before, so both make one step and its name is counted
    // anew: 3 + 4 = 7.
    history.append(numbered(4, 3), 1, {});
    QCOMPARE(history.undoName(), QStringLiteral("Add 7 Images"));
    history.append(numbered(1, 7), 2, {}); // the next command
    QCOMPARE(history.undoName(), QStringLiteral("Add 1 Image"));
    history.undo({});
    QCOMPARE(model.rowCount(), 7);
    history.undo({});
    QCOMPARE(model.rowCount(), 0);

    // A change between two batches of one command splits it.
    history.append(numbered(3), 3, {});
    // Leaves p1 and p2, and puts a step of its own between the two batches of command 3.
    history.removeRowsAt({ 0 }, "Delete 1 Image", {});
    history.append(numbered(2, 3), 3, {});
    QCOMPARE(names(model), (QStringList { "p1", "p2", "p3", "p4" }));
    // Takes back only p3 and p4. Had the second batch joined the first, its undo would have had to
    // reach past the removal.
    history.undo({});
    QCOMPARE(names(model), (QStringList { "p1", "p2" }));
}

void RowsHistoryTest::aNewStepDropsWhatWasUndone()
{
    ImageRowsModel model;
    model.appendRows(numbered(5));
    RowsHistory history(model);
    history.moveRowTo(4, 0, "Move to Top", {});
    history.undo({});
    QVERIFY(history.canRedo());
    // The list has taken another way here, so the move that was undone no longer fits it and can't
    // be redone.
    history.exchangeRows(0, 1, "Move Down", {});
    QVERIFY(!history.canRedo());
    QCOMPARE(history.redoName(), QString());
    history.undo({});
    // Only the exchange was left to undo; the dropped move is in neither direction.
    QVERIFY(!history.canUndo());
    QCOMPARE(names(model), (QStringList { "p0", "p1", "p2", "p3", "p4" }));
}

void RowsHistoryTest::historyStaysWithinItsBytes()
{
    // A hundred sorts of a 100,000-row list fit in the default limit, and all of them stay undoable.
    constexpr int Rows = 100000;
    ImageRowsModel model;
    model.appendRows(numbered(Rows));
    const QList<ImageRow> start = model.rows();
    RowsHistory history(model);
    QRandomGenerator random(7);
    std::vector<int> order(Rows);
    std::iota(order.begin(), order.end(), 0);
    for (int i = 0; i < 100; ++i) {
        std::shuffle(order.begin(), order.end(), random);
        history.reorder(0, order, "Sort by Name", {});
    }
    // The bound is 67,108,864 bytes, or some 671,000 for each sort. One four-byte number per row
    // makes 40,000,000 for all hundred; two per row would make 80,000,000 and be too many.
    QVERIFY2(history.bytes() < 64 * 1024 * 1024, qPrintable(QString::number(history.bytes())));
    int undone = 0;
    while (history.canUndo()) {
        history.undo({});
        ++undone;
    }
    // Counting the undos shows that no old step was dropped to save room.
    QCOMPARE(undone, 100);
    QVERIFY(model.rows() == start);

    // Under a small limit the oldest steps go; the newest is kept even when it alone is over the limit.
    ImageRowsModel small;
    small.appendRows(numbered(1000));
    // The second argument is the limit in bytes.
    RowsHistory limited(small, 10000);
    // Fifty small older steps, there to be dropped. An even number of exchanges also leaves the
    // rows in their first order.
    for (int i = 0; i < 50; ++i)
        limited.exchangeRows(0, 1, "Move Down", {});
    limited.clear("Clear", {});
    // The clear has to keep 1000 rows, which takes more than the limit on its own, and it stays
    // all the same.
    QVERIFY(limited.bytes() > 10000);
    QCOMPARE(limited.undoName(), QStringLiteral("Clear"));
    limited.undo({});
    QCOMPARE(small.rowCount(), 1000);
    // With the clear undone nothing else is left, so the fifty exchanges are gone, while the clear
    // itself can still be redone.
    QVERIFY(!limited.canUndo());
    QVERIFY(limited.canRedo());
}

QTEST_GUILESS_MAIN(RowsHistoryTest)
#include "tst_rows_history.moc"

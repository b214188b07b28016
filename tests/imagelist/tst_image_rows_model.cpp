/*
 * Checks the list model's editing operations: exchanging, moving and removing rows, and the text
 * shown for sizes. Each row is filled with a size derived from its one-letter path, so a result
 * can be compared as a short string that also reveals a size separated from its path. Most tests
 * attach Qt's model tester before filling the model, so that it follows the change signals from
 * the first insertion on. Persistent indices taken before an operation show whether views would
 * keep hold of the right rows.
 */
#include "imagelist/image_rows_model.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace mirevo::imagelist;

namespace {

// A model of rows named by the letters of `names`, each with a size of its own.
void fill(ImageRowsModel& model, const QString& names)
{
    // Width is the letter's code and height twice that: A, code 65, becomes 65 by 130. Names must
    // therefore be single letters for the check in names() to hold.
    QList<ImageRow> rows;
    for (QChar c : names)
        rows.append({ QString(c), c.unicode(), c.unicode() * 2 });
    model.appendRows(rows);
}

// Reads the rows back as a string and puts "!" after any row whose size no longer fits its letter,
// so one comparison covers both order and content. Rows need a path that is not empty, as its
// first letter is looked at.
QString names(const ImageRowsModel& model)
{
    QString result;
    for (const ImageRow& row : model.rows()) {
        result += row.path;
        if (row.width != row.path[0].unicode() || row.height != 2 * row.width)
            result += u'!'; // a size parted from its path
    }
    return result;
}

} // namespace

class TestImageRowsModel : public QObject {
    Q_OBJECT

private slots:
    void exchangeRows_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<QString>("after");
        // The first row is given as the larger number on purpose: the order of the two arguments
        // must not matter.
        QTest::newRow("neighbours") << 2 << 1 << "ACBDE";
        QTest::newRow("far apart") << 0 << 4 << "EBCDA";
        QTest::newRow("a row with itself") << 3 << 3 << "ABCDE";
    }

    void exchangeRows()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(QString, after);
        ImageRowsModel model;
        // Must exist before the rows are added. It listens to the model's signals and fails the
        // test when they do not match the rows, for instance when a change is not announced.
        QAbstractItemModelTester tester(&model);
        fill(model, QStringLiteral("ABCDE"));
        const QPersistentModelIndex followed = model.index(a, 0);
        model.exchangeRows(a, b);
        QCOMPARE(names(model), after);
        QCOMPARE(followed.row(), a); // the row stays; only its content changes
    }

    void moveRowTo_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("after");
        QTest::newRow("to the top") << 3 << 0 << "DABCE";
        QTest::newRow("to the bottom") << 1 << 4 << "ACDEB";
        // The target is the row's final place, counted after the move: B goes from 1 to 2. Qt's
        // own move call would name 3 here, the row to insert before, so the model has to convert
        // when moving down.
        QTest::newRow("one down") << 1 << 2 << "ACBDE";
        QTest::newRow("first to top") << 0 << 0 << "ABCDE";
        QTest::newRow("last to bottom") << 4 << 4 << "ABCDE";
    }

    void moveRowTo()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, after);
        ImageRowsModel model;
        QAbstractItemModelTester tester(&model);
        fill(model, QStringLiteral("ABCDE"));
        const QPersistentModelIndex moved = model.index(from, 0);
        model.moveRowTo(from, to);
        QCOMPARE(names(model), after);
        QCOMPARE(moved.row(), to);
    }

    void moveRowsBefore_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QList<int>>("moved");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("after");
        // A target of -1 means after the last row. The dragged rows B and D keep their order and
        // land together.
        QTest::newRow("two rows below the last") << "ABCDEF" << QList<int> { 1, 3 } << -1 << "ACEFBD";
        QTest::newRow("two rows before the first") << "ABCDEF" << QList<int> { 2, 5 } << 0 << "CFABDE";
        // Rows are taken from both sides of the target D, which itself shifts: A and F end just
        // before it, giving BC, AF, DE.
        QTest::newRow("block before a row in between") << "ABCDEF" << QList<int> { 0, 5 } << 3 << "BCAFDE";
        QTest::newRow("a row dropped on itself") << "ABCDEF" << QList<int> { 2 } << 2 << "ABCDEF";
        // A dragged target cannot mark the place, so the next row that stays does: C is the
        // target, D is the first after it not dragged, and B, C, E land before D.
        QTest::newRow("target dragged, more dragged after it") << "ABCDEF" << QList<int> { 1, 2, 4 } << 2 << "ABCEDF";
        // No row after the target stays, so the block goes to the end: B, C, D, then A, E, F.
        QTest::newRow("target dragged, last non-dragged before it")
            << "ABCDEF" << QList<int> { 0, 4, 5 } << 4 << "BCDAEF";
        QTest::newRow("every row dragged") << "ABC" << QList<int> { 0, 1, 2 } << 1 << "ABC";
        QTest::newRow("nothing dragged") << "ABC" << QList<int> {} << 0 << "ABC";
    }

    void moveRowsBefore()
    {
        QFETCH(QString, before);
        QFETCH(QList<int>, moved);
        QFETCH(int, target);
        QFETCH(QString, after);
        ImageRowsModel model;
        QAbstractItemModelTester tester(&model);
        fill(model, before);
        QList<QPersistentModelIndex> followed;
        // Column 1 is used so that indices outside the first column are followed too.
        for (int r = 0; r < model.rowCount(); ++r)
            followed << QPersistentModelIndex(model.index(r, 1));
        model.moveRowsBefore(moved, target);
        QCOMPARE(names(model), after);
        // Every row ends in the list once, and persistent indices follow their rows.
        for (int r = 0; r < followed.size(); ++r)
            QCOMPARE(model.rows()[followed[r].row()].path, before.mid(r, 1));
    }

    void removeRowsAt_data()
    {
        QTest::addColumn<QList<int>>("removed");
        QTest::addColumn<QString>("after");
        QTest::newRow("nothing") << QList<int> {} << "ABCDEFGH";
        QTest::newRow("one") << QList<int> { 3 } << "ABCEFGH";
        // Covers a run at the start, a single row in the middle and a run at the end: A, B, E, G
        // and H go, leaving C, D and F.
        QTest::newRow("runs and singles") << QList<int> { 0, 1, 4, 6, 7 } << "CDF";
        QTest::newRow("all") << QList<int> { 0, 1, 2, 3, 4, 5, 6, 7 } << "";
    }

    void removeRowsAt()
    {
        QFETCH(QList<int>, removed);
        QFETCH(QString, after);
        ImageRowsModel model;
        QAbstractItemModelTester tester(&model);
        fill(model, QStringLiteral("ABCDEFGH"));
        model.removeRowsAt(removed);
        QCOMPARE(names(model), after);
    }

    // Every removed row is a run of its own, so 500 separate removals each shift what follows.
    // Unless earlier removals are allowed for, later ones would hit the wrong rows; done right,
    // row i is the one that was at 2 * i.
    void removeManyScatteredRows()
    {
        ImageRowsModel model;
        QList<ImageRow> rows;
        QList<int> odd;
        for (int i = 0; i < 1000; ++i) {
            rows.append({ QString::number(i), i, i });
            if (i % 2)
                odd << i;
        }
        model.appendRows(rows);
        model.removeRowsAt(odd);
        QCOMPARE(model.rowCount(), 500);
        for (int i = 0; i < 500; ++i)
            QCOMPARE(model.rows()[i].width, 2 * i);
    }

    void sizesShowAsText()
    {
        ImageRowsModel model;
        // The second row is given no size, and its cells must then be empty instead of showing a
        // placeholder number.
        model.appendRows({ { QStringLiteral("/a.png"), 640, 480 }, { QStringLiteral("/b.png") } });
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("640"));
        QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("480"));
        QCOMPARE(model.index(1, 1).data().toString(), QString());
        QCOMPARE(model.index(1, 2).data().toString(), QString());
    }
};

QTEST_GUILESS_MAIN(TestImageRowsModel)
#include "tst_image_rows_model.moc"

// Times the row operations of the image list on 100,000 rows, with a selection model attached as the window
// has one, so that persistent indices are kept up to date as they are there.
//
//   bench_rows [RUNS]

#include "imagelist/image_rows_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace mirevo::imagelist;

namespace {

// For each case and run, main refills one shared model, selects rows in it and times the operation
// alone, then prints the middle time. The fill comes before the selection because it replaces the
// rows to be selected.
constexpr int RowCount = 100000;

// Clearing first undoes what the last run moved or deleted. Folders hold 1,000 rows each: row
// 12345 becomes /photos/set12/IMG_12345.jpg.
void fill(ImageRowsModel& model)
{
    model.clear();
    QList<ImageRow> rows;
    rows.reserve(RowCount);
    for (int i = 0; i < RowCount; ++i)
        rows.append({ QStringLiteral("/photos/set%1/IMG_%2.jpg").arg(i / 1000).arg(i), 4000, 3000 });
    model.appendRows(rows);
}

// With step 2 this makes 50,000 ranges of one row and three columns, which cannot merge because
// the rows between them stay unselected. They reach the selection model in a single call.
void selectEvery(QItemSelectionModel& selection, int step)
{
    QItemSelection items;
    for (int r = 0; r < RowCount; r += step)
        items.select(selection.model()->index(r, 0), selection.model()->index(r, 2));
    selection.select(items, QItemSelectionModel::ClearAndSelect);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    ImageRowsModel model;
    QItemSelectionModel selection(&model);

    struct Case {
        const char* name;
        int selectionStep; // every n-th row selected before the operation; 0 for one row
        std::function<void()> operation;
    };
    // The same rows that selectEvery picks with step 2, in ascending order, so the drag and the
    // deletion act on the selected rows.
    QList<int> everyOther;
    for (int r = 0; r < RowCount; r += 2)
        everyOther << r;
    const Case cases[] = {
        { "exchange two rows (Up)", 0, [&] { model.exchangeRows(50000, 49999); } },
        { "move last row to the top", 0, [&] { model.moveRowTo(RowCount - 1, 0); } },
        { "move first row to the bottom", 0, [&] { model.moveRowTo(0, RowCount - 1); } },
        { "drag 50,000 rows to the top", 2, [&] { model.moveRowsBefore(everyOther, 0); } },
        { "delete 50,000 scattered rows", 2, [&] { model.removeRowsAt(everyOther); } },
    };
    std::printf("%d rows, %d runs, median\n", RowCount, runs);
    for (const Case& c : cases) {
        std::vector<double> ms;
        for (int r = 0; r < runs; ++r) {
            fill(model);
            if (c.selectionStep)
                selectEvery(selection, c.selectionStep);
            else
                selection.select(model.index(50000, 0), QItemSelectionModel::ClearAndSelect);
            QElapsedTimer timer;
            timer.start();
            c.operation();
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        // For an even number of runs this takes the upper of the two middle times: index 2 of 4.
        std::sort(ms.begin(), ms.end());
        std::printf("%-32s %10.3f ms\n", c.name, ms[ms.size() / 2]);
    }
    return 0;
}

#pragma once

#include "imagelist/row_sort.h"
#include "imagelist/rows_history.h"
#include "job.h"

#include <QTimer>
#include <atomic>

namespace mirevo::app {

class StatusProgress;

// The sort commands: the selected rows among the places they hold, or the whole list, as one step of the list's
// history. Keys that need the files (dates) or many rows are worked out on a worker, with a count and Cancel
// in the status bar once it takes longer than a moment.
class RowSorting : public Job {
    Q_OBJECT

public:
    RowSorting(QObject* parent, imagelist::RowsHistory& history, StatusProgress& status);
    ~RowSorting() override;

    // Sorts the rows at the sorted indices `selected`, or every row when fewer than two are selected; the step
    // is called `name` and undoes to `selection`.
    void sort(
        imagelist::SortKey key, QList<int> selected, const imagelist::RowSelection& selection, const QString& name);
    // Reverses the same rows at once.
    void reverse(QList<int> selected, const imagelist::RowSelection& selection, const QString& name);

private:
    // The count and Cancel of a sort that took longer than a moment go with it.
    void hideProgress();
    // The rows `selected` stand for, as sort() takes them.
    QList<int> placesOf(QList<int> selected) const;
    void apply(const std::vector<int>& order);

    imagelist::RowsHistory& m_history;
    StatusProgress& m_status;
    QList<int> m_places;
    QList<imagelist::ImageRow> m_rowsAtStart; // shares the list's rows until either changes
    bool m_progressShown = false;
    imagelist::RowSelection m_selection;
    QString m_name;
    std::atomic<qsizetype> m_done = 0;
    qsizetype m_total = 0;
    QTimer m_showProgress;
};

} // namespace mirevo::app

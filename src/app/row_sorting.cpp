/*
 * Sorts or reverses the chosen rows among the places they already hold. A request records its
 * places, selection, name and a copy of the list's rows; the order is then worked out at once or
 * as a Job, and apply() hands it to the history as one reorder. While a job is busy, new requests
 * are dropped, so these members belong to one request at a time.
 */
#include "row_sorting.h"

#include "status_progress.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace mirevo::app {

namespace {

// Name and size sorts of lists up to this size take a few milliseconds: they need no worker.
constexpr qsizetype RowsSortedAtOnce = 5000;

} // namespace

RowSorting::RowSorting(QObject* parent, imagelist::RowsHistory& history, StatusProgress& status)
    : Job(parent)
    , m_history(history)
    , m_status(status)
{
    m_showProgress.setSingleShot(true);
    // A sort that ends within 300 ms stops this timer in hideProgress() and never touches the
    // status bar.
    m_showProgress.setInterval(300);
    connect(&m_showProgress, &QTimer::timeout, this, [this] {
        if (!busy())
            return;
        // The total is 0 for keys that read no files, which gives the plain text.
        m_status.setText(m_total > 0 ? tr("Reading dates...") : tr("Sorting..."));
        m_status.startCount(m_total);
        // Counts posted before this moment were skipped, as nothing was being counted yet, so the
        // display catches up from m_done.
        m_status.setCount(m_done.load(std::memory_order_relaxed));
        m_status.offerCancel();
        m_progressShown = true;
    });
    connect(&m_status, &StatusProgress::cancelled, this, [this] {
        if (busy())
            cancel();
    });
}

RowSorting::~RowSorting()
{
    // Ended here, while m_done and the other members that the job's functions use still exist;
    // they are gone before the base class is destroyed.
    end();
}

QList<int> RowSorting::placesOf(QList<int> selected) const
{
    // A single selected row has nothing to be sorted among, so it stands for the whole list, as no
    // selection does.
    if (selected.size() >= 2)
        return selected;
    QList<int> all(m_history.rows().rowCount());
    std::iota(all.begin(), all.end(), 0);
    return all;
}

void RowSorting::sort(
    imagelist::SortKey key, QList<int> selected, const imagelist::RowSelection& selection, const QString& name)
{
    if (busy())
        return;
    m_places = placesOf(std::move(selected));
    if (m_places.size() < 2)
        return;
    m_selection = selection;
    m_name = name;
    m_rowsAtStart = m_history.rows().rows();
    // The job works on its own list of rows and does not read the history while it sorts.
    QList<imagelist::ImageRow> rows;
    rows.reserve(m_places.size());
    for (int place : m_places)
        rows.append(m_history.rows().rows()[place]);

    const bool readsFiles = key == imagelist::SortKey::DateTaken || key == imagelist::SortKey::FileDate;
    // Sorting 5000 rows by name is done here and 5001 go to the job; a date key goes there even
    // for two rows.
    if (!readsFiles && rows.size() <= RowsSortedAtOnce) {
        if (const auto order = imagelist::sortedOrder(rows, key))
            apply(*order);
        return;
    }
    m_done = 0;
    m_total = readsFiles ? rows.size() : 0;
    m_showProgress.start();
    // Shared by both functions below: the first fills it in, the second reads it.
    auto order = std::make_shared<std::optional<std::vector<int>>>();
    Job::start(
        [this, key, rows = std::move(rows), order] {
            imagelist::SortHooks hooks;
            hooks.stop = [this] { return stopping(); };
            hooks.progress = [this](qsizetype done, qsizetype) {
                // Relaxed is enough: the number is only displayed, and no other data depends on
                // it.
                m_done.store(done, std::memory_order_relaxed);
                post([this, done] {
                    if (m_status.counting())
                        m_status.setCount(done);
                });
            };
            *order = imagelist::sortedOrder(rows, key, hooks);
        },
        [this, order] {
            hideProgress();
            if (*order)
                apply(**order);
            // An order that never came leaves apply() uncalled, so the copy of the rows is let go
            // here.
            m_rowsAtStart = {};
        });
}

void RowSorting::reverse(QList<int> selected, const imagelist::RowSelection& selection, const QString& name)
{
    if (busy())
        return;
    m_places = placesOf(std::move(selected));
    m_selection = selection;
    m_name = name;
    m_rowsAtStart = m_history.rows().rows();
    apply(imagelist::reversedOrder(m_places.size()));
}

void RowSorting::apply(const std::vector<int>& order)
{
    // An order worked out for other rows would scramble these.
    const bool same = m_history.rows().rows() == std::exchange(m_rowsAtStart, {});
    // Also keeps first() and last() below from being called on an empty list, as when an empty
    // list is reversed.
    if (!same || m_places.size() < 2 || qsizetype(order.size()) != m_places.size())
        return;
    // The rows keep the places they held: the one that sorts i-th goes to the i-th of them.
    const int first = m_places.first();
    // Covers all rows from the first place to the last, and starts as "each stays". Places 2, 5, 7
    // with order 2, 0, 1 give 5, 1, 2, 0, 4, 3: row 7 goes to place 2, row 2 to 5 and row 5 to 7,
    // while 3, 4 and 6 stay. The places must be ascending for this.
    std::vector<int> stretch(size_t(m_places.last() - first + 1));
    std::iota(stretch.begin(), stretch.end(), 0);
    for (size_t i = 0; i < order.size(); ++i)
        stretch[size_t(m_places[qsizetype(i)] - first)] = m_places[order[i]] - first;
    m_history.reorder(first, std::move(stretch), m_name, m_selection);
}

void RowSorting::hideProgress()
{
    m_showProgress.stop();
    // The status bar is cleared only if this sort wrote to it.
    if (std::exchange(m_progressShown, false)) {
        m_status.clearText();
        m_status.endCount();
        m_status.hideCancel();
    }
}

} // namespace mirevo::app

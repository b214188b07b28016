/*
 * Makes each change to the model and records what is needed to reverse it. A new change goes
 * through push, which drops the steps that could be redone; undo and redo go through shift, which
 * carries one step from one stack to the other and applies it on the way. Steps refer to rows by
 * index, so they fit only the list as it stood at that point: they have to be applied in stack
 * order, and a change made to the model directly would put them out of step with it.
 */
#include "rows_history.h"

#include <algorithm>
#include <numeric>

namespace mirevo::imagelist {

namespace {

QString images(qsizetype count)
{
    return count == 1 ? RowsHistory::tr("1 Image") : RowsHistory::tr("%1 Images").arg(count);
}

// Where `order` says which row goes to a place, the result says where each row went: {2, 0, 1}
// gives {1, 2, 0}. Expects each index from 0 up exactly once.
std::vector<int> inverse(const std::vector<int>& order)
{
    std::vector<int> back(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        back[size_t(order[i])] = int(i);
    return back;
}

} // namespace

// Joins neighbours into one run: {1, 2, 3, 7} gives 1 to 3 and 7 to 7. The indices must be
// ascending, as only the latest run is looked at.
RowSelection spansOf(const QList<int>& sortedRows)
{
    RowSelection spans;
    for (int row : sortedRows) {
        if (!spans.empty() && spans.back().last + 1 == row)
            spans.back().last = row;
        else
            spans.push_back({ row, row });
    }
    return spans;
}

RowsHistory::RowsHistory(ImageRowsModel& rows, qsizetype byteLimit)
    : QObject(&rows)
    , m_rows(rows)
    , m_byteLimit(byteLimit)
{
}

QString RowsHistory::undoName() const
{
    if (m_undo.empty())
        return {};
    const Step& step = m_undo.back();
    return step.kind == Step::Append ? tr("Add %1").arg(images(step.b)) : step.name;
}

QString RowsHistory::redoName() const
{
    if (m_redo.empty())
        return {};
    const Step& step = m_redo.back();
    return step.kind == Step::Append ? tr("Add %1").arg(images(step.b)) : step.name;
}

void RowsHistory::append(const QList<ImageRow>& rows, quint64 command, const RowSelection& selection)
{
    if (rows.isEmpty())
        return;
    const int at = m_rows.rowCount();
    m_rows.appendRows(rows);
    // A batch joins the last step only if it starts where that step's rows end: a step with first
    // row 10 and 5 rows takes a batch at 15. With steps left to redo it goes through push instead,
    // which drops them.
    if (m_redo.empty() && !m_undo.empty()) {
        Step& last = m_undo.back();
        if ((last.kind == Step::Append || last.kind == Step::Replace) && last.command == command
            && last.a + last.b == at) {
            // Only the count grows. The rows are in the list, so the step's size in bytes stays
            // the same.
            last.b += int(rows.size());
            emit changed();
            return;
        }
    }
    push({ .kind = Step::Append, .selection = selection, .command = command, .a = at, .b = int(rows.size()) });
}

void RowsHistory::replaceAll(
    const QList<ImageRow>& rows, quint64 command, const QString& name, const RowSelection& selection)
{
    Step step { .kind = Step::Replace, .name = name, .selection = selection, .command = command };
    // Taken before the list is cleared. `a` stays 0, so that `a + b` is the end of the new rows
    // and later batches of the command can join.
    step.rows = m_rows.rows();
    step.b = int(rows.size());
    m_rows.clear();
    m_rows.appendRows(rows);
    push(std::move(step));
}

void RowsHistory::exchangeRows(int a, int b, const QString& name, const RowSelection& selection)
{
    if (a == b)
        return;
    m_rows.exchangeRows(a, b);
    push({ .kind = Step::Exchange, .name = name, .selection = selection, .a = a, .b = b });
}

void RowsHistory::moveRowTo(int from, int to, const QString& name, const RowSelection& selection)
{
    if (from == to)
        return;
    m_rows.moveRowTo(from, to);
    push({ .kind = Step::Move, .name = name, .selection = selection, .a = from, .b = to });
}

void RowsHistory::moveRowsBefore(
    const QList<int>& moved, int before, const QString& name, const RowSelection& selection)
{
    if (moved.isEmpty())
        return;
    // Kept as the order of the stretch between the first row that moves and the last, not of the whole list.
    const std::vector<int> order = orderMovingBefore(m_rows.rowCount(), moved, before);
    // Cuts off the rows at both ends that stay in place. Moving row 1 before row 4 in a list of 6
    // gives 0, 2, 3, 1, 4, 5; `first` becomes 1 and `last` 3, and the stretch 2, 3, 1 is stored as
    // 1, 2, 0.
    int first = 0;
    while (first < int(order.size()) && order[size_t(first)] == first)
        ++first;
    int last = int(order.size()) - 1;
    while (last >= first && order[size_t(last)] == last)
        --last;
    // The block already stands where it should go, so no step is made.
    if (first > last)
        return;
    std::vector<int> stretch(order.begin() + first, order.begin() + last + 1);
    for (int& row : stretch)
        row -= first;
    reorder(first, std::move(stretch), name, selection);
}

void RowsHistory::reorder(int first, std::vector<int> order, const QString& name, const RowSelection& selection)
{
    bool same = true;
    for (size_t i = 0; i < order.size() && same; ++i)
        same = order[i] == int(i);
    if (same)
        return;
    // Applied before the order is moved into the step below.
    m_rows.reorder(first, order);
    push({ .kind = Step::Reorder, .name = name, .selection = selection, .a = first, .places = std::move(order) });
}

void RowsHistory::removeRowsAt(const QList<int>& removed, const QString& name, const RowSelection& selection)
{
    if (removed.isEmpty())
        return;
    Step step { .kind = Step::Remove, .name = name, .selection = selection };
    step.places.assign(removed.begin(), removed.end());
    step.rows.reserve(removed.size());
    // Copied while the indices still fit the list, in the same order as `places`, so that undo can
    // pair each row with its place.
    for (int row : removed)
        step.rows.append(m_rows.rows()[row]);
    m_rows.removeRowsAt(removed);
    push(std::move(step));
}

void RowsHistory::clear(const QString& name, const RowSelection& selection)
{
    if (m_rows.rowCount() == 0)
        return;
    Step step { .kind = Step::Clear, .name = name, .selection = selection, .rows = m_rows.rows() };
    m_rows.clear();
    push(std::move(step));
}

void RowsHistory::push(Step step)
{
    // Their bytes are taken off the total before the steps go, or the total would stay too high
    // and trim would forget steps too early.
    for (Step& undone : m_redo)
        account(undone, -1);
    m_redo.clear();
    account(step, +1);
    m_undo.push_back(std::move(step));
    trim(true);
    emit changed();
}

RowSelection RowsHistory::undo(const RowSelection& selection)
{
    return shift(m_undo, m_redo, false, selection);
}

RowSelection RowsHistory::redo(const RowSelection& selection)
{
    return shift(m_redo, m_undo, true, selection);
}

RowSelection RowsHistory::shift(
    std::deque<Step>& from, std::deque<Step>& to, bool forward, const RowSelection& selection)
{
    if (from.empty())
        return selection;
    Step step = std::move(from.back());
    from.pop_back();
    // Taken off at the old size here and added again below, because apply moves rows in or out of
    // the step and the selection is exchanged.
    account(step, -1);
    apply(step, forward);
    // The selection of now is the one to come back to when the step goes the other way.
    RowSelection other = std::exchange(step.selection, selection);
    account(step, +1);
    to.push_back(std::move(step));
    trim(forward);
    emit changed();
    return other;
}

void RowsHistory::apply(Step& step, bool forward)
{
    switch (step.kind) {
    case Step::Append:
        if (forward) {
            m_rows.appendRows(step.rows);
            step.rows.clear();
        } else {
            // While the step is done, the list alone holds its rows, so they are copied out before
            // the removal. First row 10 and count 5 remove the indices 10 to 14.
            step.rows = m_rows.rows().mid(step.a, step.b);
            QList<int> tail(step.b);
            std::iota(tail.begin(), tail.end(), step.a);
            m_rows.removeRowsAt(tail);
        }
        break;
    case Step::Exchange:
        // Its own inverse, so the direction does not matter.
        m_rows.exchangeRows(step.a, step.b);
        break;
    case Step::Move:
        if (forward)
            m_rows.moveRowTo(step.a, step.b);
        else
            m_rows.moveRowTo(step.b, step.a);
        break;
    case Step::Reorder:
        m_rows.reorder(step.a, forward ? step.places : inverse(step.places));
        break;
    // The places count in the full list from before the removal, which is how insertRowsAt reads
    // them. The rows stay in the step in both directions.
    case Step::Remove:
        if (forward)
            m_rows.removeRowsAt(QList<int>(step.places.begin(), step.places.end()));
        else
            m_rows.insertRowsAt(step.places, step.rows);
        break;
    // Undo finds the list empty, so appending restores it whole.
    case Step::Clear:
        if (forward)
            m_rows.clear();
        else
            m_rows.appendRows(step.rows);
        break;
    case Step::Replace:
        // Whichever rows are not in the list are kept here.
        if (forward) {
            step.rows = m_rows.rows();
            m_rows.clear();
            m_rows.appendRows(std::exchange(step.added, {}));
        } else {
            step.added = m_rows.rows();
            m_rows.clear();
            m_rows.appendRows(std::exchange(step.rows, {}));
        }
        break;
    }
}

// Adding measures the step afresh and remembers the figure; taking off uses the remembered one, so
// that the total stays exact even if the step has changed since. A path of 40 characters counts 80
// bytes on top of the fixed amount per row.
void RowsHistory::account(Step& step, int sign)
{
    if (sign > 0) {
        // A removed row's path is held here alone once the list lets it go.
        qsizetype bytes = qsizetype(sizeof(Step)) + step.name.size() * 2
            + qsizetype(step.selection.size() * sizeof(RowSpan)) + qsizetype(step.places.size() * sizeof(int));
        for (const QList<ImageRow>* rows : { &step.rows, &step.added }) {
            for (const ImageRow& row : *rows)
                bytes += qsizetype(sizeof(ImageRow)) + 32 + row.path.size() * 2;
        }
        step.bytes = bytes;
    }
    m_bytes += sign * step.bytes;
}

// The front of each stack is furthest from now. With `keepNewestUndo` one undo step stays and all
// redo steps may go; without it, it is the other way round. A single step larger than the limit is
// kept, and the loop ends there.
void RowsHistory::trim(bool keepNewestUndo)
{
    // The steps furthest from now go first; the step just made, done again or undone stays.
    while (m_bytes > m_byteLimit) {
        if (m_undo.size() > (keepNewestUndo ? 1u : 0u)) {
            account(m_undo.front(), -1);
            m_undo.pop_front();
        } else if (m_redo.size() > (keepNewestUndo ? 0u : 1u)) {
            account(m_redo.front(), -1);
            m_redo.pop_front();
        } else {
            break;
        }
    }
}

} // namespace mirevo::imagelist

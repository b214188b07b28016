#pragma once

#include "image_rows_model.h"

#include <QObject>
#include <QString>
#include <deque>
#include <vector>

namespace mirevo::imagelist {

// Selected rows as runs of indices, first and last of each.
struct RowSpan {
    int first;
    int last;
    bool operator==(const RowSpan&) const = default;
};
using RowSelection = std::vector<RowSpan>;

// Every change of the image list, so that it can be taken back and done again. Each step keeps only what it
// changed (a new order of the rows it touched, removed rows with their places) and the selection of its moment.
// The history stays within a byte limit by forgetting its oldest steps; the newest step is always kept.
class RowsHistory : public QObject {
    Q_OBJECT

public:
    explicit RowsHistory(ImageRowsModel& rows, qsizetype byteLimit = 64 * 1024 * 1024);

    ImageRowsModel& rows() const { return m_rows; }

    // The changes. Each is one step; `selection` is what was selected just before it, and `name` what the step
    // is called after "Undo" and "Redo".
    // Rows of one add command (`command`, any number that the next command does not reuse) come in batches;
    // batches that follow each other make one step.
    void append(const QList<ImageRow>& rows, quint64 command, const RowSelection& selection);
    // The first batch of a command whose rows take the place of the whole list, as one step named `name`;
    // the command's later batches are appended to it.
    void replaceAll(const QList<ImageRow>& rows, quint64 command, const QString& name, const RowSelection& selection);
    void exchangeRows(int a, int b, const QString& name, const RowSelection& selection);
    void moveRowTo(int from, int to, const QString& name, const RowSelection& selection);
    void moveRowsBefore(const QList<int>& moved, int before, const QString& name, const RowSelection& selection);
    // See ImageRowsModel::reorder.
    void reorder(int first, std::vector<int> order, const QString& name, const RowSelection& selection);
    void removeRowsAt(const QList<int>& removed, const QString& name, const RowSelection& selection);
    void clear(const QString& name, const RowSelection& selection);

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    QString undoName() const;
    QString redoName() const;
    // Takes back the last step and gives the selection from before it; `selection` is the one of now, which a
    // redo brings back.
    RowSelection undo(const RowSelection& selection);
    RowSelection redo(const RowSelection& selection);

    // What the steps hold, roughly, in bytes.
    qsizetype bytes() const { return m_bytes; }

signals:
    void changed();

private:
    struct Step {
        enum Kind { Append, Exchange, Move, Reorder, Remove, Clear, Replace } kind;
        QString name {};
        RowSelection selection {}; // before the step when it is to undo, after it when it is to redo
        quint64 command = 0;
        int a = 0; // Append: first row; Exchange: one row; Move: from; Reorder: first row; Replace: 0
        int b = 0; // Append, Replace: count of the rows added; Exchange: the other row; Move: to
        std::vector<int> places {}; // Reorder: the order; Remove: the removed rows' indices
        QList<ImageRow> rows {}; // Remove, Clear, Replace: the removed rows; Append: its rows while undone
        QList<ImageRow> added {}; // Replace: its rows while undone
        qsizetype bytes = 0;
    };

    void push(Step step);
    // Moves the newest step of `from` to `to`, doing it again (`forward`) or taking it back.
    RowSelection shift(std::deque<Step>& from, std::deque<Step>& to, bool forward, const RowSelection& selection);
    void apply(Step& step, bool forward);
    void account(Step& step, int sign);
    void trim(bool keepNewestUndo);

    ImageRowsModel& m_rows;
    qsizetype m_byteLimit;
    qsizetype m_bytes = 0;
    std::deque<Step> m_undo;
    std::deque<Step> m_redo;
};

// The selection as runs, from the sorted indices of the selected rows.
RowSelection spansOf(const QList<int>& sortedRows);

} // namespace mirevo::imagelist

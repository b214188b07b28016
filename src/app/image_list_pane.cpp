/*
 * Shows one image model as both a list and a picture grid, and carries out the menu, shortcut,
 * button and drag commands on its rows. The two views share a single selection model, so a command
 * reads the selection the same way whichever view is on screen. A command that alters rows passes
 * m_history the change, a display name and the selection as it stood before, and undo and redo
 * apply the selection that the history hands back. Failures of the connected menu, button and drop
 * commands end in reportFailures. The constructor has to set the model, the picture cache and the
 * shared selection in that order.
 */
#include "image_list_pane.h"

#include "error_report.h"
#include "image_list_view.h"
#include "imagelist/image_rows_model.h"
#include "picture_grid.h"
#include "platform/shell.h"
#include "preview_window.h"
#include "row_pictures.h"
#include "widgets/artwork.h"
#include "widgets/keyboard.h"
#include "widgets/pixel_font.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace mirevo::app {

namespace {

QIcon picture(const QString& name)
{
    return widgets::artworkIcon(QStringLiteral(":/icons/%1").arg(name));
}

// The count as used in the names of history steps: 1 gives "1 Image" and 3 gives "3 Images".
// Callers leave early on an empty selection, so a step never reads "0 Images".
QString images(qsizetype count)
{
    return count == 1 ? ImageListPane::tr("1 Image") : ImageListPane::tr("%1 Images").arg(count);
}

} // namespace

ImageListPane::ImageListPane(QWidget* window, QWidget* area, QVBoxLayout* layout, imagelist::RowsHistory& history,
    platform::Dialogs& dialogs, platform::Shell& shell, std::shared_ptr<thumbs::DecodeBudget> budget)
    : QObject(window)
    , m_window(window)
    , m_area(area)
    , m_history(history)
    , m_rows(history.rows())
    , m_dialogs(dialogs)
    , m_shell(shell)
{
    // A command whose failure goes to the general error report instead of into Qt's event loop.
    const auto guarded = [this](std::function<void()> command) {
        // The command is captured by value, since the returned function stays connected long after
        // the constructor's locals are gone.
        return [this, command] { reportFailures(m_dialogs, m_window, command); };
    };
    ListView1 = new ImageListView(area);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setAccessibleName(tr("Images"));
    // Has to come before the shared selection model is set below, because setModel gives the view
    // a new selection model of its own.
    ListView1->setModel(&m_rows);
    ListView1->setFont(widgets::pixelFont(QStringLiteral("Tahoma"), 19));
    ListView1->setShowGrid(true);
    ListView1->setWordWrap(false);
    ListView1->setTextElideMode(Qt::ElideMiddle);
    ListView1->verticalHeader()->hide();
    ListView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows tall enough for their pictures.
    ListView1->verticalHeader()->setDefaultSectionSize(
        std::max(ListView1->fontMetrics().height() + 6, RowPictures::PictureBox.height() + 4));
    // From here on only the member may be used, as the parameter is empty after the move. The
    // cache is built on the budget and is itself passed to the list's pictures and to the grid,
    // which fixes the order of these steps.
    m_budget = std::move(budget);
    m_pictures = std::make_unique<thumbs::PictureCache>(*m_budget);
    new RowPictures(ListView1, imagelist::ImageRowsModel::FileColumn, RowPictures::Layout::BeforeText,
        RowPictures::PictureBox, *m_pictures);
    QHeaderView* header = ListView1->horizontalHeader();
    header->setFont(window->font());
    header->setHighlightSections(false);
    // The file column takes whatever the two fixed columns leave: a header 500 pixels wide gives
    // it 300.
    header->setSectionResizeMode(imagelist::ImageRowsModel::FileColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(imagelist::ImageRowsModel::WidthColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(imagelist::ImageRowsModel::HeightColumn, QHeaderView::Fixed);
    header->resizeSection(imagelist::ImageRowsModel::WidthColumn, 100);
    header->resizeSection(imagelist::ImageRowsModel::HeightColumn, 100);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(ListView1, 1);

    // The same rows as pictures, shown instead of the list; one selection for both, which outlives them.
    PictureGrid1 = new PictureGrid(area, m_rows, *m_pictures);
    PictureGrid1->setObjectName(QStringLiteral("PictureGrid1"));
    PictureGrid1->setAccessibleName(tr("Images"));
    auto* shared = new QItemSelectionModel(&m_rows, this);
    ListView1->setSelectionModel(shared);
    PictureGrid1->setSelectionModel(shared);
    // The pane starts with the list. shownView() reads this hidden state, so no separate flag has
    // to be kept in step with it.
    PictureGrid1->hide();
    layout->addWidget(PictureGrid1, 1);
    QWidget::setTabOrder(ListView1, PictureGrid1);

    PopupMenu1 = new QMenu(window);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto menuItem = [this](const char* name, const QString& text) {
        auto* a = PopupMenu1->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    QAction* preview = menuItem("Preview1", tr("Preview"));
    QAction* open = menuItem("Open1", tr("Open"));
    QAction* showInFileManager = menuItem("OpenwithExplorer1", tr("Show in Explorer"));
    PopupMenu1->addSeparator();
    QAction* remove = menuItem("Delete1", tr("Delete"));
    QAction* removeAll = menuItem("DeleteAll1", tr("Delete All"));
    // The Delete and Space keys of the list do what their menu items do.
    remove->setShortcut(QKeySequence::Delete);
    // With this context the key acts only while a widget holding the action has the focus, so
    // Delete and Space keep their usual meaning in other controls of the window. That is why the
    // actions are added to both views below, and not just to the menu.
    remove->setShortcutContext(Qt::WidgetShortcut);
    preview->setShortcut(QKeySequence(Qt::Key_Space));
    preview->setShortcutContext(Qt::WidgetShortcut);
    for (QAbstractItemView* view : views()) {
        view->addAction(remove);
        view->addAction(preview);
    }
    connect(preview, &QAction::triggered, this, guarded([this] { Preview1Click(); }));
    connect(open, &QAction::triggered, this, guarded([this] { Open1Click(); }));
    connect(showInFileManager, &QAction::triggered, this, guarded([this] { OpenwithExplorer1Click(); }));
    connect(remove, &QAction::triggered, this, guarded([this] { Delete1Click(); }));
    connect(removeAll, &QAction::triggered, this, guarded([this] { DeleteAll1Click(); }));
    for (QAbstractItemView* view : views()) {
        // An item view reports the position in the coordinates of its viewport. Mapping it through
        // the view itself would open the menu too high by the height of the list's header.
        connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& pos) { PopupMenu1->popup(view->viewport()->mapToGlobal(pos)); });
    }
    // A new order (a sort, a drag, Reverse, their undo) keeps the selected images selected, as the model moves the
    // selection with its rows; the keyboard's image stays in sight wherever it went.
    connect(&m_rows, &QAbstractItemModel::layoutChanged, this, [this] {
        if (const QModelIndex current = ListView1->selectionModel()->currentIndex(); current.isValid())
            shownView()->scrollTo(current);
    });
    // guarded only wraps the command, so the trailing parentheses run it at once with the row of
    // this drop. guarded is captured by copy because it is a local of the constructor.
    const auto dropped = [this, guarded](int row) { guarded([this, row] { ListView1DragDrop(row); })(); };
    connect(ListView1, &ImageListView::rowsDropped, this, dropped);
    connect(PictureGrid1, &PictureGrid::rowsDropped, this, dropped);

    Panel4 = new QWidget(area);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFixedHeight(29);
    auto* row = new QHBoxLayout(Panel4);
    row->setContentsMargins(3, 2, 3, 2);
    row->setSpacing(6);
    const struct {
        const char* name;
        QString hint;
        QString spoken; // what a screen reader says for the picture
        const char* picture;
    } reorder[] = {
        { "Button1", tr("Up"), tr("Move up"), "arrow-up" },
        { "Button2", tr("Down"), tr("Move down"), "arrow-down" },
        { "Button3", tr("Top"), tr("Move to top"), "arrow-top" },
        { "Button4", tr("Bottom"), tr("Move to bottom"), "arrow-bottom" },
    };
    // Matched with the table above by index, so both must keep the same order and length, as must
    // the loop's bound of 4.
    const std::function<void()> reorderHandlers[] = {
        [this] { Button1Click(); },
        [this] { Button2Click(); },
        [this] { Button3Click(); },
        [this] { Button4Click(); },
    };
    for (int i = 0; i < 4; ++i) {
        const auto& r = reorder[i];
        auto* button = new QToolButton(Panel4);
        connect(button, &QToolButton::clicked, this, guarded(reorderHandlers[i]));
        button->setObjectName(QString::fromLatin1(r.name));
        button->setFixedSize(24, 25);
        button->setIcon(picture(QString::fromLatin1(r.picture)));
        button->setIconSize(QSize(16, 16));
        button->setToolTip(r.hint);
        button->setStatusTip(r.hint);
        button->setAccessibleName(r.spoken);
        button->setAccessibleDescription(r.hint);
        widgets::pressOnEnter(button);
        row->addWidget(button);
    }
    row->addStretch(1);
    layout->addWidget(Panel4);
}

QList<QAbstractItemView*> ImageListPane::views() const
{
    return { ListView1, PictureGrid1 };
}

// isVisibleTo asks whether the grid would show if the window did, so the answer also holds before
// the window is first shown or while it is hidden. isVisible would name the list in those cases
// even when the grid had been chosen.
QAbstractItemView* ImageListPane::shownView() const
{
    if (PictureGrid1->isVisibleTo(m_window))
        return PictureGrid1;
    return ListView1;
}

bool ImageListPane::picturesShown() const
{
    return shownView() == PictureGrid1;
}

// Swaps the views while keeping focus, current image and selection. Asking for the view already
// shown does nothing and sends no signal.
void ImageListPane::showPictures(bool pictures)
{
    QAbstractItemView* from = shownView();
    QAbstractItemView* to = pictures ? static_cast<QAbstractItemView*>(PictureGrid1) : ListView1;
    if (from == to)
        return;
    // The focus goes straight across: hiding the focused view first would pass it to the next button on the way.
    to->show();
    if (from->hasFocus())
        to->setFocus(Qt::OtherFocusReason);
    from->hide();
    // Showing and hiding only schedule a new layout. Doing it now gives the new view its real size
    // before scrollTo centres the current row below. The area must have a layout by this time.
    m_area->layout()->activate();
    QItemSelectionModel* shared = ListView1->selectionModel();
    if (const QModelIndex current = shared->currentIndex(); current.isValid()) {
        // The view's own anchor for Shift is where the keyboard is now, not where it last was in this view;
        // making the row current there would select it alone, so the selection is put back after. The grid
        // marks only its column's items as current.
        const QItemSelection selection = shared->selection();
        const QModelIndex row = current.siblingAtColumn(imagelist::ImageRowsModel::FileColumn);
        to->setCurrentIndex(row);
        shared->select(selection, QItemSelectionModel::ClearAndSelect);
        to->scrollTo(row, QAbstractItemView::PositionAtCenter);
    }
    emit viewChanged();
}

// Steps are relative: -2 takes two PictureStep off the present size. It works while the list is
// shown too, and viewChanged goes out on each call.
void ImageListPane::changePictureSize(int steps)
{
    PictureGrid1->setPictureSize(PictureGrid1->pictureSize() + steps * PictureGrid::PictureStep);
    emit viewChanged();
}

// The selection model returns rows in no promised order, so they are sorted here: picking row 5
// and then row 2 gives 2, 5. The callers rely on this when they take first() as the topmost row.
QList<int> ImageListPane::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : ListView1->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

imagelist::RowSelection ImageListPane::selection() const
{
    return imagelist::spansOf(selectedRows());
}

// Both ends of a span are included, and spans are cut to the present rows. With 5 rows, a span 3
// to 8 selects rows 3 and 4, and one that starts at 5 is skipped. An empty selection clears what
// was selected and leaves the keyboard's row alone.
void ImageListPane::select(const imagelist::RowSelection& selection)
{
    QItemSelection rows;
    for (const imagelist::RowSpan& span : selection) {
        if (span.first < m_rows.rowCount())
            rows.select(m_rows.index(span.first, 0),
                m_rows.index(std::min(span.last, m_rows.rowCount() - 1), imagelist::ImageRowsModel::ColumnCount - 1));
    }
    QItemSelectionModel* model = ListView1->selectionModel();
    model->select(rows, QItemSelectionModel::ClearAndSelect);
    if (!selection.empty() && selection.front().first < m_rows.rowCount()) {
        const QModelIndex first = m_rows.index(selection.front().first, 0);
        // NoUpdate moves the keyboard's row without touching the selection just made; a plain
        // select-current would reduce several spans to one row.
        model->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        shownView()->scrollTo(first);
    }
}

void ImageListPane::undo()
{
    // The argument is worked out before the history changes anything, so it describes the rows as
    // they are now, while the returned selection fits the rows after the step.
    select(m_history.undo(selection()));
}

void ImageListPane::redo()
{
    select(m_history.redo(selection()));
}

// Adds the row to the selection without clearing it, so other selected rows stay selected.
// ExchangeRows and MoveRow depend on this when several rows are selected.
void ImageListPane::showRow(int row)
{
    const QModelIndex index = m_rows.index(row, 0);
    ListView1->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The keyboard goes on from the row that moved, without changing what is selected.
    ListView1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    shownView()->scrollTo(index);
}

void ImageListPane::ExchangeRows(int a, int b, const QString& name)
{
    // The image that comes to a keeps the selected state it had at b.
    const bool otherSelected = a != b && ListView1->selectionModel()->isRowSelected(b);
    m_history.exchangeRows(a, b, name, selection());
    // Row a is settled first and showRow(b) then selects b. When a equals b, as for Up on the top
    // row, the row is deselected here and selected again by showRow, so it ends up selected.
    ListView1->selectionModel()->select(m_rows.index(a, 0),
        (otherSelected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
    showRow(b);
}

void ImageListPane::MoveRow(int from, int to, const QString& name)
{
    m_history.moveRowTo(from, to, name, selection());
    showRow(to);
}

// Moves only the topmost selected row. With rows 4 and 7 selected, 4 changes places with 3 and the
// selection becomes 3 and 7. At row 0 the target is held at 0, so the row is exchanged with
// itself.
void ImageListPane::Button1Click()
{
    const QList<int> selected = selectedRows();
    if (!selected.isEmpty())
        ExchangeRows(selected.first(), std::max(selected.first() - 1, 0), tr("Move Up"));
}

void ImageListPane::Button2Click()
{
    const QList<int> selected = selectedRows();
    // The target is held at the last row: with 10 rows, row 9 gives min(10, 9) and stays where it
    // is.
    if (!selected.isEmpty())
        ExchangeRows(selected.first(), std::min(selected.first() + 1, m_rows.rowCount() - 1), tr("Move Down"));
}

void ImageListPane::Button3Click()
{
    const QList<int> selected = selectedRows();
    if (!selected.isEmpty())
        MoveRow(selected.first(), 0, tr("Move to Top"));
}

void ImageListPane::Button4Click()
{
    const QList<int> selected = selectedRows();
    // The target is a row index and not a position to insert before, hence the count less one.
    if (!selected.isEmpty())
        MoveRow(selected.first(), m_rows.rowCount() - 1, tr("Move to Bottom"));
}

// Unlike the four buttons, a drag takes all the selected rows along. The target is the row they
// are to be placed before. The handler of layoutChanged brings the current row back into sight.
void ImageListPane::ListView1DragDrop(int targetRow)
{
    const QList<int> selected = selectedRows();
    if (selected.isEmpty())
        return;
    m_history.moveRowsBefore(selected, targetRow, tr("Move %1").arg(images(selected.size())), selection());
}

void ImageListPane::Preview1Click()
{
    if (m_rows.rowCount() == 0)
        return;
    // The window is made at the first use and kept for later ones. m_preview is a plain pointer
    // tested only for null, so the window must not delete itself when it is closed.
    if (!m_preview) {
        m_preview = new PreviewWindow(m_window);
        connect(m_preview, &PreviewWindow::shownImage, this, [this](int row) {
            // Only while the list still has that image there: it may have changed since the window opened.
            if (row < 0 || row >= m_rows.rowCount() || m_rows.rows()[row].path != m_preview->path())
                return;
            const QModelIndex index = m_rows.index(row, 0);
            // Stepping through the preview replaces a selection of several rows with the one image
            // shown.
            ListView1->selectionModel()->setCurrentIndex(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            shownView()->scrollTo(index);
        });
        connect(m_preview, &QDialog::finished, this, [this] {
            // The keyboard goes back where it was, also without a window manager that hands it back.
            m_window->activateWindow();
            shownView()->setFocus(Qt::OtherFocusReason);
        });
    }
    // The preview starts at the keyboard's row, which need not be a selected one, and at the first
    // row when there is none.
    const QModelIndex current = shownView()->currentIndex();
    m_preview->showImages(m_rows.rows(), current.isValid() ? current.row() : 0);
    m_preview->show();
    m_preview->raise();
    m_preview->activateWindow();
}

// Asks for each selected file in list order. The lambda holds the loop's row by reference, so
// askDesktop has to run it before returning.
void ImageListPane::Open1Click()
{
    for (int row : selectedRows())
        platform::askDesktop([&] { m_shell.openFile(m_rows.rows()[row].path); });
}

void ImageListPane::OpenwithExplorer1Click()
{
    for (int row : selectedRows())
        platform::askDesktop([&] { m_shell.showInFileManager(m_rows.rows()[row].path); });
}

void ImageListPane::Delete1Click()
{
    const QList<int> selected = selectedRows();
    if (selected.isEmpty())
        return;
    m_history.removeRowsAt(selected, tr("Delete %1").arg(images(selected.size())), selection());
    // As in a file manager, the row that took the place of the first one removed (or the last row, when the end
    // went) is chosen, so that Delete goes on from there.
    if (m_rows.rowCount() > 0) {
        // With rows 1 and 3 of five removed, row 1 is chosen. With rows 3 and 4 removed, three are
        // left and min(3, 2) chooses row 2. An emptied list skips this, as there is no row to
        // choose.
        const int row = std::min(selected.first(), m_rows.rowCount() - 1);
        select({ { row, row } });
    }
}

void ImageListPane::DeleteAll1Click()
{
    removeAll(tr("Delete All"));
}

void ImageListPane::clearList()
{
    removeAll(tr("Clear"));
}

// Shared by Delete All and Clear, which differ only in the name given to the history. The count is
// read before the rows go, since it would be 0 afterwards, and a list that was already empty sends
// no signal.
void ImageListPane::removeAll(const QString& name)
{
    const int count = m_rows.rowCount();
    m_history.clear(name, selection());
    if (count > 0)
        emit removedAll(count);
}

} // namespace mirevo::app

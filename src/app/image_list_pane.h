#pragma once

#include "imagelist/rows_history.h"
#include "thumbs/picture_cache.h"

#include <QList>
#include <QObject>
#include <memory>

class QAbstractItemView;
class QMenu;
class QVBoxLayout;
class QWidget;

namespace mirevo::platform {
class Dialogs;
class Shell;
} // namespace mirevo::platform

namespace mirevo::app {

class ImageListView;
class PictureGrid;
class PreviewWindow;

// The image list with what edits it: the list view, the reorder row (Up, Down, Top, Bottom), the context menu
// (Open, Show in Explorer, Delete, Delete All), dragging rows into place, and taking changes back. Every change
// goes through the list's history.
class ImageListPane : public QObject {
    Q_OBJECT

public:
    // Adds the list and the reorder row, made in `area`, to `layout`; the boxes of failed commands belong to
    // `window`.
    // The rows' pictures are decoded within `budget`, which Create shares.
    ImageListPane(QWidget* window, QWidget* area, QVBoxLayout* layout, imagelist::RowsHistory& history,
        platform::Dialogs& dialogs, platform::Shell& shell, std::shared_ptr<thumbs::DecodeBudget> budget);

    ImageListView* ListView1 = nullptr;
    PictureGrid* PictureGrid1 = nullptr;
    QWidget* Panel4 = nullptr;
    QMenu* PopupMenu1 = nullptr;

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void ListView1DragDrop(int targetRow);
    void Open1Click();
    // The current image large, in a window of its own that steps through the list.
    void Preview1Click();
    void OpenwithExplorer1Click();
    void Delete1Click();
    void DeleteAll1Click();
    // File > Clear: Delete All under its own name.
    void clearList();
    void undo();
    void redo();

    // The list or the grid, whichever is shown; both show the same rows with the same selection.
    QAbstractItemView* shownView() const;
    bool picturesShown() const;
    // Shows the grid of pictures, or the list when `pictures` is false.
    void showPictures(bool pictures);
    // Makes the grid's pictures larger by `steps` sizes, or smaller when it is negative.
    void changePictureSize(int steps);

    // The selected rows in list order.
    QList<int> selectedRows() const;
    imagelist::RowSelection selection() const;
    // Selects exactly `selection`, with the keyboard at its first row.
    void select(const imagelist::RowSelection& selection);

signals:
    // Every row went, by Delete All or Clear; `count` of them.
    void removedAll(int count);
    // The other view was shown, or the grid's pictures changed size.
    void viewChanged();

private:
    QList<QAbstractItemView*> views() const;
    void removeAll(const QString& name);
    // Swaps the contents of rows a and b; their selected states go with their contents, and b is selected.
    void ExchangeRows(int a, int b, const QString& name);
    void MoveRow(int from, int to, const QString& name);
    void showRow(int row);

    QWidget* m_window;
    QWidget* m_area; // where the views take turns
    PreviewWindow* m_preview = nullptr;
    // The rows' pictures; the cache goes before the budget it decodes in.
    std::shared_ptr<thumbs::DecodeBudget> m_budget;
    std::unique_ptr<thumbs::PictureCache> m_pictures;
    imagelist::RowsHistory& m_history;
    imagelist::ImageRowsModel& m_rows;
    platform::Dialogs& m_dialogs;
    platform::Shell& m_shell;
};

} // namespace mirevo::app

#pragma once

#include "rows_view.h"

#include <QListView>

namespace mirevo::thumbs {
class PictureCache;
}

namespace mirevo::app {

class RowPictures;

// The image list as a grid of large pictures with their file names, in list order line by line. It shows the
// rows of the list's model and shares the list's selection; a screen reader hears each picture by its file name.
class PictureGrid : public RowsView<QListView> {
    Q_OBJECT

public:
    // Sizes of the pictures' box, in logical pixels.
    static constexpr int SmallestPicture = 96;
    static constexpr int LargestPicture = 320;
    static constexpr int DefaultPicture = 160;
    static constexpr int PictureStep = 32;

    PictureGrid(QWidget* parent, imagelist::ImageRowsModel& rows, thumbs::PictureCache& cache);

    int pictureSize() const;
    // Clamped to the sizes above; the current row stays in view.
    void setPictureSize(int size);

signals:
    // The selected rows were dropped before `row`, or after the last row when it is -1.
    void rowsDropped(int row);

protected:
    void rowsDroppedBefore(int row) override { emit rowsDropped(row); }
    int dropRowAt(QPoint point) const override;
    void paintDropMark(QPainter& painter, int row, QPoint point) override;

private:
    RowPictures* m_pictures;
};

} // namespace mirevo::app

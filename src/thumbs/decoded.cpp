#include "decoded.h"

#include <QTransform>

namespace mirevo::thumbs {

QSize fitted(QSize size, int box)
{
    if (size.width() <= box && size.height() <= box)
        return size;
    const QSize scaled = size.scaled(box, box, Qt::KeepAspectRatio);
    return scaled.expandedTo(QSize(1, 1));
}

QImage upright(const QImage& image, int orientation)
{
    // Mirror or flip first, then turn clockwise, as Qt's readers do.
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.transformed(QTransform().rotate(180));
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.mirrored(false, true).transformed(QTransform().rotate(90));
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        return image.mirrored(true, false).transformed(QTransform().rotate(90));
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

} // namespace mirevo::thumbs

#include "artwork.h"

#if MIREVO_SVG_ARTWORK
#include <QPainter>
#include <QSvgRenderer>
#else
#include <QImage>
#endif

namespace mirevo::widgets {

namespace {

QString artworkFile(QStringView path)
{
#if MIREVO_SVG_ARTWORK
    return path.toString() + QLatin1String(".svg");
#else
    return path.toString() + QLatin1String(".png");
#endif
}

} // namespace

QIcon artworkIcon(QStringView path)
{
    // The default engine scales a PNG down smoothly, and the PNG is as large as any place shows it.
    return QIcon(artworkFile(path));
}

QPixmap renderedArtwork(QStringView path, QSize size, qreal scale)
{
#if MIREVO_SVG_ARTWORK
    QPixmap pixmap(size * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QSvgRenderer(artworkFile(path)).render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
#else
    // Scaled as an image: its smooth scaling averages the pixels it drops, where a painter's would skip them.
    QPixmap pixmap = QPixmap::fromImage(
        QImage(artworkFile(path)).scaled(size * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
#endif
}

} // namespace mirevo::widgets

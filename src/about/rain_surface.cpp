/*
 * Paints the rain into an image through one painter, opened by begin or by the first draw that
 * needs it, and held until end, clear or resize. Letters are rendered once per character and
 * colour, then copied from the cache.
 */
#include "rain_surface.h"

#include <QFontMetrics>
#include <QPainter>

namespace mirevo::about {

RainSurface::RainSurface(const QFont& font)
    : m_font(font)
{
}

void RainSurface::begin()
{
    if (!m_painter)
        m_painter.emplace(&m_image);
}

void RainSurface::end()
{
    m_painter.reset();
}

QPainter& RainSurface::painter()
{
    begin();
    return *m_painter;
}

void RainSurface::resize(QSize size, qreal devicePixelRatio)
{
    // The painter must let go of the image before it is replaced. Cached letters go too, being
    // rendered at the old scale.
    end();
    m_image = QImage(size * devicePixelRatio, QImage::Format_RGB32);
    m_image.setDevicePixelRatio(devicePixelRatio);
    m_cells.clear();
    clear();
}

void RainSurface::clear()
{
    end();
    m_image.fill(Qt::black);
}

void RainSurface::fillCell(int x, int y, int width, int height)
{
    painter().fillRect(x, y, width, height, Qt::black);
}

const QImage& RainSurface::cell(QChar c, QColor color)
{
    // The character sits above the 32 bits of the colour, so no two pairs share a key.
    const quint64 key = (quint64(c.unicode()) << 32) | color.rgb();
    auto found = m_cells.constFind(key);
    if (found != m_cells.constEnd())
        return *found;
    // The glyph on its own black ground, as wide as it advances: text drawn with an opaque background.
    const QFontMetrics metrics(m_font);
    const qreal scale = m_image.devicePixelRatio();
    QImage image(QSize(std::max(1, metrics.horizontalAdvance(c)), Rain::charHeight) * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setFont(m_font);
    painter.setPen(color);
    painter.drawText(QPoint(0, metrics.ascent()), QString(c));
    painter.end();
    return *m_cells.insert(key, image);
}

void RainSurface::drawChar(int x, int y, QChar c, QColor color)
{
    // Used at once, since a later insertion may move the cached images.
    const QImage& glyph = cell(c, color);
    painter().drawImage(QPoint(x, y), glyph);
}

} // namespace mirevo::about

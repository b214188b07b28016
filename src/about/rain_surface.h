#pragma once

#include "rain.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <optional>

namespace mirevo::about {

// The rain's drawing target: an image of the window's size at the screen's scale, kept between paints.
// Characters come from a cache of pre-drawn cells, as a tick draws a few hundred of them.
class RainSurface : public RainTarget {
public:
    explicit RainSurface(const QFont& font);

    void resize(QSize size, qreal devicePixelRatio);
    const QImage& image() const { return m_image; }

    // One painter for the draws of a whole tick.
    void begin();
    void end();

    void clear() override;
    void fillCell(int x, int y, int width, int height) override;
    void drawChar(int x, int y, QChar c, QColor color) override;

private:
    const QImage& cell(QChar c, QColor color);

    QPainter& painter();

    QFont m_font;
    QImage m_image;
    std::optional<QPainter> m_painter;
    QHash<quint64, QImage> m_cells;
};

} // namespace mirevo::about

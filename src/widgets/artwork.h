#pragma once

#include <QIcon>
#include <QPixmap>
#include <QStringView>

namespace mirevo::widgets {

// The program's pictures are named by their resource path without an extension (":/icons/close"): the build holds
// them as SVG, or, where Qt has no SVG module, as PNGs rendered large enough for a screen at scale 2.

QIcon artworkIcon(QStringView path);

// The picture stretched over `size` (device-independent pixels), for a screen at `scale`.
QPixmap renderedArtwork(QStringView path, QSize size, qreal scale);

} // namespace mirevo::widgets

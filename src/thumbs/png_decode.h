#pragma once

#include "decoded.h"

#include <QIODevice>
#include <QSize>

namespace mirevo::thumbs {

// A PNG read row by row and reduced as the rows come, so that only a few rows and the small picture are held:
// 16-bit samples cut to 8, grey, palette and transparent colours expanded. Interlaced PNGs come in seven passes
// over the whole image and are left to the whole decode (NotHandled), within the budget like any other.
// The picture carries the file's colour space, as Qt's reader gives it, and the orientation of its eXIf chunk.
Decoded decodePng(QIODevice& device, int box, qint64 budget);

// What decodePng holds for an image of `size` (as its header says), fitted into `box`.
qint64 pngDecodeBytes(QSize size, int box);

} // namespace mirevo::thumbs

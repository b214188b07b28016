#pragma once

#include "decoded.h"

#include <QByteArrayView>
#include <QSize>

namespace mirevo::thumbs {

// A WebP decoded straight to twice the fitted size by libwebp's own scaling, which reduces each row as it is
// decoded: a lossy image is never held whole (a lossless one is, inside libwebp, as its format needs). An
// animation gives its first frame, decoded at the same scale to its place on the canvas, the rest transparent:
// a frame of one pixel on a canvas of 11500 by 11500 costs what the picture costs. The picture carries the
// file's ICC profile, as Qt's reader gives it.
Decoded decodeWebP(QByteArrayView file, int box, qint64 budget);

// What decodeWebP holds for the file that begins with `head` (its first few KiB) and is `fileSize` long,
// fitted into `box`; -1 when the head does not tell (the whole decode's cost applies).
qint64 webpDecodeBytes(QByteArrayView head, qint64 fileSize, int box);

} // namespace mirevo::thumbs

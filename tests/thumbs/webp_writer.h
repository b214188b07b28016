#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>

namespace mirevo::test {

struct WebPFrame {
    QImage image;
    QPoint at = {}; // on the canvas; the format stores offsets in steps of two pixels
    int quality = 100; // as Qt's writer takes it: 100 lossless, below lossy
};

// An animated WebP written chunk by chunk: a canvas of `canvas` with an alpha flag, and the frames, each the
// image chunks (ALPH, VP8, VP8L) of a still that Qt's writer made.
QByteArray animatedWebP(QSize canvas, const QList<WebPFrame>& frames);

// What crafted files do: `frames` frames of one transparent pixel each on a canvas of `canvas`; 94 bytes for one.
QByteArray tinyFramesOnACanvas(QSize canvas, int frames);

} // namespace mirevo::test

#pragma once

#include <QByteArray>
#include <QSize>

namespace mirevo::test {

// The dates of an EXIF block, as a camera writes them ("2024:06:12 10:15:02", "123", "+02:00"); empty ones are
// left out.
struct ExifDates {
    QByteArray original;
    QByteArray subSecOriginal;
    QByteArray offsetOriginal;
    QByteArray digitized;
    bool bigEndian = false;
};

// The EXIF block itself: a TIFF structure whose first directory points to the EXIF directory.
QByteArray exifBlock(const ExifDates& dates);
// An EXIF block whose first directory holds the orientation alone (1 to 8, as EXIF numbers it), a SHORT.
QByteArray orientationBlock(int orientation, bool bigEndian = false);
// Real images of Qt's writers, stored `size` large, with the block where each format keeps it: a JPEG's first
// APP1 segment, a PNG's chunk after its header, a WebP's chunk after the image data.
QByteArray jpegWithExif(const QByteArray& block, QSize size = { 8, 8 });
QByteArray pngWithExif(const QByteArray& block, QSize size = { 8, 8 });
// `png` with the block in an eXIf chunk right after its header chunk.
QByteArray withExifChunk(const QByteArray& png, const QByteArray& block);
// `prefixed`: the block starts with "Exif\0\0", as some writers put it.
QByteArray webpWithExif(const QByteArray& block, bool prefixed = false, QSize size = { 8, 8 });
// A TIFF of Qt's writer stored `size` large whose first directory says how to turn it (1 to 8).
QByteArray tiffWithOrientation(QSize size, int orientation);

} // namespace mirevo::test

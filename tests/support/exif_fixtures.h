#pragma once

#include <QByteArray>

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
// Real images of Qt's writers with the block where each format keeps it.
QByteArray jpegWithExif(const QByteArray& block);
QByteArray pngWithExif(const QByteArray& block);
// `prefixed`: the block starts with "Exif\0\0", as some writers put it.
QByteArray webpWithExif(const QByteArray& block, bool prefixed = false);

} // namespace mirevo::test

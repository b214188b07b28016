#pragma once

#include "image_header.h"

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace mirevo::imagelist {

// When a photo was taken, in milliseconds since 1970 (UTC). A time without its offset from UTC counts as local
// time of this machine, as a camera's clock usually is.
using TakenTime = qint64;

// The EXIF date of a JPEG, TIFF, PNG (eXIf) or WebP (EXIF chunk): DateTimeOriginal with its sub-seconds and
// offset, else DateTimeDigitized. Reads only the bytes that lead to it. Nothing when there is none.
std::optional<TakenTime> readTakenTime(const ReadAt& readAt);
std::optional<TakenTime> readTakenTime(QByteArrayView bytes);

// A date and time in a file name as cameras and phones write them ("IMG_20240612_101502.jpg",
// "2024-06-12 10.15.02.png", "PXL_20240612_101502123.jpg"); a date alone counts from its midnight.
std::optional<TakenTime> timeFromFileName(const QString& fileName);

// The photo's date as a sort by date taken uses it: its EXIF date, else the one in its name, else the file's
// modification time. Nothing for a file that cannot be read.
std::optional<TakenTime> takenTimeOf(const QString& path);

} // namespace mirevo::imagelist

#pragma once

#include <QString>

namespace mirevo::page {

// The square of a page's thumbnails, in pixels: what --thumbnail-size takes and what a page may record.
inline constexpr int SmallestThumbnailBox = 1;
inline constexpr int LargestThumbnailBox = 4096;

// "NAME takes a whole number from 1 to 4096", said of a square out of that range.
inline QString thumbnailBoxRangeText(const QString& name)
{
    return QStringLiteral("%1 takes a whole number from %2 to %3")
        .arg(name)
        .arg(SmallestThumbnailBox)
        .arg(LargestThumbnailBox);
}

} // namespace mirevo::page

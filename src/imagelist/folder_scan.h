#pragma once

#include <QStringList>

namespace mirevo::imagelist {

// Appends the image files of the tree under `folder` to `found`: depth-first, each folder in case-insensitive
// name order, a subfolder's images where the subfolder stands. Links are followed, except a folder link back
// to a folder on the way down; folders that cannot be read add nothing.
void ScanFolder(const QString& folder, QStringList& found);

} // namespace mirevo::imagelist

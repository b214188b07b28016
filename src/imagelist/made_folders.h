#pragma once

#include "platform/folder_listing.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace mirevo::imagelist {

// "<32 hex digits>.jpg" or ".png": the name of a thumbnail that a gallery run made.
bool isThumbnailFileName(QStringView name);

// Whether a folder named `name` holding `entries` is a thumbnail folder that a gallery run made beside its page:
// named as such a folder ("…-thumbs", "….thumbs"), holding no folder and nothing but thumbnails, the run's lock and
// thumbnails half written, and at least one of them. A folder of the user's that is merely named so keeps its images.
bool isMadeThumbnailFolder(const QString& name, const QList<platform::FolderEntry>& entries);

} // namespace mirevo::imagelist

#pragma once

#include <QByteArray>

namespace mirevo::platform {

// open(2) for paths of any length: a path past the system's limit is opened folder by folder.
int openAnyLength(const QByteArray& path, int flags, int mode = 0666);

} // namespace mirevo::platform

#pragma once

#include <QSize>
#include <QString>

namespace mirevo::imagelist {

// The pixel size of an image file, or the reason why it cannot be told.
struct ProbeResult {
    QSize size; // valid when the size is known
    QString error;
};

// Reads the size from the file's header; what the header reader does not know goes to Qt's image reader,
// which also words the error.
ProbeResult probeImageSize(const QString& path);

} // namespace mirevo::imagelist

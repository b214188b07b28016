#pragma once

#include "thumbnail.h"

#include <QSize>
#include <QString>

namespace mirevo::thumbs {

// What decoding the image at `path` for a thumbnail will hold in memory at most, told from its header before
// any decoder runs; the file is opened and read as the decoders do (ImageFile). `bytes` is -1 when the header says
// nothing of it: the decode then takes the whole budget. Decoders that read row by row hold far less than the image;
// `whole` is what the image would take decoded whole, by which an image that claims too much is still refused, whatever
// decoder would read it.
struct DecodeCost {
    QSize size; // as the header gives it; empty when unknown
    qint64 bytes = -1;
    qint64 whole = -1;
    bool unreadable = false; // the file cannot be opened (a pipe, a device, gone): said when the list was made
    bool damaged = false; // the header claims more than the file's data can hold
    QString readFailure = {}; // the file opened, but a read failed or would have waited: the system's words
};
DecodeCost decodeCost(const QString& path, int box = DefaultBox);

// "PATH: too large to make a thumbnail (46000 x 46000)"
QString tooLargeMessage(const QString& path, QSize size);
// "PATH: damaged image data, no thumbnail"
QString damagedMessage(const QString& path);
// "PATH: cannot be read (Resource temporarily unavailable), no thumbnail"
QString unreadableMessage(const QString& path, const QString& reason);

} // namespace mirevo::thumbs

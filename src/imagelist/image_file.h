#pragma once

#include <QList>
#include <QString>

namespace mirevo::imagelist {

struct ImageType {
    QString extension; // without the dot, lower case
    QString description; // as a file dialog names it
};

// The image types the program takes, in the order its file dialog lists them.
const QList<ImageType>& ImageTypes();

// True when the name's extension (from the last "." after the last path separator) is one of ImageTypes().
bool IsImageFile(const QString& name);

} // namespace mirevo::imagelist

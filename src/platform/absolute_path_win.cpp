#include "absolute_path.h"

#include <QDir>
#include <QFileInfo>

namespace mirevo::platform {

// Windows itself resolves ".." by the text of the path, so the lexical form is the system's.
QString absolutePath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace mirevo::platform

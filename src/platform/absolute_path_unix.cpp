#include "absolute_path.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

namespace mirevo::platform {

namespace {

QString realPath(const QString& path)
{
    char* real = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!real)
        return {};
    const QString result = QFile::decodeName(real);
    std::free(real);
    return result;
}

} // namespace

QString absolutePath(const QString& path)
{
    QString absolute = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path;
    while (absolute.size() > 1 && absolute.endsWith(u'/'))
        absolute.chop(1);
    const QStringList parts = absolute.split(u'/', Qt::SkipEmptyParts);
    if (!parts.contains(QStringLiteral(".")) && !parts.contains(QStringLiteral("..")))
        return QDir::cleanPath(absolute); // only doubled and trailing slashes go
    // The last name stays as given, so that a link to a file is still named by the link.
    const QString last = parts.isEmpty() ? QString() : parts.last();
    if (last == u"." || last == u"..") {
        const QString real = realPath(absolute);
        return real.isEmpty() ? QDir::cleanPath(absolute) : real;
    }
    const QString folder = realPath(absolute.left(absolute.lastIndexOf(u'/') + 1));
    if (folder.isEmpty())
        return QDir::cleanPath(absolute); // nothing there, so nothing to be told apart
    return folder == u"/" ? folder + last : folder + u'/' + last;
}

} // namespace mirevo::platform

/*
 * Supplies the lightbox's files from the installed npm packages. A static table turns a network
 * path into a package path, and filling a cache reads each listed file through it and stores the
 * bytes under the network path again.
 */
#include "lightbox_packages.h"

#include "files.h"
#include "page/lightbox_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace mirevo::test {

QByteArray lightboxPackageFile(const char* cdnPath)
{
    static const QMap<QString, QString> packageFiles = {
        { "/ajax/libs/jquery/3.7.1/jquery.min.js", "jquery/dist/jquery.min.js" },
        { "/ajax/libs/magnific-popup.js/1.2.0/jquery.magnific-popup.min.js",
            "magnific-popup/dist/jquery.magnific-popup.min.js" },
        { "/ajax/libs/magnific-popup.js/1.2.0/magnific-popup.css", "magnific-popup/dist/magnific-popup.css" },
    };
    QFile file(QStringLiteral(MIREVO_NODE_MODULES "/") + packageFiles.value(QString::fromLatin1(cdnPath)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool fillLightboxCache(const QString& cdnFolder)
{
    for (const page::LightboxFile& file : page::LightboxFiles) {
        const QString path = cdnFolder + QString::fromLatin1(file.cdnPath);
        const QByteArray bytes = lightboxPackageFile(file.cdnPath);
        // Empty bytes mean the package file could not be read. The folder must exist before the
        // write; files written before a failure stay.
        if (bytes.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()) || !writeFile(path, bytes))
            return false;
    }
    return true;
}

} // namespace mirevo::test

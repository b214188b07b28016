#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>

namespace mirevo::gallery {

// Where the lightbox's files come from for a page that carries them beside it.
struct LightboxSource {
    QString cdnHost; // fetched from here over HTTPS when the cache lacks them
    QString cacheFolder; // the files kept under their paths on the network
    QString caFile; // trust only these certificates; empty: the system's store
    int timeoutMs = 15000; // the connection and every wait for data
    int deadlineMs = 60000; // each file as a whole
};

// "ZELMORA/Mirevo/cdn" in the user's cache folder.
QString defaultLightboxCache();

// The files of `cdnHost` as the system's certificates vouch for them, kept in `cacheFolder`.
LightboxSource lightboxSourceFor(const QString& cdnHost, const QString& cacheFolder = defaultLightboxCache());

// The bytes of page::LightboxFiles, in their order: from the cache where they match their digests, else fetched
// once and kept in the cache (a cache that cannot be written only costs the next run a fetch). Nothing that
// fails its digest is kept or given back. Throws platform::Error
// "Cannot fetch the lightbox's files from HOST: ...", naming the file and the reason.
QList<QByteArray> obtainLightboxFiles(const LightboxSource& source, const std::atomic<bool>* stop = nullptr);

// The folder of a page's lightbox files beside it: "gallery.html" -> "gallery-files", other names NAME.files.
QString lightboxFolderFor(const QString& pagePath);

// Writes the files into `folder` with the page's safe write; a file that already holds the same bytes is left
// alone, and nothing else in the folder is touched. Throws platform::Error "Cannot create file ...".
void writeLightboxFiles(const QString& folder, const QList<QByteArray>& files);

} // namespace mirevo::gallery

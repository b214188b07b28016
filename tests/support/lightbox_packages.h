#pragma once

#include <QByteArray>
#include <QFile>
#include <QScopeGuard>
#include <QString>

namespace mirevo::test {

// The lightbox's file at `cdnPath` on the content-delivery network, as the browser test's npm packages hold it:
// byte for byte the same.
QByteArray lightboxPackageFile(const char* cdnPath);

// Puts the three files under `cdnFolder` at their paths on the network, as a cache filled by hand.
bool fillLightboxCache(const QString& cdnFolder);

// Until the guard goes, this process and the programs it starts find the user's cache in `cache` and reach the
// network only through the proxy at `proxy` (a closed port: no way out).
inline auto cacheAndProxy(const QString& cache, const QByteArray& proxy = "http://127.0.0.1:1")
{
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    qputenv("https_proxy", proxy);
    return qScopeGuard([] {
        qunsetenv("XDG_CACHE_HOME");
        qunsetenv("https_proxy");
    });
}

} // namespace mirevo::test

#pragma once

#include <QByteArray>
#include <QString>

namespace mirevo::test {

// The lightbox's file at `cdnPath` on the content-delivery network, as the browser test's npm packages hold it:
// byte for byte the same.
QByteArray lightboxPackageFile(const char* cdnPath);

// Puts the three files under `cdnFolder` at their paths on the network, as a cache filled by hand.
bool fillLightboxCache(const QString& cdnFolder);

} // namespace mirevo::test

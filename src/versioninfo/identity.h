#pragma once

#include <QString>

namespace mirevo::versioninfo {

// The program's identity, set once at start-up from its own version block and only read afterwards,
// by the UI thread and the update check alike.
const QString& AppCompany();
const QString& AppProduct();
const QString& AppVersion(); // "major.minor"
const QString& AppCaption(); // "company - product"

// Reads the identity from the executable at `exePath`. Throws platform::OSError, leaving the identity as it
// was, when the executable carries no version block.
void establishIdentity(const QString& exePath);

} // namespace mirevo::versioninfo

#pragma once

#include <QByteArray>
#include <QString>

namespace mirevo::platform {

// Name of the ELF section that carries the version block on platforms without version resources.
inline constexpr char VersionSectionName[] = ".versioninfo";

// The version block of the executable at `path`, in the binary layout of a Windows VERSIONINFO resource.
// Throws OSError when the file cannot be read or carries no block.
QByteArray readVersionResource(const QString& path);

} // namespace mirevo::platform

/*
 * Describes the system from Qt's product name and kernel version, and takes the machine identifier
 * from the first usable of two files. servicePack keeps its default of 0.
 */
#include "system_identity.h"

#include "errors.h"

#include <QFile>
#include <QSysInfo>

namespace mirevo::platform {

OsInfo osInfo()
{
    OsInfo info;
    info.name = QSysInfo::prettyProductName();
    const QStringList kernel = QSysInfo::kernelVersion().split(u'.');
    // That example splits at the dots into "6", "1" and "0-18-amd64", giving 6, 1 and 0; a missing
    // part is an empty string and also gives 0.
    const auto number = [&kernel](int i) {
        // "6.1.0-18-amd64": each part up to its first non-digit
        QString digits = kernel.value(i);
        qsizetype end = 0;
        while (end < digits.size() && digits[end].isDigit())
            ++end;
        return digits.left(end).toInt();
    };
    info.major = number(0);
    info.minor = number(1);
    info.build = number(2);
    // Matches names such as "x86_64" and "arm64".
    info.is64Bit = QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
    return info;
}

MachineIdentifier machineIdentifier()
{
    return machineIdentifierFromFiles(
        { QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id") });
}

} // namespace mirevo::platform

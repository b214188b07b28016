#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace mirevo::platform {

// The running operating system as the program describes it to the maker's site.
struct OsInfo {
    QString name; // "Windows 10", "Debian GNU/Linux 12 (bookworm)"
    int major = 0;
    int minor = 0;
    int build = 0; // on Linux the kernel's patch number
    int servicePack = 0;
    bool is64Bit = false; // of the system, whatever the process
};
OsInfo osInfo();

// The system's machine identifier: on Linux the 16 bytes of /etc/machine-id (or /var/lib/dbus/machine-id),
// which must never leave the machine as they are; on Windows the MachineGuid text as stored. Empty where there
// is none.
struct MachineIdentifier {
    QByteArray value;
    bool confidential = false; // only a keyed hash of it may be sent
};
MachineIdentifier machineIdentifier();

// The identifier in the first of `files` that holds one (32 hexadecimal digits), as Linux keeps it.
MachineIdentifier machineIdentifierFromFiles(const QStringList& files);

} // namespace mirevo::platform

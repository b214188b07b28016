#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>

namespace mirevo::platform {
struct MachineIdentifier;
}

namespace mirevo::online {

// "<system> (Version <major>.<minor>, Build <build>, 64-bit Edition)", with " Service Pack <n>" after the
// system's name where one is installed.
QString ClientOS();

// The user's locale as language-region ("en-US"), or "xx" where there is none.
QString ClientLocale();
QString localeName(const QLocale& locale);

// An identifier of this machine for this program. On Linux it is derived from the machine ID with a keyed
// hash, as the machine ID itself must stay on the machine; elsewhere the system's identifier as stored.
// Empty where the machine has none.
QString ClientMachineId();
QString ClientMachineId(const platform::MachineIdentifier& id);

// The application-specific identifier of a 16-byte machine ID: HMAC-SHA256 keyed with the machine ID over our
// application ID, its first 16 bytes marked as a version 4 UUID, in lower-case UUID form.
QString appSpecificId(const QByteArray& machineId);

} // namespace mirevo::online

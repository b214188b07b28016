/*
 * Builds the texts that describe this client: its operating system, its locale and an identifier
 * of the machine. The first two format what the platform layer and Qt report. The identifier is
 * passed on as stored unless it is marked confidential, in which case a keyed hash takes its
 * place.
 */
#include "client_identity.h"

#include "platform/system_identity.h"

#include <QMessageAuthenticationCode>
#include <QUuid>

namespace mirevo::online {

namespace {

// Ours alone; changing it changes every identifier the maker's site has seen.
const QByteArray ApplicationId = QByteArray::fromHex("60e97ff6f1d445cdbfe23d03b19b7fdd");

} // namespace

QString ClientOS()
{
    const platform::OsInfo os = platform::osInfo();
    const QString edition = os.is64Bit ? QStringLiteral("64-bit Edition") : QStringLiteral("32-bit Edition");
    const QString name
        = os.servicePack > 0 ? QStringLiteral("%1 Service Pack %2").arg(os.name).arg(os.servicePack) : os.name;
    return QStringLiteral("%1 (Version %2.%3, Build %4, %5)")
        .arg(name)
        .arg(os.major)
        .arg(os.minor)
        .arg(os.build)
        .arg(edition);
}

QString localeName(const QLocale& locale)
{
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return QStringLiteral("xx");
    return locale.name().replace(u'_', u'-');
}

QString ClientLocale()
{
    return localeName(QLocale::system());
}

QString appSpecificId(const QByteArray& machineId)
{
    QByteArray id = QMessageAuthenticationCode::hash(ApplicationId, machineId, QCryptographicHash::Sha256).left(16);
    // Sets the version in the high half of byte 6 and the variant in the top two bits of byte 8:
    // 0xFF becomes 0x4F in the first and 0xBF in the second.
    id[6] = char((id[6] & 0x0F) | 0x40);
    id[8] = char((id[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(id).toString(QUuid::WithoutBraces);
}

QString ClientMachineId()
{
    return ClientMachineId(platform::machineIdentifier());
}

QString ClientMachineId(const platform::MachineIdentifier& id)
{
    if (id.value.isEmpty())
        return {};
    return id.confidential ? appSpecificId(id.value) : QString::fromUtf8(id.value);
}

} // namespace mirevo::online

/*
 * Keeps one process-wide set of identity strings and hands them out by reference, so a caller sees
 * whatever establishIdentity last stored and empty strings before its first run.
 */
#include "identity.h"

#include "versioninfo.h"

namespace mirevo::versioninfo {

namespace {

struct Identity {
    QString company;
    QString product;
    QString version;
    QString caption;
};

Identity& identity()
{
    static Identity value;
    return value;
}

} // namespace

const QString& AppCompany()
{
    return identity().company;
}
const QString& AppProduct()
{
    return identity().product;
}
const QString& AppVersion()
{
    return identity().version;
}
const QString& AppCaption()
{
    return identity().caption;
}

void establishIdentity(const QString& exePath)
{
    TEXEVersionData data;
    ReadVersionData(exePath, data);
    // Taken only after ReadVersionData has returned, so an exception from it never leaves the
    // strings half replaced.
    Identity& id = identity();
    id.company = data.CompanyName;
    id.product = data.ProductName;
    const quint32 number = ReadFileVersionNumber(exePath);
    // The high word comes first: 0x0002000F gives "2.15".
    id.version = QStringLiteral("%1.%2").arg(number >> 16).arg(number & 0xFFFF);
    id.caption = id.company + QStringLiteral(" - ") + id.product;
}

} // namespace mirevo::versioninfo

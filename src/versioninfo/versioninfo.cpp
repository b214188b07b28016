/*
 * Fetches a file's version resource and takes from it either the descriptive strings or the
 * numeric file version. The strings are stored per language, so the first translation entry is
 * read first and names the table to search. The two readers fail differently: one throws, the
 * other returns a marker value.
 */
#include "versioninfo.h"

#include "platform/errors.h"
#include "platform/version_resource.h"
#include "version_block.h"

#include <QtEndian>
#include <cerrno>

namespace mirevo::versioninfo {

namespace {

// Pairs a key in the string table with the member that receives its text, so one loop can fill
// them all.
struct Field {
    const char* name;
    QString TEXEVersionData::*member;
};

constexpr Field Fields[] = {
    { "CompanyName", &TEXEVersionData::CompanyName },
    { "FileDescription", &TEXEVersionData::FileDescription },
    { "FileVersion", &TEXEVersionData::FileVersion },
    { "InternalName", &TEXEVersionData::InternalName },
    { "LegalCopyright", &TEXEVersionData::LegalCopyright },
    { "LegalTrademarks", &TEXEVersionData::LegalTrademarks },
    { "OriginalFileName", &TEXEVersionData::OriginalFileName },
    { "ProductName", &TEXEVersionData::ProductName },
    { "ProductVersion", &TEXEVersionData::ProductVersion },
    { "Comments", &TEXEVersionData::Comments },
    { "PrivateBuild", &TEXEVersionData::PrivateBuild },
    { "SpecialBuild", &TEXEVersionData::SpecialBuild },
};

} // namespace

void ReadVersionData(const QString& FileName, TEXEVersionData& Data)
{
    const QByteArray block = platform::readVersionResource(FileName);

    const auto translation = queryVersionValue(block, u"\\VarFileInfo\\Translation\\");
    // One entry is four bytes, language then code page; any further entries are not used. Throwing
    // here happens before Data is changed.
    if (!translation || translation->size() < 4)
        throw platform::OSError::fromErrno(ENODATA);
    const quint16 language = qFromLittleEndian<quint16>(translation->constData());
    const quint16 codePage = qFromLittleEndian<quint16>(translation->constData() + 2);
    const QString languageKey = translationKey(language, codePage);

    for (const Field& field : Fields) {
        const QString path = QStringLiteral("\\StringFileInfo\\%1\\%2").arg(languageKey, QLatin1String(field.name));
        // A key that the table lacks leaves its member as the caller passed it.
        if (const auto value = queryVersionValue(block, path))
            Data.*field.member = versionText(*value);
    }
}

quint32 ReadFileVersionNumber(const QString& FileName)
{
    try {
        const QByteArray block = platform::readVersionResource(FileName);
        const auto fixed = queryVersionValue(block, u"\\");
        // Twelve bytes reach just past the third 32-bit field, the upper half of the file version,
        // which starts at byte 8. For version 2.15 it reads 0x0002000F.
        if (!fixed || fixed->size() < 12)
            return 0xFFFFFFFF;
        return qFromLittleEndian<quint32>(fixed->constData() + 8);
    } catch (const platform::OSError&) {
        // A resource that cannot be read gives the same result as one whose fixed part is missing
        // or too short, so callers cannot tell these apart.
        return 0xFFFFFFFF;
    }
}

} // namespace mirevo::versioninfo

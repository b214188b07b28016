#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace mirevo::versioninfo {

// A version block in the binary layout of a Windows VERSIONINFO resource.

// The value of the node that `subBlock` names, as the Windows query finds it: keys separated by backslashes,
// empty keys skipped, keys compared without regard to letter case, the root ("\") being the fixed part.
std::optional<QByteArray> queryVersionValue(QByteArrayView block, QStringView subBlock);

// A text value up to its first zero character, whatever length the block declares.
QString versionText(QByteArrayView value);

struct FixedFileInfo {
    quint32 fileVersionMS = 0;
    quint32 fileVersionLS = 0;
    quint32 productVersionMS = 0;
    quint32 productVersionLS = 0;
    quint32 fileFlagsMask = 0x3F;
    quint32 fileFlags = 0;
    quint32 fileOS = 4; // 32-bit Windows
    quint32 fileType = 1; // application
    quint32 fileSubtype = 0;
};

struct StringTable {
    QString name; // language and code page, "040904E4"
    QList<QPair<QString, QString>> strings;
};

struct VersionBlockContent {
    FixedFileInfo fixed;
    QList<StringTable> stringTables;
    QList<QPair<quint16, quint16>> translations; // language, code page
    bool hasVarFileInfo = true;
};

QByteArray writeVersionBlock(const VersionBlockContent& content);

// The name of a language's string table: language and code page as eight upper-case hex digits, "040904E4".
QString translationKey(quint16 language, quint16 codePage);

// "2.15.3.7" as the two 32-bit halves of a fixed-part version.
QPair<quint32, quint32> parseVersion(const QString& text);

} // namespace mirevo::versioninfo

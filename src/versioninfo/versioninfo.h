#pragma once

#include <QString>

namespace mirevo::versioninfo {

// The version strings of an executable file.
struct TEXEVersionData {
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTrademarks;
    QString OriginalFileName;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    QString PrivateBuild;
    QString SpecialBuild;
};

// Fills every field whose string the file's version block holds, for the first translation only, and leaves
// the others as they were. Throws platform::OSError, before touching any field, when the file has no block
// or no translation table.
void ReadVersionData(const QString& FileName, TEXEVersionData& Data);

// Major version in the upper half, minor in the lower; 0xFFFFFFFF when the number cannot be read.
quint32 ReadFileVersionNumber(const QString& FileName);

} // namespace mirevo::versioninfo

#pragma once

#include <QByteArray>
#include <QString>

namespace mirevo::test {

struct ElfLayout {
    bool is64 = true;
    bool bigEndian = false;
};

// A minimal ELF file: a header, one data section named `sectionName` holding `contents`, and the name table.
QByteArray makeElf(const QByteArray& sectionName, const QByteArray& contents, ElfLayout layout = {});

// Writes `bytes` to `path`; fails the current test when it cannot.
bool writeFile(const QString& path, const QByteArray& bytes);

} // namespace mirevo::test

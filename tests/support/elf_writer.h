#pragma once

#include <QByteArray>

namespace mirevo::test {

struct ElfLayout {
    bool is64 = true;
    bool bigEndian = false;
};

// A minimal ELF file: a header, one data section named `sectionName` holding `contents`, and the name table.
QByteArray makeElf(const QByteArray& sectionName, const QByteArray& contents, ElfLayout layout = {});

} // namespace mirevo::test

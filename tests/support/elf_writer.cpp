/*
 * Assembles an ELF file in memory from front to back: header, contents, name table, padding,
 * section headers. All offsets are worked out before the first byte is written, because the header
 * already holds the place of the section headers. The appends must therefore keep the order and
 * sizes that this arithmetic assumes.
 */
#include "elf_writer.h"

namespace mirevo::test {

namespace {

class Writer {
public:
    explicit Writer(bool bigEndian)
        : m_bigEndian(bigEndian)
    {
    }
    void put(quint64 value, int width)
    {
        for (int i = 0; i < width; ++i) {
            // With width 4 the shifts run 24, 16, 8, 0 for big-endian and 0, 8, 16, 24 for
            // little-endian.
            const int shift = 8 * (m_bigEndian ? width - 1 - i : i);
            bytes.append(char((value >> shift) & 0xFF));
        }
    }
    // `size` is the total length to reach, not the number of bytes to add.
    void pad(qsizetype size) { bytes.append(QByteArray(size - bytes.size(), '\0')); }
    QByteArray bytes;

private:
    bool m_bigEndian;
};

} // namespace

QByteArray makeElf(const QByteArray& sectionName, const QByteArray& contents, ElfLayout layout)
{
    const bool is64 = layout.is64;
    const int word = is64 ? 8 : 4;
    const int headerSize = is64 ? 64 : 52;
    const int sectionHeaderSize = is64 ? 64 : 40;

    // Names are found by their offset here: 0 is the empty name, 1 is ".shstrtab" and 11 is
    // `sectionName`, which the section headers below rely on.
    const QByteArray names = QByteArray("\0.shstrtab\0", 11) + sectionName + '\0';
    const quint64 dataOffset = quint64(headerSize);
    const quint64 namesOffset = dataOffset + quint64(contents.size());
    // Rounded up to a multiple of 8: an end at 86 gives 88.
    const quint64 sectionsOffset = (namesOffset + quint64(names.size()) + 7) & ~quint64(7);

    Writer w(layout.bigEndian);
    w.bytes = QByteArray("\x7f"
                         "ELF",
        4);
    w.bytes.append(char(is64 ? 2 : 1));
    w.bytes.append(char(layout.bigEndian ? 2 : 1));
    w.bytes.append(char(1));
    w.pad(16);
    w.put(2, 2); // executable
    w.put(is64 ? 62 : 3, 2);
    w.put(1, 4);
    w.put(0, word); // entry
    w.put(0, word); // program headers
    w.put(sectionsOffset, word);
    w.put(0, 4);
    w.put(quint64(headerSize), 2);
    w.put(0, 2);
    w.put(0, 2);
    w.put(quint64(sectionHeaderSize), 2);
    w.put(3, 2); // sections: null, data, names
    w.put(2, 2); // index of the name table
    w.bytes += contents;
    w.bytes += names;
    w.pad(qsizetype(sectionsOffset));

    auto section = [&](quint32 name, quint32 type, quint64 offset, quint64 size) {
        w.put(name, 4);
        w.put(type, 4);
        w.put(type == 1 ? 2 : 0, word); // flags: allocated data
        w.put(0, word); // address
        w.put(offset, word);
        w.put(size, word);
        w.put(0, 4);
        w.put(0, 4);
        w.put(1, word);
        w.put(0, word);
    };
    // The order fixes the indexes: the null section must be 0, and the name table 2, as the header
    // says.
    section(0, 0, 0, 0);
    section(11, 1, dataOffset, quint64(contents.size()));
    section(1, 3, namesOffset, quint64(names.size()));
    return w.bytes;
}

} // namespace mirevo::test

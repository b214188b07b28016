/*
 * Finds the section named VersionSectionName in an ELF file and returns its bytes. ElfFile
 * supplies byte ranges checked against the file size, Fields decodes numbers from them in the
 * file's byte order, and readVersionResource goes from the file header to the section table, the
 * name table and then the matching section. A broken layout ends in ENOEXEC, an absent section in
 * ENODATA.
 */
#include "version_resource.h"

#include "errors.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirevo::platform {

namespace {

// Owns the descriptor until destruction; copying is off because two owners would close it twice.
class ElfFile {
public:
    explicit ElfFile(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        if (m_fd < 0)
            throw OSError::fromErrno(errno);
        struct stat st { };
        if (::fstat(m_fd, &st) != 0) {
            // close may change errno, so the reason is kept first. The destructor does not run
            // when the constructor throws, hence the close here.
            const int err = errno;
            ::close(m_fd);
            throw OSError::fromErrno(err);
        }
        m_size = quint64(st.st_size);
    }
    ~ElfFile() { ::close(m_fd); }
    ElfFile(const ElfFile&) = delete;
    ElfFile& operator=(const ElfFile&) = delete;

    QByteArray read(quint64 offset, quint64 length) const
    {
        // Comparing with m_size - offset avoids the sum offset + length, which could wrap around.
        // One read is capped at 1 GiB.
        if (offset > m_size || length > m_size - offset || length > quint64(1) << 30)
            throw OSError::fromErrno(ENOEXEC);
        QByteArray bytes(qsizetype(length), '\0');
        quint64 done = 0;
        while (done < length) {
            const ssize_t n = ::pread(m_fd, bytes.data() + done, length - done, off_t(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw OSError::fromErrno(errno);
            // The end came before `length` bytes, so the file has shrunk since its size was taken.
            if (n == 0)
                throw OSError::fromErrno(ENOEXEC);
            done += quint64(n);
        }
        return bytes;
    }

private:
    int m_fd;
    quint64 m_size = 0;
};

// Reads fixed-width fields of either byte order.
class Fields {
public:
    Fields(const QByteArray& bytes, bool bigEndian)
        : m_bytes(bytes)
        , m_bigEndian(bigEndian)
    {
    }
    quint64 get(qsizetype offset, int width) const
    {
        if (offset < 0 || offset + width > m_bytes.size())
            throw OSError::fromErrno(ENOEXEC);
        quint64 value = 0;
        for (int i = 0; i < width; ++i) {
            // Takes the most significant byte first: the little-endian bytes 34 12 are read at
            // index 1, then 0, and give 0x1234.
            const int index = m_bigEndian ? i : width - 1 - i;
            value = (value << 8) | quint8(m_bytes[offset + index]);
        }
        return value;
    }

private:
    // A reference, so the byte array must outlive this object.
    const QByteArray& m_bytes;
    bool m_bigEndian;
};

struct SectionHeader {
    quint32 name = 0;
    quint32 type = 0;
    quint64 offset = 0;
    quint64 size = 0;
    quint32 link = 0;
};

constexpr quint32 SHT_NOBITS_ = 8;

} // namespace

QByteArray readVersionResource(const QString& path)
{
    const ElfFile file(path);
    const QByteArray ident = file.read(0, 16);
    if (!ident.startsWith("\x7f"
                          "ELF")
        || (ident[4] != 1 && ident[4] != 2) || (ident[5] != 1 && ident[5] != 2))
        throw OSError::fromErrno(ENOEXEC);
    // Byte 4 gives the class (1 for 32-bit, 2 for 64-bit), byte 5 the byte order (1 little, 2
    // big); every later offset and width depends on them.
    const bool is64 = ident[4] == 2;
    const bool bigEndian = ident[5] == 2;

    const QByteArray header = file.read(0, is64 ? 64 : 52);
    const Fields h(header, bigEndian);
    const quint64 shoff = is64 ? h.get(0x28, 8) : h.get(0x20, 4);
    const quint64 shentsize = h.get(is64 ? 0x3A : 0x2E, 2);
    quint64 shnum = h.get(is64 ? 0x3C : 0x30, 2);
    quint64 shstrndx = h.get(is64 ? 0x3E : 0x32, 2);
    if (shoff == 0)
        throw OSError::fromErrno(ENODATA);
    // Larger entries are accepted, since the table is stepped through by shentsize; smaller ones
    // could not hold the fields read below.
    if (shentsize < (is64 ? 64u : 40u))
        throw OSError::fromErrno(ENOEXEC);

    auto section = [&](quint64 index) {
        const QByteArray bytes = file.read(shoff + index * shentsize, shentsize);
        const Fields f(bytes, bigEndian);
        SectionHeader s;
        s.name = quint32(f.get(0, 4));
        s.type = quint32(f.get(4, 4));
        s.offset = is64 ? f.get(0x18, 8) : f.get(0x10, 4);
        s.size = is64 ? f.get(0x20, 8) : f.get(0x14, 4);
        s.link = quint32(is64 ? f.get(0x28, 4) : f.get(0x18, 4));
        return s;
    };

    // Files with very many sections keep the real counts in the first section header.
    if (shnum == 0 || shstrndx == 0xFFFF) {
        const SectionHeader first = section(0);
        if (shnum == 0)
            shnum = first.size;
        if (shstrndx == 0xFFFF)
            shstrndx = first.link;
    }
    if (shstrndx >= shnum)
        throw OSError::fromErrno(ENOEXEC);

    const SectionHeader names = section(shstrndx);
    const QByteArray nameTable = file.read(names.offset, names.size);
    const QByteArray wanted(VersionSectionName);
    for (quint64 i = 0; i < shnum; ++i) {
        const SectionHeader s = section(i);
        if (s.name >= quint64(nameTable.size()))
            continue;
        const char* name = nameTable.constData() + s.name;
        // A name may lack its terminating zero, so the scan stops at the end of the table.
        const qsizetype nameLength = qstrnlen(name, size_t(nameTable.size() - s.name));
        if (QByteArrayView(name, nameLength) != wanted)
            continue;
        // A NOBITS section has no bytes in the file, so this counts as having no block.
        if (s.type == SHT_NOBITS_ || s.size == 0)
            break;
        return file.read(s.offset, s.size);
    }
    throw OSError::fromErrno(ENODATA);
}

} // namespace mirevo::platform

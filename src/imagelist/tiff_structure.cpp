/*
 * Decodes the directories of a TIFF structure from whatever source of bytes it is given. The
 * constructor settles the byte order and the place of the first directory, on which later reads
 * depend, so a structure with a bad header refuses to walk. Entries leave the walk as decoded
 * copies, which the other methods then interpret by their type.
 */
#include "tiff_structure.h"

#include <algorithm>

namespace mirevo::imagelist {

namespace {

constexpr quint16 Ascii = 2;
constexpr quint16 Short = 3;
constexpr quint16 Long = 4;
constexpr quint16 Undefined = 7;

} // namespace

TiffStructure::TiffStructure(TiffBytes& bytes)
    : m_bytes(bytes)
{
    const auto header = m_bytes.bytes(0, 8);
    if (!header)
        return;
    // The byte order has to be set before the 42 is read: it is stored as 00 2A after "MM" and as
    // 2A 00 after "II".
    if (header->startsWith("MM"))
        m_bigEndian = true;
    else if (!header->startsWith("II"))
        return;
    if (number(*header, 2, 2) != 42)
        return;
    m_firstDirectory = number(*header, 4, 4);
    m_valid = true;
}

quint32 TiffStructure::number(QByteArrayView b, qsizetype at, int width) const
{
    quint32 v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | quint8(b[at + (m_bigEndian ? i : width - 1 - i)]);
    return v;
}

TiffEntry TiffStructure::entry(QByteArrayView raw) const
{
    TiffEntry e;
    e.tag = quint16(number(raw, 0, 2));
    e.type = quint16(number(raw, 2, 2));
    e.count = number(raw, 4, 4);
    e.valueOffset = number(raw, 8, 4);
    // The raw bytes are kept because short values start at the first byte of the field: a
    // big-endian SHORT 6 is stored as 00 06 00 00, which valueOffset holds as 0x00060000 while
    // integer reads 6.
    std::copy_n(raw.data() + 8, 4, e.value.begin());
    return e;
}

std::optional<quint32> TiffStructure::integer(const TiffEntry& entry) const
{
    if (entry.count != 1)
        return std::nullopt;
    const QByteArrayView value(entry.value.data(), 4);
    // A SHORT sits left-justified in the value field.
    if (entry.type == Short)
        return number(value, 0, 2);
    if (entry.type == Long)
        return number(value, 0, 4);
    return std::nullopt;
}

std::optional<int> TiffStructure::orientation(const TiffEntry& entry, bool anyInteger) const
{
    if (entry.tag != Orientation || (entry.type != Short && !anyInteger))
        return std::nullopt;
    const auto value = integer(entry);
    if (!value || *value < 1 || *value > 8)
        return std::nullopt;
    return int(*value);
}

QByteArray TiffStructure::text(const TiffEntry& entry, quint32 maxLength)
{
    // Some writers say "undefined" for the same bytes.
    if ((entry.type != Ascii && entry.type != Undefined) || entry.count == 0 || entry.count > maxLength)
        return {};
    QByteArray value;
    // Up to four bytes sit in the entry itself; for longer text the field holds an offset instead.
    if (entry.count <= 4) {
        value = QByteArray(entry.value.data(), entry.count);
    } else {
        const auto bytes = m_bytes.bytes(entry.valueOffset, entry.count);
        if (!bytes)
            return {};
        // Copied, since the view may end with the next read.
        value = bytes->toByteArray();
    }
    const qsizetype end = value.indexOf('\0');
    return (end < 0 ? value : value.first(end)).trimmed();
}

int exifOrientation(TiffBytes& block)
{
    TiffStructure tiff(block);
    // Stays 1 when the header is bad, the directory cannot be read or the tag is absent.
    int found = 1;
    tiff.walk(tiff.firstDirectory(), [&](const TiffEntry& entry) {
        if (entry.tag != TiffStructure::Orientation)
            return true;
        found = tiff.orientation(entry, false).value_or(1);
        return false;
    });
    return found;
}

int exifOrientation(QByteArrayView block)
{
    class Whole : public TiffBytes {
    public:
        explicit Whole(QByteArrayView bytes)
            : m_bytes(bytes)
        {
        }
        std::optional<QByteArrayView> bytes(qint64 offset, qint64 length) override
        {
            if (offset < 0 || length < 0 || offset > m_bytes.size() - length)
                return std::nullopt;
            return m_bytes.sliced(offset, length);
        }

    private:
        QByteArrayView m_bytes;
    } whole(block);
    return exifOrientation(whole);
}

} // namespace mirevo::imagelist

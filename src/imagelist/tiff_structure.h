#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <optional>

namespace mirevo::imagelist {

// Where the bytes of a TIFF structure come from, at offsets from its first byte: a TIFF file, or the EXIF block
// inside a JPEG segment or a PNG or WebP chunk. Nothing for bytes outside it or that cannot be read; a view given
// may end with the next call.
class TiffBytes {
public:
    virtual std::optional<QByteArrayView> bytes(qint64 offset, qint64 length) = 0;

protected:
    ~TiffBytes() = default;
};

// One entry of a directory.
struct TiffEntry {
    quint16 tag = 0;
    quint16 type = 0;
    quint32 count = 0;
    quint32 valueOffset = 0; // also the value itself when it fits in four bytes
    std::array<char, 4> value {}; // the value field as stored
};

// The directories of a TIFF structure, which TIFF files and EXIF blocks share. Entries are read one by one, so
// that a reader with a small window serves a directory of any length.
class TiffStructure {
public:
    enum Tag : quint16 { ImageWidth = 256, ImageLength = 257, Orientation = 274 };

    // Reads the header: "II*\0" or "MM\0*", then the place of the first directory.
    explicit TiffStructure(TiffBytes& bytes);

    bool isValid() const { return m_valid; }
    quint32 firstDirectory() const { return m_firstDirectory; }

    // Calls `visit` with each entry of the directory at `offset` in their order, until it returns false. False
    // when the directory has no entry, more than `maxEntries`, or one that cannot be read.
    template <typename Visit> bool walk(quint32 offset, Visit&& visit, quint32 maxEntries = 0xFFFF)
    {
        // The header takes the first eight bytes.
        if (!m_valid || offset < 8)
            return false;
        const auto count = m_bytes.bytes(offset, 2);
        if (!count)
            return false;
        const quint32 entries = number(*count, 0, 2);
        if (entries == 0 || entries > maxEntries)
            return false;
        for (quint32 i = 0; i < entries; ++i) {
            const auto raw = m_bytes.bytes(qint64(offset) + 2 + 12 * qint64(i), 12);
            if (!raw)
                return false;
            if (!visit(entry(*raw)))
                return true;
        }
        return true;
    }

    // The one SHORT or LONG of an entry.
    std::optional<quint32> integer(const TiffEntry& entry) const;
    // The orientation an entry gives, 1 to 8 as EXIF numbers it; nothing for a value out of range or of
    // another kind. `anyInteger`: a LONG counts too (libtiff takes one in a TIFF file; EXIF readers want a SHORT).
    std::optional<int> orientation(const TiffEntry& entry, bool anyInteger) const;
    // An ASCII value up to its first zero, trimmed; empty when it is not text or longer than `maxLength`.
    QByteArray text(const TiffEntry& entry, quint32 maxLength);

private:
    quint32 number(QByteArrayView bytes, qsizetype at, int width) const;
    TiffEntry entry(QByteArrayView raw) const;

    TiffBytes& m_bytes;
    bool m_bigEndian = false;
    bool m_valid = false;
    quint32 m_firstDirectory = 0;
};

// The orientation of an EXIF block (a TIFF structure): the SHORT Orientation of its first directory, 1 to 8;
// 1 when it has none. Browsers and Qt's JPEG reader look there.
int exifOrientation(TiffBytes& block);
int exifOrientation(QByteArrayView block);

} // namespace mirevo::imagelist

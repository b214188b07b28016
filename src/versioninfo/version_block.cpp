/*
 * Reads and writes a tree of length-prefixed nodes, each with a UTF-16 key, an optional value and
 * child nodes, padded to four bytes. A query starts at the root and goes down one key at a time,
 * with parseNode checking each node against its parent's end. Writing goes the other way: nested
 * calls append to one buffer and fill in each length once the children are in place. Both sides
 * count alignment from the start of the block.
 */
#include "version_block.h"

#include <QStringList>
#include <QtEndian>

namespace mirevo::versioninfo {

namespace {

constexpr quint32 FixedSignature = 0xFEEF04BD;
constexpr qsizetype HeaderSize = 6; // wLength, wValueLength, wType

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
constexpr qsizetype align4(qsizetype offset)
{
    return (offset + 3) & ~qsizetype(3);
}

// Does no bounds check: the caller makes sure that two bytes are left at `offset`.
quint16 word(QByteArrayView bytes, qsizetype offset)
{
    return qFromLittleEndian<quint16>(bytes.data() + offset);
}

// The key and value are views into the parsed block and live only as long as its bytes; the two
// offsets count from the block's start, not the node's.
struct Node {
    QStringView key;
    QByteArrayView value;
    qsizetype childrenBegin = 0;
    qsizetype end = 0;
};

// Parses the node at `offset` of `block`, staying inside `limit`; nothing when the bytes do not form one.
std::optional<Node> parseNode(QByteArrayView block, qsizetype offset, qsizetype limit)
{
    if (offset + HeaderSize > limit)
        return std::nullopt;
    const qsizetype length = word(block, offset);
    const qsizetype valueLength = word(block, offset + 2);
    const bool text = word(block, offset + 4) == 1;
    const qsizetype end = offset + length;
    // A length of at least the header's also guarantees that a walk over siblings moves forward
    // and so ends.
    if (length < HeaderSize || end > limit)
        return std::nullopt;

    const qsizetype keyBegin = offset + HeaderSize;
    qsizetype keyEnd = keyBegin;
    while (keyEnd + 2 <= end && word(block, keyEnd) != 0)
        keyEnd += 2;
    // The key's terminating zero has to lie inside the node as well.
    if (keyEnd + 2 > end)
        return std::nullopt;

    Node node;
    node.key = QStringView(reinterpret_cast<const char16_t*>(block.data() + keyBegin), (keyEnd - keyBegin) / 2);
    // A node may end right after its key without padding, so the aligned position is held to the
    // node's end and the value is then empty.
    const qsizetype valueBegin = std::min(align4(keyEnd + 2), end);
    // Text nodes count their value in 16-bit characters, others in bytes: a text length of 5 means
    // 10 bytes. A length that reaches past the node is cut to what is there.
    const qsizetype valueBytes = std::min(text ? valueLength * 2 : valueLength, end - valueBegin);
    node.value = block.sliced(valueBegin, valueBytes);
    node.childrenBegin = std::min(align4(valueBegin + valueBytes), end);
    node.end = end;
    return node;
}

} // namespace

std::optional<QByteArray> queryVersionValue(QByteArrayView block, QStringView subBlock)
{
    // The UTF-16 keys are read in place, so the block must start on an even address.
    QByteArray aligned;
    // The copy is declared outside this branch because the views taken below point into it until
    // the function returns.
    if (reinterpret_cast<quintptr>(block.data()) % 2 != 0) {
        aligned = block.toByteArray();
        block = aligned;
    }

    auto node = parseNode(block, 0, block.size());
    if (!node)
        return std::nullopt;
    // "\StringFileInfo\040904E4\CompanyName" takes three rounds, while "\" has no keys and leaves
    // the root as the result.
    for (QStringView key : subBlock.split(u'\\', Qt::SkipEmptyParts)) {
        std::optional<Node> found;
        qsizetype offset = node->childrenBegin;
        while (!found) {
            // Past the last child the offset reaches the parent's end and parsing fails, which is
            // how a missing key ends the search. Among children with equal keys the first one
            // wins.
            const auto child = parseNode(block, offset, node->end);
            if (!child)
                return std::nullopt;
            if (child->key.compare(key, Qt::CaseInsensitive) == 0)
                found = child;
            offset = align4(child->end);
        }
        node = found;
    }
    // A deep copy, so the result outlives both the caller's block and the aligned copy.
    return node->value.toByteArray();
}

QString versionText(QByteArrayView value)
{
    QString text;
    // A lone last byte is ignored.
    for (qsizetype i = 0; i + 1 < value.size(); i += 2) {
        const quint16 c = word(value, i);
        if (c == 0)
            break;
        text.append(QChar(c));
    }
    return text;
}

namespace {

// Appends nodes to a single buffer; the root must start at offset 0 for the padding to match what
// the parser expects.
class BlockWriter {
public:
    // Writes one node; `children` appends its child nodes.
    template <typename Children>
    void node(const QString& key, bool text, QByteArrayView value, qsizetype valueLength, Children children)
    {
        // Padding goes in before the start is noted, so it counts towards the parent's length but
        // not towards this node's or the previous sibling's.
        padTo4();
        const qsizetype start = m_bytes.size();
        appendWord(0); // length, filled in below
        // Given apart from the value's size because the unit differs: the text "1.0" has length 4,
        // its zero included, but takes 8 bytes.
        appendWord(quint16(valueLength));
        appendWord(text ? 1 : 0);
        appendText(key);
        padTo4();
        m_bytes.append(value.data(), value.size());
        children();
        // Only now is the size known, since the length covers the header, key, value and all
        // descendants.
        qToLittleEndian<quint16>(quint16(m_bytes.size() - start), m_bytes.data() + start);
    }

    void appendWord(quint16 value)
    {
        char bytes[2];
        qToLittleEndian(value, bytes);
        m_bytes.append(bytes, 2);
    }

    void appendText(const QString& text)
    {
        for (QChar c : text)
            appendWord(c.unicode());
        appendWord(0);
    }

    void padTo4()
    {
        while (m_bytes.size() % 4 != 0)
            m_bytes.append('\0');
    }

    QByteArray m_bytes;
};

QByteArray dwords(std::initializer_list<quint32> values)
{
    QByteArray bytes;
    for (quint32 v : values) {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
    }
    return bytes;
}

} // namespace

QByteArray writeVersionBlock(const VersionBlockContent& content)
{
    const FixedFileInfo& f = content.fixed;
    // The order is the binary layout: fileVersionMS has to stay third, at byte 8, where
    // ReadFileVersionNumber reads it.
    const QByteArray fixed = dwords({ FixedSignature, 0x00010000, f.fileVersionMS, f.fileVersionLS, f.productVersionMS,
        f.productVersionLS, f.fileFlagsMask, f.fileFlags, f.fileOS, f.fileType, f.fileSubtype, 0, 0 });

    BlockWriter w;
    w.node(QStringLiteral("VS_VERSION_INFO"), false, fixed, fixed.size(), [&] {
        w.node(QStringLiteral("StringFileInfo"), true, {}, 0, [&] {
            for (const StringTable& table : content.stringTables) {
                w.node(table.name, true, {}, 0, [&] {
                    for (const auto& [name, value] : table.strings) {
                        // A separate writer turns the text into bytes first, so that they can be
                        // passed as the node's value.
                        BlockWriter text;
                        text.appendText(value);
                        w.node(name, true, text.m_bytes, value.size() + 1, [] {});
                    }
                });
            }
        });
        if (content.hasVarFileInfo) {
            w.node(QStringLiteral("VarFileInfo"), true, {}, 0, [&] {
                QByteArray pairs;
                // The language sits in the low half so that it comes first in the bytes: 0x0409
                // and 0x04E4 give 0x04E40409, stored as 09 04 E4 04.
                for (const auto& [language, codePage] : content.translations)
                    pairs += dwords({ quint32(codePage) << 16 | language });
                w.node(QStringLiteral("Translation"), false, pairs, pairs.size(), [] {});
            });
        }
    });
    return w.m_bytes;
}

QPair<quint32, quint32> parseVersion(const QString& text)
{
    const QStringList parts = text.split(u'.');
    quint32 numbers[4] = {};
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        numbers[i] = parts[i].toUInt() & 0xFFFF;
    return { numbers[0] << 16 | numbers[1], numbers[2] << 16 | numbers[3] };
}

QString translationKey(quint16 language, quint16 codePage)
{
    return QStringLiteral("%1%2")
        .arg(language, 4, 16, QLatin1Char('0'))
        .arg(codePage, 4, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace mirevo::versioninfo

#include "settings_store.h"

#include "errors.h"
#include "file_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>
#include <cerrno>
#include <memory>

namespace mirevo::platform {

namespace {

// Long enough for another copy of the program to write its few lines, short enough never to look hung.
constexpr int LockWaitMs = 5000;

// The program's own INI file: "[key path]" sections of "name=value" lines. Names and values keep every
// character; a backslash, a control character and, in names, "=" are written as "\\" or "\xHH". A file edited
// by hand keeps every line that a write does not change, as it stood: comments, blank lines, lines before the
// first section or without "=", and its line ends.
QString escaped(const QString& text, bool isName)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F || (isName && (c == u'=' || c == u'[')))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
        else
            out += c;
    }
    return out;
}

QString unescaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'\\') {
            out += u'\\';
            ++i;
        } else if (text[i] == u'\\' && i + 3 < text.size() && text[i + 1] == u'x') {
            bool ok = false;
            const ushort code = text.sliced(i + 2, 2).toUShort(&ok, 16);
            out += ok ? QChar(code) : text[i];
            if (ok)
                i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// One line of the file as it reads: a section header, a value, or anything else.
struct IniLine {
    enum class Kind { Other, Section, Value } kind = Kind::Other;
    QString name; // the section's or the value's
    QString value;
};

IniLine parseLine(QByteArrayView raw)
{
    if (raw.endsWith('\r'))
        raw.chop(1);
    const QString text = QString::fromUtf8(raw);
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(u'[') && trimmed.endsWith(u']'))
        return { IniLine::Kind::Section, trimmed.mid(1, trimmed.size() - 2), {} };
    if (text.isEmpty() || text.startsWith(u';') || text.startsWith(u'#'))
        return {};
    const qsizetype equals = text.indexOf(u'=');
    if (equals <= 0)
        return {};
    return { IniLine::Kind::Value, unescaped(QStringView(text).first(equals)),
        unescaped(QStringView(text).sliced(equals + 1)) };
}

// The file's lines without their line feeds (a carriage return before one stays with its line).
QList<QByteArray> splitLines(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the break that ends the last line
    return lines;
}

// Key paths and value names are matched as the registry matches them, whatever the case.
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray readStore(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw OSError::fromErrno(QFileInfo(path).isDir() ? EISDIR : EACCES);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("The settings in %1 cannot be read: %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    return bytes;
}

// Takes the store's lock. One whose process is gone, or whose file names no process at all (empty, damaged or
// unreadable: what a program killed while making it leaves), is taken over at once; a live one is waited for.
std::unique_ptr<QLockFile> lockStore(const QString& path, int waitMs = LockWaitMs)
{
    auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    if (lock->tryLock(0))
        return lock;
    if (lock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        QString application;
        // Qt writes a lock's content in the call that makes it: a moment later it names its process.
        if (!lock->getLockInfo(&pid, &host, &application)) {
            QThread::msleep(20);
            if (!lock->getLockInfo(&pid, &host, &application))
                lock->removeStaleLockFile();
        }
    }
    if (!lock->tryLock(waitMs)) {
        if (lock->error() == QLockFile::LockFailedError && waitMs > 0)
            throw Error(QStringLiteral("The settings in %1 are kept locked by another program.")
                            .arg(QDir::toNativeSeparators(path)));
        if (waitMs > 0)
            throw Error(
                QStringLiteral("The settings in %1 cannot be locked for writing.").arg(QDir::toNativeSeparators(path)));
        return nullptr;
    }
    return lock;
}

// What a copy of the program killed while writing left beside the file: its temporary copy.
void removeLeftovers(const QString& path)
{
    const std::unique_ptr<QLockFile> lock = lockStore(path, 0);
    if (!lock)
        return; // another copy is writing: its files are not leftovers
    const QFileInfo file(path);
    QDir folder = file.dir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (isTemporaryFileFor(name, file.fileName()))
            folder.remove(name);
    }
}

} // namespace

SettingsStore::SettingsStore(QString location, QSettings::Format format)
    : m_location(std::move(location))
    , m_format(format)
{
}

SettingsStore SettingsStore::inFile(const QString& iniFile)
{
    return SettingsStore(iniFile, QSettings::IniFormat);
}

SettingsKey SettingsStore::openKey(const QString& keyPath) const
{
    if (keyPath.contains(u']') || keyPath.contains(u'\n') || keyPath.contains(u'\r'))
        throw Error(QStringLiteral("\"%1\" is not a key path.").arg(keyPath));
    if (m_format != QSettings::IniFormat) {
        SettingsKey key(m_location + u'\\' + keyPath, QString(), m_format);
        if (QSettings(key.m_path, m_format).status() != QSettings::NoError)
            throw Error(QStringLiteral("The settings in %1 cannot be opened.").arg(key.m_path));
        return key;
    }
    makeFolders(QFileInfo(m_location).path());
    readStore(m_location);
    removeLeftovers(m_location);
    return SettingsKey(m_location, keyPath, m_format);
}

SettingsKey::SettingsKey(QString path, QString group, QSettings::Format format)
    : m_path(std::move(path))
    , m_group(std::move(group))
    , m_format(format)
{
}

std::optional<QString> SettingsKey::read(const QString& name) const
{
    if (m_format != QSettings::IniFormat) {
        const QVariant value = QSettings(m_path, m_format).value(name);
        return value.isValid() ? std::optional(value.toString()) : std::nullopt;
    }
    // Every read looks at the file afresh: another copy of the program may have written it. Writes replace the
    // file whole, so a read needs no lock.
    bool inKey = false;
    for (const QByteArray& raw : splitLines(readStore(m_path))) {
        const IniLine line = parseLine(raw);
        if (line.kind == IniLine::Kind::Section)
            inKey = sameName(line.name, m_group);
        else if (inKey && line.kind == IniLine::Kind::Value && sameName(line.name, name))
            return line.value;
    }
    return std::nullopt;
}

void SettingsKey::write(const QString& name, const QString& value) const
{
    if (m_format != QSettings::IniFormat) {
        QSettings settings(m_path, m_format);
        settings.setValue(name, value);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            throw Error(QStringLiteral("The settings in %1 cannot be written.").arg(m_path));
        return;
    }
    // Read, change and replace under the lock, so that two copies writing at once both keep their values.
    const std::unique_ptr<QLockFile> lock = lockStore(m_path);
    const QByteArray before = readStore(m_path);
    QList<QByteArray> lines = splitLines(before);
    const QByteArray lineEnd = !lines.isEmpty() && lines.first().endsWith('\r') ? "\r" : "";
    // A file whose last line has no line end keeps it so: whoever wrote it that way may read it that way.
    const bool endsOpen = !before.isEmpty() && !before.endsWith('\n');
    const QByteArray fileEnd = endsOpen ? "" : "\n";
    const QByteArray changed = (escaped(name, true) + u'=' + escaped(value, false)).toUtf8();
    qsizetype insertAt = -1; // after the last value of the key's first section
    bool inKey = false;
    bool inFirstSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const IniLine line = parseLine(lines[i]);
        if (line.kind == IniLine::Kind::Section) {
            inKey = sameName(line.name, m_group);
            inFirstSection = inKey && insertAt < 0;
            if (inFirstSection)
                insertAt = i + 1;
        } else if (inKey && line.kind == IniLine::Kind::Value) {
            if (sameName(line.name, name)) {
                lines[i] = changed + (lines[i].endsWith('\r') ? "\r" : "");
                writeWholeFile(m_path, lines.join('\n') + fileEnd);
                return;
            }
            if (inFirstSection)
                insertAt = i + 1;
        }
    }
    if (insertAt >= 0 && insertAt < lines.size()) {
        lines.insert(insertAt, changed + lineEnd);
    } else {
        QList<QByteArray> added;
        if (insertAt < 0) {
            if (!lines.isEmpty())
                added.append(QByteArray());
            added.append('[' + m_group.toUtf8() + ']');
        }
        added.append(changed);
        // Lines after an open last line close it with the file's line end; the new last line is left open.
        if (endsOpen)
            lines.last() += lineEnd;
        for (const QByteArray& line : added)
            lines.append(line + lineEnd);
        if (endsOpen)
            lines.last().chop(lineEnd.size());
    }
    writeWholeFile(m_path, lines.join('\n') + fileEnd);
}

} // namespace mirevo::platform

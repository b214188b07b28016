#include "settings_store.h"

#include "abandoned_lock.h"
#include "clock.h"
#include "errors.h"
#include "file_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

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

QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// The writes of one store, its copies and their keys, as far as the program's quit needs to know them.
struct SettingsWrites {
    struct Write {
        QString path;
        QString lockPath; // empty until the write holds the lock
        bool abandoned = false; // the quit has removed its files
    };

    // Whether the quit's time for writes is over: a write asked for after it fails at once.
    bool over() const { return endOfWrites.hasExpired(); }

    std::mutex mutex;
    std::condition_variable changed;
    QDeadlineTimer endOfWrites = QDeadlineTimer::Forever;
    std::list<Write> underWay;
};

namespace {

Error quitError(const QString& path)
{
    return Error(
        QStringLiteral("The settings in %1 are no longer written: the program is ending.").arg(shownPath(path)));
}

// Keeps an abandoned lock until the process ends: letting it go would remove a file that by then may be another
// copy's lock. Never freed, so that no destructor at the exit lets them go either.
void keepAbandoned(std::unique_ptr<QLockFile> lock)
{
    static auto* mutex = new std::mutex;
    static auto* locks = new std::vector<std::unique_ptr<QLockFile>>;
    const std::lock_guard guard(*mutex);
    locks->push_back(std::move(lock));
}

// What a write cut short left beside the file: its temporary copy, beside the file a link points to as well.
void removeTemporaries(const QString& path)
{
    const QFileInfo file(path);
    QList<QFileInfo> places { file };
    if (file.isSymLink() && !file.canonicalFilePath().isEmpty())
        places.append(QFileInfo(file.canonicalFilePath()));
    for (const QFileInfo& place : places) {
        QDir folder = place.dir();
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (isTemporaryFileFor(name, place.fileName()))
                folder.remove(name);
        }
    }
}

// This process's use of the store's lock, from before it is taken until after it is let go, known to the quit.
class StoreLock {
public:
    // Takes the lock of the file at `path`. One whose process is gone, or whose file names no process at all
    // (empty, damaged or unreadable: what a program killed while making it leaves), is taken over at once; a live
    // one is waited for up to `waitMs`, and no longer than the quit's time for writes. Throws Error when the lock
    // is not had; with a `waitMs` of 0 it is left without it instead.
    StoreLock(SettingsWrites& writes, const QString& path, int waitMs)
        : m_writes(writes)
        , m_path(path)
    {
        {
            const std::lock_guard guard(m_writes.mutex);
            if (m_writes.over()) {
                if (waitMs > 0)
                    throw quitError(path);
                return;
            }
            m_entry = m_writes.underWay.insert(m_writes.underWay.end(), { path, {}, false });
            m_registered = true;
        }
        try {
            take(waitMs);
        } catch (...) {
            leave();
            throw;
        }
    }
    ~StoreLock() { leave(); }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    bool held() const { return m_lock != nullptr; }

    // Throws when the quit has taken the write's files: the lock is no longer this process's to write under.
    void checkStillHeld() const
    {
        const std::lock_guard guard(m_writes.mutex);
        if (m_entry->abandoned)
            throw quitError(m_path);
    }

private:
    void take(int waitMs)
    {
        auto lock = std::make_unique<QLockFile>(m_path + QStringLiteral(".lock"));
        // One that names no process is what a program killed while making it leaves.
        if (!lock->tryLock(0) && lock->error() == QLockFile::LockFailedError)
            removeAbandonedLock(*lock, false);
        Clock& clock = platform::clock();
        const qint64 giveUpAt = clock.now() + waitMs;
        while (!lock->isLocked() && !lock->tryLock(0)) {
            if (lock->error() != QLockFile::LockFailedError) {
                if (waitMs > 0)
                    throw Error(
                        QStringLiteral("The settings in %1 cannot be locked for writing.").arg(shownPath(m_path)));
                return;
            }
            std::unique_lock guard(m_writes.mutex);
            if (m_writes.over() && waitMs > 0)
                throw quitError(m_path);
            const qint64 left = giveUpAt - clock.now();
            if (m_writes.over() || left <= 0) {
                if (waitMs > 0)
                    throw Error(QStringLiteral("The settings in %1 are kept locked by another program.")
                                    .arg(shownPath(m_path)));
                return;
            }
            // Woken at once when the quit ends the time for writes.
            const qint64 pause = std::min({ left, m_writes.endOfWrites.remainingTime(), qint64(50) },
                [](qint64 a, qint64 b) { return quint64(a) < quint64(b); }); // -1, for ever, is the largest
            clock.pause(m_writes.changed, guard, pause);
        }
        const std::lock_guard guard(m_writes.mutex);
        if (m_writes.over()) {
            lock.reset(); // made a moment ago, and nobody else's: the quit's time ended first
            if (waitMs > 0)
                throw quitError(m_path);
            return;
        }
        m_entry->lockPath = lock->fileName();
        m_lock = std::move(lock);
    }

    void leave()
    {
        if (!m_registered)
            return;
        const std::lock_guard guard(m_writes.mutex);
        if (m_entry->abandoned && m_lock)
            keepAbandoned(std::move(m_lock));
        // Let go before the quit can see the write ended, or the process might end before its lock file goes.
        m_lock.reset();
        m_writes.underWay.erase(m_entry);
        m_writes.changed.notify_all();
    }

    SettingsWrites& m_writes;
    QString m_path;
    std::list<SettingsWrites::Write>::iterator m_entry;
    bool m_registered = false;
    std::unique_ptr<QLockFile> m_lock;
};

// What a copy of the program killed while writing left beside the file: its temporary copy.
void removeLeftovers(SettingsWrites& writes, const QString& path)
{
    const StoreLock lock(writes, path, 0);
    if (!lock.held())
        return; // another copy is writing: its files are not leftovers
    removeTemporaries(path);
}

} // namespace

SettingsStore::SettingsStore(QString location, QSettings::Format format)
    : m_location(std::move(location))
    , m_format(format)
    , m_writes(std::make_shared<SettingsWrites>())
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
        SettingsKey key(m_location + u'\\' + keyPath, QString(), m_format, m_writes);
        if (QSettings(key.m_path, m_format).status() != QSettings::NoError)
            throw Error(QStringLiteral("The settings in %1 cannot be opened.").arg(key.m_path));
        return key;
    }
    makeFolders(QFileInfo(m_location).path());
    readStore(m_location);
    removeLeftovers(*m_writes, m_location);
    return SettingsKey(m_location, keyPath, m_format, m_writes);
}

void SettingsStore::stopWrites(QDeadlineTimer deadline) const
{
    const std::lock_guard guard(m_writes->mutex);
    m_writes->endOfWrites = std::min(m_writes->endOfWrites, deadline);
    m_writes->changed.notify_all();
}

void SettingsStore::finishWrites(QDeadlineTimer deadline) const
{
    stopWrites(deadline);
    std::unique_lock guard(m_writes->mutex);
    while (!m_writes->underWay.empty() && !deadline.hasExpired())
        m_writes->changed.wait_for(guard, std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 1)));
    for (SettingsWrites::Write& write : m_writes->underWay) {
        if (write.abandoned || write.lockPath.isEmpty())
            continue; // one still waiting gives up by itself, and has nothing to leave
        write.abandoned = true;
        // The write holds the lock, so no other copy of the program writes the file: a temporary file beside it
        // is this write's, or a killed copy's leftover.
        removeTemporaries(write.path);
        QFile::remove(write.lockPath);
    }
}

SettingsKey::SettingsKey(QString path, QString group, QSettings::Format format, std::shared_ptr<SettingsWrites> writes)
    : m_path(std::move(path))
    , m_group(std::move(group))
    , m_format(format)
    , m_writes(std::move(writes))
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
    const StoreLock lock(*m_writes, m_path, LockWaitMs);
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
                lock.checkStillHeld();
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
    lock.checkStillHeld();
    writeWholeFile(m_path, lines.join('\n') + fileEnd);
}

} // namespace mirevo::platform

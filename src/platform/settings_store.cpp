#include "settings_store.h"

#include "errors.h"
#include "file_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <cerrno>

namespace mirevo::platform {

namespace {

// Long enough for another copy of the program to write its few lines, short enough never to look hung.
constexpr int LockWaitMs = 5000;

// The program's own INI file: "[key path]" sections of "name=value" lines. Names and values keep every
// character; a backslash, a control character and, in names, "=" are written as "\\" or "\xHH".
struct IniSection {
    QString name;
    QList<QPair<QString, QString>> values;
};
using IniFile = QList<IniSection>;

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

IniFile parseIni(const QByteArray& bytes)
{
    IniFile file;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QString text = QString::fromUtf8(line);
        if (text.startsWith(u'[') && text.endsWith(u']')) {
            file.append({ text.mid(1, text.size() - 2), {} });
        } else if (!text.isEmpty() && !text.startsWith(u';') && !text.startsWith(u'#') && !file.isEmpty()) {
            const qsizetype equals = text.indexOf(u'=');
            if (equals > 0)
                file.last().values.append(
                    { unescaped(QStringView(text).first(equals)), unescaped(QStringView(text).sliced(equals + 1)) });
        }
    }
    return file;
}

QByteArray formatIni(const IniFile& file)
{
    QString text;
    for (const IniSection& section : file) {
        if (!text.isEmpty())
            text += u'\n';
        text += u'[' + section.name + QStringLiteral("]\n");
        for (const auto& [name, value] : section.values)
            text += escaped(name, true) + u'=' + escaped(value, false) + u'\n';
    }
    return text.toUtf8();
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
    for (const IniSection& section : parseIni(readStore(m_path))) {
        if (!sameName(section.name, m_group))
            continue;
        for (const auto& [valueName, value] : section.values) {
            if (sameName(valueName, name))
                return value;
        }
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
    QLockFile lock(m_path + QStringLiteral(".lock"));
    if (!lock.tryLock(LockWaitMs)) {
        if (lock.error() == QLockFile::LockFailedError)
            throw Error(QStringLiteral("The settings in %1 are kept locked by another program.")
                            .arg(QDir::toNativeSeparators(m_path)));
        throw Error(
            QStringLiteral("The settings in %1 cannot be locked for writing.").arg(QDir::toNativeSeparators(m_path)));
    }
    IniFile file = parseIni(readStore(m_path));
    auto section
        = std::find_if(file.begin(), file.end(), [&](const IniSection& s) { return sameName(s.name, m_group); });
    if (section == file.end())
        section = file.insert(file.end(), IniSection { m_group, {} });
    auto existing = std::find_if(section->values.begin(), section->values.end(),
        [&](const QPair<QString, QString>& v) { return sameName(v.first, name); });
    if (existing != section->values.end())
        existing->second = value;
    else
        section->values.append({ name, value });
    writeWholeFile(m_path, formatIni(file));
}

} // namespace mirevo::platform

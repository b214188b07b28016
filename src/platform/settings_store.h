#pragma once

#include <QDeadlineTimer>
#include <QSettings>
#include <QString>
#include <memory>
#include <optional>

namespace mirevo::platform {

class SettingsKey;
struct SettingsWrites;

// Per-user text values under key paths such as "SOFTWARE\\Maker\\Settings"; keys are created on demand.
// Windows keeps them in the registry under HKEY_CURRENT_USER, other systems in one INI file with the key path as
// its section. Writes are atomic and safe against other copies of the program writing at the same time.
// The INI file is read and written by hand: QSettings keeps a failed write in a process-wide cache, where later
// reads see it and a later write stores it after all.
class SettingsStore {
public:
    // The user's own store: the registry, or $XDG_CONFIG_HOME/<company>/<product>.ini.
    static SettingsStore forUser(const QString& company, const QString& product);
    static SettingsStore inFile(const QString& iniFile);

    // The INI file, or the registry root.
    QString location() const { return m_location; }

    // Throws OSError when the store cannot be opened or created.
    SettingsKey openKey(const QString& keyPath) const;

    // The program's quit, for the writes through this store, its copies and their keys. stopWrites gives them
    // until `deadline`: a write that waits for another copy of the program gives up then, and one asked for
    // afterwards fails at once. finishWrites waits until `deadline` for the writes under way to end; one that
    // holds the lock and has not (a disk that no longer answers) loses its lock file and temporary file here and
    // writes nothing more, so that the quit leaves nothing of this process beside the file.
    void stopWrites(QDeadlineTimer deadline) const;
    void finishWrites(QDeadlineTimer deadline) const;

private:
    SettingsStore(QString location, QSettings::Format format);
    // Creates `folder` and its parents where missing; throws OSError.
    static void makeFolders(const QString& folder);

    QString m_location;
    QSettings::Format m_format;
    std::shared_ptr<SettingsWrites> m_writes;
};

// One key of a store. Every call may come from any thread.
class SettingsKey {
public:
    // Empty when the value does not exist; throws Error when the store cannot be read.
    std::optional<QString> read(const QString& name) const;
    // Throws Error when the value cannot be stored; the stored values are then as they were.
    void write(const QString& name, const QString& value) const;

private:
    friend class SettingsStore;
    SettingsKey(QString path, QString group, QSettings::Format format, std::shared_ptr<SettingsWrites> writes);

    QString m_path;
    QString m_group;
    QSettings::Format m_format;
    std::shared_ptr<SettingsWrites> m_writes;
};

} // namespace mirevo::platform

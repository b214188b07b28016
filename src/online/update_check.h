#pragma once

#include "platform/settings_store.h"
#include "site.h"

#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>

namespace mirevo::online {

// The name of the program's settings key: the MD5 of the caption's ASCII form ("?" for any other character),
// as 32 upper-case hexadecimal digits.
QString CaptionDigest(const QString& appCaption);
QString settingsKeyPath(const QString& captionDigest);

// Diagnosis of one check; once anything is logged, the reply is not used.
class CheckErrorLog {
public:
    void LogCheckError(const QString& message);
    bool CheckFailed() const { return !m_text.isEmpty(); }
    const QString& text() const { return m_text; }
    void clear() { m_text.clear(); }

private:
    QString m_text;
};

// Everything the check takes from outside the program.
struct CheckEnvironment {
    platform::SettingsStore store;
    QString appCaption;
    QString appVersion;
    Site site;
    std::function<QString()> today; // the local date as the user's short date format writes it
};

// The environment of this program for this user, without its identity: its own settings, `site`, and today's
// date in the short format of the locale of the moment of this call.
CheckEnvironment userCheckEnvironment(const Site& site);

// What a check found. Written by the worker; read by anyone only after UpdateCheckFinished reads true.
struct CheckResults {
    std::atomic<bool> UpdateCheckFinished { false }; // stored last, with release
    bool NewVersionFound = false;
    QString AnnouncedVersion;
    QString DownloadUrl;
    qint64 ShowUpdate = 0;
    CheckErrorLog log;
    std::atomic<bool> abort { false }; // ends a request in flight at once
};

// The whole check, on the calling thread: the stored values with their daily limits, the request and the reply.
// Never throws; a failure only means that no notice is due. Where the values of every run cannot be stored, the
// check does not finish at all.
void CheckNow(const CheckEnvironment& environment, CheckResults& results);

// Stores the switch of update notices; throws platform::Error when it cannot be stored.
void storeShowUpdate(const CheckEnvironment& environment, bool show);

// The address the notice opens: the download address when it is a plain web address, else the maker's home page.
QUrl noticeAddress(const QString& downloadUrl, const QString& siteHost);

} // namespace mirevo::online

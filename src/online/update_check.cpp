/*
 * Runs one update check from the stored values to a verdict. CheckNow calls checkSteps, which
 * opens the settings key named by the caption's digest, raises the run counter, applies the daily
 * limit, posts the form and reads the reply into CheckResults. Network and reply failures go into
 * the log, and a log with an entry keeps the reply from being used. The finished flag is set after
 * the results, so a reader that waits for it needs no lock. storeShowUpdate writes the switch that
 * a later check reads, and noticeAddress decides which page a notice opens.
 */
#include "update_check.h"

#include "client_identity.h"
#include "reply_tag.h"
#include "scramble.h"
#include "web_form_poster.h"

#include <QCryptographicHash>
#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <optional>

namespace mirevo::online {

namespace {

constexpr int TimeoutMs = 10000;
constexpr int DailyChecks = 5;
// Lower than DailyChecks: the fourth and fifth checks of a day still ask the server and store its
// answer, but raise no notice.
constexpr int DailyNotices = 3;
constexpr qsizetype LongestAddress = 2048;

QString kindName(const std::exception& error)
{
    // PostError derives from platform::Error, so it is tested first; the other way round a failed
    // post would be named "Error".
    if (dynamic_cast<const PostError*>(&error))
        return QStringLiteral("PostError");
    if (dynamic_cast<const platform::OSError*>(&error))
        return QStringLiteral("OSError");
    if (dynamic_cast<const platform::Error*>(&error))
        return QStringLiteral("Error");
    return QStringLiteral("Exception");
}

QString errorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// The stored values as the check sees them: a value that is missing or cannot be read is its default, and
// without a key nothing is stored.
class StoredValues {
public:
    explicit StoredValues(std::optional<platform::SettingsKey> key)
        : m_key(std::move(key))
    {
    }

    QString text(const QString& name) const
    {
        try {
            if (m_key)
                return m_key->read(name).value_or(QString());
        } catch (const std::exception&) {
        }
        return {};
    }

    qint64 number(const QString& name, qint64 byDefault) const
    {
        bool ok = false;
        const qint64 value = text(name).toLongLong(&ok);
        return ok ? value : byDefault;
    }

    void write(const QString& name, const QString& value) const
    {
        // Unlike a failed read, a failed write throws, and the caller decides whether that ends
        // the check.
        if (m_key)
            m_key->write(name, value);
    }

private:
    std::optional<platform::SettingsKey> m_key;
};

QStringList replyLines(QString reply)
{
    // Pairs go first: if lone CRs were replaced before them, "a\r\nb" would become three lines and
    // the later line numbers would shift.
    reply.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    reply.replace(u'\r', u'\n');
    return reply.split(u'\n');
}

QString lineAt(const QStringList& lines, qsizetype number)
{
    return number <= lines.size() ? lines[number - 1] : QString();
}

bool isWholeNumber(const QString& text)
{
    // The pattern is needed because toInt also accepts surrounding spaces. toInt then refuses what
    // does not fit an int, so "2103" passes while "99999999999" does not.
    static const QRegularExpression number(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!number.match(text).hasMatch())
        return false;
    bool ok = false;
    text.toInt(&ok);
    return ok;
}

} // namespace

QString CaptionDigest(const QString& appCaption)
{
    QByteArray ascii;
    ascii.reserve(appCaption.size());
    // Goes by UTF-16 units, so a character outside the basic plane gives two question marks.
    for (const QChar c : appCaption)
        ascii.append(c.unicode() < 0x80 ? char(c.unicode()) : '?');
    return QString::fromLatin1(QCryptographicHash::hash(ascii, QCryptographicHash::Md5).toHex().toUpper());
}

QString settingsKeyPath(const QString& captionDigest)
{
    return QStringLiteral("SOFTWARE\\Microsoft\\VS\\ServiceModules\\") + captionDigest + QStringLiteral("\\Settings");
}

void CheckErrorLog::LogCheckError(const QString& message)
{
    // Control characters count as blank too, and an empty message passes all_of; neither kind can
    // make CheckFailed() true.
    const auto isBlank = [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; };
    if (std::all_of(message.begin(), message.end(), isBlank))
        return;
    if (m_text.isEmpty())
        m_text = message;
    else
        m_text += QStringLiteral("\r\r") + message;
}

CheckEnvironment userCheckEnvironment(const Site& site)
{
    // Caption and version stay empty for the caller to fill in before a check, since the caption
    // decides the settings key. The locale is copied into the lambda, while the date is taken at
    // each call.
    const QLocale locale = QLocale::system();
    return CheckEnvironment {
        platform::SettingsStore::forUser(QStringLiteral("ZELMORA"), QStringLiteral("Mirevo")),
        QString(),
        QString(),
        site,
        [locale] { return locale.toString(QDate::currentDate(), QLocale::ShortFormat); },
    };
}

namespace {

// The check's steps. Returns when the check is over, whatever it found; throws only when the values of every run
// cannot be stored.
void checkSteps(const CheckEnvironment& environment, CheckResults& results)
{
    CheckErrorLog& log = results.log;
    log.clear();

    QString digest;
    // Each preparation step has its own try, so one failure does not keep the later steps from
    // running. The entry it leaves in the log still ends the check before the reply is used.
    try {
        digest = CaptionDigest(environment.appCaption);
    } catch (const std::exception&) {
        log.LogCheckError(QStringLiteral("Error: MD5 generate problem!"));
    }
    QString machineId;
    try {
        machineId = ClientMachineId();
    } catch (const std::exception&) {
        log.LogCheckError(QStringLiteral("Error: GUID generate problem!"));
    }
    std::optional<platform::SettingsKey> key;
    try {
        key = environment.store.openKey(settingsKeyPath(digest));
    } catch (const std::exception&) {
        log.LogCheckError(QStringLiteral("Error: Registry open problem!"));
    }
    const StoredValues stored(std::move(key));

    const QString storedDate = stored.text(QStringLiteral("LastUpdateCheck"));
    const qint64 storedCount = stored.number(QStringLiteral("LastUpdateCheckCount"), 0);
    const QString installedVersion = stored.text(QStringLiteral("InstalledVersion"));

    // Counts the runs of the installed version: a stored 7 becomes 8, while a changed version or a
    // negative number starts again at 1. Capping the value at one below the maximum keeps the
    // addition from overflowing.
    qint64 howMany = std::max<qint64>(stored.number(QStringLiteral("HowMany"), 0), 0);
    if (installedVersion != environment.appVersion)
        howMany = 0;
    howMany = std::min(howMany, std::numeric_limits<qint64>::max() - 1) + 1;
    // No try surrounds these two writes: an exception leaves checkSteps, and CheckNow then returns
    // without setting the finished flag.
    stored.write(QStringLiteral("HowMany"), QString::number(howMany));
    stored.write(QStringLiteral("InstalledVersion"), environment.appVersion);

    results.DownloadUrl = stored.text(QStringLiteral("CurrentURL"));
    if (!results.DownloadUrl.isEmpty())
        results.DownloadUrl = UnscrambleText(results.DownloadUrl);
    // A missing value means 1. At 0 the check ends without a request; a value other than 0 and 1
    // lets it run, but the condition at the end then rules out a notice.
    results.ShowUpdate = stored.number(QStringLiteral("ShowUpdate"), 1);
    if (results.ShowUpdate == 0)
        return;

    const QString today = environment.today();
    const bool sameDay = storedDate == today;
    // With five checks stored for today, the sixth stops here; on another day the count starts
    // again at 1.
    if (sameDay && storedCount >= DailyChecks)
        return;
    const qint64 count = sameDay ? storedCount + 1 : 1;
    // Counted before the request, so a request that fails uses up a check as well. A failed write
    // is ignored and the request goes ahead.
    try {
        stored.write(QStringLiteral("LastUpdateCheck"), today);
        stored.write(QStringLiteral("LastUpdateCheckCount"), QString::number(count));
    } catch (const std::exception&) {
    }

    try {
        const QStringList fields {
            QStringLiteral("cmd=check"),
            QStringLiteral("appname=") + environment.appCaption,
            QStringLiteral("version=") + environment.appVersion,
            QStringLiteral("os=") + ClientOS(),
            QStringLiteral("local=") + ClientLocale(),
            QStringLiteral("guid=") + machineId,
            QStringLiteral("howmany=") + QString::number(howMany),
        };
        PostOptions options;
        options.caFile = environment.site.caFile;
        options.abort = &results.abort;
        // The authenticated address only: the reply names a page that the program opens.
        QString reply;
        try {
            reply
                = PostWebForm(environment.site.address + QStringLiteral("/php/check2.php"), fields, TimeoutMs, options);
        } catch (const PostError& error) {
            log.LogCheckError(QStringLiteral("HTTPS Response:\r") + error.message());
        }
        if (reply.startsWith(QStringLiteral("ERROR")))
            log.LogCheckError(QStringLiteral("INVALIDSERVERRESPONSE"));
        const QStringList lines = replyLines(reply);
        // A failed post leaves the reply empty and has its own entry already; this test avoids a
        // second, misleading one.
        if (!log.CheckFailed()) {
            const QString result = ReadReplyTag(lineAt(lines, 4), QStringLiteral("result"));
            if (result != u'0' && result != u'1')
                log.LogCheckError(QStringLiteral("INVALIDSERVERRESPONSE"));
        }
        if (log.CheckFailed())
            return;

        results.AnnouncedVersion = ReadReplyTag(lineAt(lines, 1), QStringLiteral("version"));
        stored.write(QStringLiteral("CurrentVersion"), results.AnnouncedVersion);
        results.DownloadUrl = ReadReplyTag(lineAt(lines, 2), QStringLiteral("url"));
        stored.write(QStringLiteral("CurrentURL"), ScrambleText(results.DownloadUrl));

        // A version that differs from the running one counts, with no order between the two.
        // Without its dots "2.10.3" is the number 2103 and passes; an empty version does not. The
        // first check of a day may give a notice, and so may later ones up to count 3.
        results.NewVersionFound = results.AnnouncedVersion != environment.appVersion
            && isWholeNumber(QString(results.AnnouncedVersion).remove(u'.')) && results.ShowUpdate == 1
            && (!sameDay || count <= DailyNotices);
    } catch (const std::exception& error) {
        // Only logged: checkSteps returns normally, so the check still counts as finished, with
        // NewVersionFound left as it was.
        log.LogCheckError(kindName(error) + QStringLiteral(" Error:\r") + errorText(error));
    }
}

} // namespace

void CheckNow(const CheckEnvironment& environment, CheckResults& results)
{
    try {
        checkSteps(environment, results);
    } catch (const std::exception& error) {
        // The values of every run could not be stored: the check never finishes, and no notice appears.
        results.log.LogCheckError(kindName(error) + QStringLiteral(" Error:\r") + errorText(error));
        return;
    }
    // Last, and with release: whoever reads the flag set also sees every result written before it.
    results.UpdateCheckFinished.store(true, std::memory_order_release);
}

void storeShowUpdate(const CheckEnvironment& environment, bool show)
{
    environment.store.openKey(settingsKeyPath(CaptionDigest(environment.appCaption)))
        .write(QStringLiteral("ShowUpdate"), show ? QStringLiteral("1") : QStringLiteral("0"));
}

QUrl noticeAddress(const QString& downloadUrl, const QString& siteHost)
{
    const QUrl home(QStringLiteral("http://") + siteHost);
    if (downloadUrl.isEmpty() || downloadUrl.size() > LongestAddress)
        return home;
    for (const QChar c : downloadUrl) {
        if (c.category() == QChar::Other_Control)
            return home;
    }
    const QUrl url(downloadUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()
        || !url.userInfo().isEmpty())
        return home;
    // Browsers and QUrl may end the authority at different characters; an "@" anywhere in it is refused, so that
    // no reading of the address has a user part.
    const qsizetype hostStart = downloadUrl.indexOf(QStringLiteral("//")) + 2;
    static const QRegularExpression authorityEnd(QStringLiteral("[/?#\\\\]"));
    qsizetype hostEnd = downloadUrl.indexOf(authorityEnd, hostStart);
    if (hostEnd < 0)
        hostEnd = downloadUrl.size();
    // Without "//" hostStart is 1, which the first test turns away before anything is sliced.
    if (hostStart < 2 || QStringView(downloadUrl).sliced(hostStart, hostEnd - hostStart).contains(u'@'))
        return home;
    return url;
}

} // namespace mirevo::online

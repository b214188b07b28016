/*
 * Runs the whole update check against a maker's site on the loopback address, with its settings in
 * a temporary folder and a date that the tests choose. A test seeds stored values, calls
 * `CheckNow` or starts a `BackgroundCheck`, then looks at the results, the requests that the site
 * saw and the values left in the store. Smaller tests cover the parts on the way: the digest that
 * names the settings key, the scrambling of the stored address, the error log and the choice of
 * the address that a notice opens. Server handlers run beside the test, so what they share with it
 * is atomic or guarded by a mutex.
 */
#include "online/scramble.h"
#include "online/update_check.h"
#include "online/update_thread.h"
#include "platform/settings_store.h"
#include "support/loopback_server.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <thread>

using namespace mirevo::online;
using mirevo::platform::SettingsKey;
using mirevo::platform::SettingsStore;
using mirevo::test::LoopbackServer;
using mirevo::test::TestCertificate;

using Values = QMap<QString, QString>;

namespace {

// The digest of this text is part of the settings path, so the environment and `key` must use the
// same caption or they would look at different keys.
const QString Caption = QStringLiteral("ZELMORA - Mirevo");
// Dates are compared with the stored text, so they are written just as the check stores them, day
// first.
const QString Today = QStringLiteral("16/12/2026");
const QString Yesterday = QStringLiteral("15/12/2026");
const QString Url = QStringLiteral("https://www.zelmora.example/download/mirevo-2.1.exe");

// Builds the four lines of a well-formed reply. The defaults make a valid one, so a test names
// only the part it changes.
QString reply(const QString& version, const QString& url = Url, const QString& result = QStringLiteral("1"))
{
    // All three values are put in by a single `arg` call, so a percent sign followed by a digit
    // inside a value is not taken for another placeholder.
    return QStringLiteral("<version>%1</version>\r\n<url>%2</url>\r\n<info>x</info>\r\n<result>%3</result>\r\n")
        .arg(version, url, result);
}

// The maker's site on 127.0.0.1: answers the check with `answer` and remembers the fields of every request.
class MakerSite {
public:
    // The handler keeps a pointer to this object, so a site has to stay where it was built.
    explicit MakerSite(const TestCertificate& certificate)
        : m_server(certificate, [this](httplib::Server& server) {
            server.Post("/php/check2.php", [this](const httplib::Request& request, httplib::Response& response) {
                std::lock_guard lock(m_mutex);
                // Noted before the answer is sent: once a check has its reply, `requests` already
                // includes the request behind it.
                m_requests.append(mirevo::test::decodeForm(request.body));
                response.set_content(m_answer.toStdString(), "text/plain; charset=utf-8");
            });
        })
    {
    }

    // Only the scheme, host and port; the check itself adds the path that the handler above
    // listens on.
    QString address() { return m_server.url("https", ""); }
    void answer(const QString& text)
    {
        std::lock_guard lock(m_mutex);
        m_answer = text;
    }
    // Returns a copy made under the lock, so the caller can walk through it while the server goes
    // on.
    QList<QList<QPair<QString, QString>>> requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    std::mutex m_mutex;
    QString m_answer;
    QList<QList<QPair<QString, QString>>> m_requests;
    LoopbackServer m_server; // last: its thread uses the members above
};

} // namespace

class TestUpdateCheck : public QObject {
    Q_OBJECT

    TestCertificate m_trusted;
    TestCertificate m_stranger;
    // The "today" of the check under test. `environment` hands out a function that reads it at the
    // time of the call, so changing it moves an existing environment to another day.
    QString m_today = Today;

    // Each test passes its own temporary folder, so stored values don't leak from one test to
    // another. The version that runs is always 2.0.
    CheckEnvironment environment(const QTemporaryDir& dir, const QString& siteAddress, const QString& caFile)
    {
        return CheckEnvironment { SettingsStore::inFile(dir.filePath(QStringLiteral("ZELMORA/Mirevo.ini"))), Caption,
            QStringLiteral("2.0"), mirevo::online::Site { siteAddress, caFile }, [this] { return m_today; } };
    }

    // Opens the key that the check uses, found the same way through the digest, so tests can seed
    // and read its values directly.
    static SettingsKey key(const CheckEnvironment& environment)
    {
        return environment.store.openKey(settingsKeyPath(CaptionDigest(Caption)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_trusted.isValid());
        QVERIFY(m_stranger.isValid());
    }

    void digestOfTheCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("digest");
        QTest::newRow("ASCII") << Caption << QStringLiteral("CA68FE938FA662FB93EB5E91A614A9DA");
        // The é is taken as `?` before the digest is made, so captions that differ only in such
        // characters share a digest.
        QTest::newRow("other characters count as question marks")
            << QStringLiteral("ZELMORA - Mirévo") << QStringLiteral("E212A71333BF9EADF56FDE241C005988");
    }

    void digestOfTheCaption()
    {
        QFETCH(QString, caption);
        QFETCH(QString, digest);
        QCOMPARE(CaptionDigest(caption), digest);
        // The digest becomes one folder of the path, so a digest that changed would cut a user off
        // from the values already stored.
        QCOMPARE(settingsKeyPath(digest),
            QStringLiteral("SOFTWARE\\Microsoft\\VS\\ServiceModules\\") + digest + QStringLiteral("\\Settings"));
    }

    void scrambledTextComesBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("ASCII") << Url;
        QTest::newRow("non-ASCII") << QStringLiteral("https://例え.example/ünï?q=€");
    }

    void scrambledTextComesBack()
    {
        QFETCH(QString, text);
        const QString scrambled = ScrambleText(text);
        // Two hex digits for each UTF-8 byte, not for each character: `€` alone takes three bytes
        // and so six digits.
        QCOMPARE(scrambled.size(), text.toUtf8().size() * 2);
        // `\z` stands for the very end, where `$` would also accept a final line break. The star
        // lets the empty row pass.
        QVERIFY(QRegularExpression(QStringLiteral("\\A[0-9A-F]*\\z")).match(scrambled).hasMatch());
        QCOMPARE(UnscrambleText(scrambled), text);
        // Reading is laxer than writing: small hex digits are accepted, though only capitals are
        // written.
        QCOMPARE(UnscrambleText(scrambled.toLower()), text);
        QCOMPARE(UnscrambleText(scrambled + u'F'), text); // a last single digit is ignored
        // The checks below need a first byte to look at, so the empty row stops here.
        if (text.size() > 1) {
            // The first pair must not be the plain hex code of the first letter: the address
            // starts with `h`, which is 68, so the scrambled text must start with something else.
            QVERIFY(scrambled.left(2) != QString::fromLatin1(text.toUtf8().left(1).toHex().toUpper()));
            // Each byte depends on those before it: the same letter twice is scrambled twice differently.
            const QString twice = ScrambleText(QStringLiteral("aa"));
            QVERIFY(twice.left(2) != twice.mid(2));
        }
    }

    void invalidScrambledTextIsEmpty()
    {
        QCOMPARE(UnscrambleText(QStringLiteral("0G")), QString());
        // Spoils the first digit of the third byte. The two good bytes before it are not returned
        // as a shortened address; the whole text is given up.
        QCOMPARE(UnscrambleText(ScrambleText(Url).replace(4, 1, u'-')), QString());
    }

    void errorLog()
    {
        CheckErrorLog log;
        // A message of blanks only is not an error and leaves the log unfailed.
        log.LogCheckError(QStringLiteral(" \r\n\t"));
        QVERIFY(!log.CheckFailed());
        log.LogCheckError(QStringLiteral("first"));
        log.LogCheckError(QStringLiteral("second"));
        QVERIFY(log.CheckFailed());
        // Messages are kept in order, with two CRs between them and none after the last.
        QCOMPARE(log.text(), QStringLiteral("first\r\rsecond"));
        log.clear();
        QVERIFY(!log.CheckFailed());
    }

    void noticeOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("downloadUrl");
        QTest::addColumn<QString>("opened");
        // The fallback for whatever is refused: plain http and the host that the slot below passes
        // in.
        const QString home = QStringLiteral("http://www.zelmora.example");
        QTest::newRow("https") << Url << Url;
        // A port, a query and a fragment are fine. The at sign is allowed here because it stands
        // in the query and not before the host.
        QTest::newRow("http with port and query")
            << QStringLiteral("http://dl.example:8080/a?b=c@d#e") << QStringLiteral("http://dl.example:8080/a?b=c@d#e");
        QTest::newRow("empty") << QString() << home;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << home;
        QTest::newRow("smb") << QStringLiteral("smb://host/share/setup.exe") << home;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << home;
        QTest::newRow("bare path") << QStringLiteral("/usr/bin/xterm") << home;
        QTest::newRow("garbage") << QStringLiteral("::::") << home;
        QTest::newRow("no host") << QStringLiteral("https:///setup.exe") << home;
        // What stands before the at sign is a user name, so this address looks like the maker's
        // but leads to `evil.example`.
        QTest::newRow("user part") << QStringLiteral("https://www.zelmora.example@evil.example/") << home;
        // Readers differ on this one: a browser that takes the backslash for a slash goes to
        // `evil.example`, others see the maker's host after a user part.
        QTest::newRow("user part behind a backslash")
            << QStringLiteral("https://evil.example\\@www.zelmora.example/") << home;
        QTest::newRow("line break") << QStringLiteral("https://a.example/\nb") << home;
        // U+0085 lies above ASCII, so a test for codes below the space would miss it.
        QTest::newRow("other control character") << QStringLiteral("https://a.example/\u0085") << home;
        QTest::newRow("space") << QStringLiteral("https://a.example/a b") << home;
        // 18 characters and 2048 more make 2066, with nothing else wrong, so only the length can
        // refuse it.
        QTest::newRow("too long") << QStringLiteral("https://a.example/") + QString(2048, u'a') << home;
    }

    void noticeOpensOnlyWebAddresses()
    {
        QFETCH(QString, downloadUrl);
        QFETCH(QString, opened);
        QCOMPARE(noticeAddress(downloadUrl, QStringLiteral("www.zelmora.example")).toString(), opened);
    }

    // Consecutive runs of the program against one site, the stored values carried from run to run.
    void consecutiveRuns_data()
    {
        QTest::addColumn<Values>("stored"); // before the first run
        QTest::addColumn<QStringList>("days"); // "today" of each run
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QList<bool>>("notices"); // per run
        QTest::addColumn<Values>("after"); // stored after the last run; "-" for a missing value
        QTest::addColumn<qint64>("showUpdate"); // as the last run read it

        // The store keeps the address scrambled, so the expected and the seeded values use this
        // form while the reply holds the plain one.
        const QString scrambled = ScrambleText(Url);
        // With nothing stored, both counts start at 0 and become 1. A missing `ShowUpdate` is read
        // as 1 but not written, so it is still missing afterwards.
        QTest::newRow("first run ever") << Values() << QStringList { Today } << reply("2.1") << 1
                                        << QList<bool> { true }
                                        << Values { { "HowMany", "1" }, { "InstalledVersion", "2.0" },
                                               { "LastUpdateCheck", Today }, { "LastUpdateCheckCount", "1" },
                                               { "CurrentVersion", "2.1" }, { "CurrentURL", scrambled },
                                               { "ShowUpdate", "-" } }
                                        << qint64(1);
        // A switch of 0 stops the request but not the count of runs: `HowMany` goes from 4 to 5,
        // while the date and the count of checks stay yesterday's.
        QTest::newRow("notices switched off")
            << Values { { "ShowUpdate", "0" }, { "HowMany", "4" }, { "InstalledVersion", "2.0" },
                   { "LastUpdateCheck", Yesterday }, { "LastUpdateCheckCount", "2" } }
            << QStringList { Today } << reply("2.1") << 0 << QList<bool> { false }
            << Values { { "HowMany", "5" }, { "InstalledVersion", "2.0" }, { "LastUpdateCheck", Yesterday },
                   { "LastUpdateCheckCount", "2" }, { "CurrentVersion", "-" } }
            << qint64(0);
        // A 2 does not stop the request as 0 does, and the reply is stored, but the notice appears
        // only for 1. The odd value is left as it is.
        QTest::newRow("switch written by hand as 2")
            << Values { { "ShowUpdate", "2" } } << QStringList { Today } << reply("2.1") << 1 << QList<bool> { false }
            << Values { { "CurrentVersion", "2.1" }, { "ShowUpdate", "2" } } << qint64(2);
        // Two limits on one day: the first three checks may show a notice, the fourth and fifth
        // still ask but stay quiet, and the sixth run sends nothing. The runs are counted to 6,
        // the checks to 5.
        QTest::newRow("six runs on one day")
            << Values() << QStringList(6, Today) << reply("2.1") << 5
            << QList<bool> { true, true, true, false, false, false }
            << Values { { "HowMany", "6" }, { "LastUpdateCheckCount", "5" } } << qint64(1);
        // The limit of five belongs to a day. The stored date is not today's, so the count starts
        // again and ends at 1, not 6.
        QTest::newRow("yesterday's limit reached")
            << Values { { "LastUpdateCheck", Yesterday }, { "LastUpdateCheckCount", "5" } } << QStringList { Today }
            << reply("2.1") << 1 << QList<bool> { true }
            << Values { { "LastUpdateCheck", Today }, { "LastUpdateCheckCount", "1" } } << qint64(1);
        // The stored version differs from the running 2.0, so the count of runs starts afresh:
        // `HowMany` ends at 1, not 8.
        QTest::newRow("upgrade from 1.9")
            << Values { { "InstalledVersion", "1.9" }, { "HowMany", "7" } } << QStringList { Today } << reply("2.1")
            << 1 << QList<bool> { true } << Values { { "HowMany", "1" }, { "InstalledVersion", "2.0" } } << qint64(1);
        // The bad counts are taken as 0 and so end at 1, and the bad switch is taken as 1, so the
        // notice still shows.
        QTest::newRow("damaged numbers count as their defaults")
            << Values { { "InstalledVersion", "2.0" }, { "HowMany", "-3" }, { "LastUpdateCheck", Today },
                   { "LastUpdateCheckCount", "many" }, { "ShowUpdate", "yes" } }
            << QStringList { Today } << reply("2.1") << 1 << QList<bool> { true }
            << Values { { "HowMany", "1" }, { "LastUpdateCheckCount", "1" } } << qint64(1);
        QTest::newRow("the running version")
            << Values() << QStringList { Today } << reply("2.0") << 1 << QList<bool> { false }
            << Values { { "CurrentVersion", "2.0" } } << qint64(1);
        // A notice needs a different version, not a higher one: 1.5 is announced to a running 2.0.
        QTest::newRow("an older version")
            << Values() << QStringList { Today } << reply("1.5") << 1 << QList<bool> { true }
            << Values { { "CurrentVersion", "1.5" } } << qint64(1);
        // Differs from 2.0 too, but is not a plain number, so it is stored without being
        // announced.
        QTest::newRow("a version with letters")
            << Values() << QStringList { Today } << reply("2.0 beta") << 1 << QList<bool> { false }
            << Values { { "CurrentVersion", "2.0 beta" } } << qint64(1);
        // The value is written as empty, which is not the same as the missing value that "-"
        // stands for.
        QTest::newRow("no version") << Values() << QStringList { Today } << reply(QString()) << 1
                                    << QList<bool> { false } << Values { { "CurrentVersion", "" } } << qint64(1);
        // The rest of the reply is well formed, but the word at its start voids it: no version or
        // address is stored. The attempt still counts towards the day's limit.
        QTest::newRow("a reply beginning with ERROR")
            << Values() << QStringList { Today } << QStringLiteral("ERROR\r\n") + reply("2.1") << 1
            << QList<bool> { false }
            << Values { { "CurrentVersion", "-" }, { "CurrentURL", "-" }, { "LastUpdateCheckCount", "1" } }
            << qint64(1);
        // The values are all good, but a line is missing. Compare the last row, where blank lines
        // keep the number at four and the reply is accepted.
        QTest::newRow("a reply of three lines")
            << Values() << QStringList { Today }
            << QStringLiteral("<version>2.1</version>\n<url>%1</url>\n<result>1</result>").arg(Url) << 1
            << QList<bool> { false } << Values { { "CurrentVersion", "-" }, { "CurrentURL", "-" } } << qint64(1);
        QTest::newRow("a result other than 0 or 1")
            << Values() << QStringList { Today } << reply("2.1", Url, QStringLiteral("2")) << 1 << QList<bool> { false }
            << Values { { "CurrentVersion", "-" } } << qint64(1);
        // A result of 0 is as valid as 1. The blank second line means that there is no address,
        // and it replaces the stored one with an empty value instead of keeping it.
        QTest::newRow("a valid reply without a url line")
            << Values { { "CurrentURL", scrambled } } << QStringList { Today }
            << QStringLiteral("<version>2.1</version>\r\n\r\n\r\n<result>0</result>") << 1 << QList<bool> { true }
            << Values { { "CurrentVersion", "2.1" }, { "CurrentURL", "" } } << qint64(1);
    }

    void consecutiveRuns()
    {
        QFETCH(Values, stored);
        QFETCH(QStringList, days);
        QFETCH(QString, answer);
        QFETCH(int, requests);
        QFETCH(QList<bool>, notices);
        QFETCH(Values, after);
        QFETCH(qint64, showUpdate);

        // Made anew for each row, so a row starts with just the values it lists.
        QTemporaryDir dir;
        MakerSite site(m_trusted);
        site.answer(answer);
        const CheckEnvironment env = environment(dir, site.address(), m_trusted.caFile());
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            key(env).write(it.key(), it.value());

        QList<bool> shown;
        qint64 lastShowUpdate = -1;
        for (const QString& day : days) {
            m_today = day;
            // Fresh results for each day, as for a new start of the program; only the store
            // carries anything over to the next run.
            CheckResults results;
            CheckNow(env, results);
            // Must be set whatever the outcome, also when no request was sent or the reply was
            // refused.
            QVERIFY(results.UpdateCheckFinished.load());
            shown << results.NewVersionFound;
            lastShowUpdate = results.ShowUpdate;
            if (results.NewVersionFound) {
                // Among the rows that announce something, 1.5 and 2.1 are the only versions.
                QCOMPARE(results.AnnouncedVersion, answer.contains(u"1.5") ? QStringLiteral("1.5") : "2.1");
                QCOMPARE(results.DownloadUrl, answer.contains(Url) ? Url : QString());
            }
        }
        // The object is shared by all the slots, so the date is put back for those that follow.
        m_today = Today;
        QCOMPARE(shown, notices);
        // Counted over all the runs of the row: six runs on one day give 5.
        QCOMPARE(site.requests().size(), requests);
        QCOMPARE(lastShowUpdate, showUpdate);
        // Goes through only the values that the row names; other stored values are not checked.
        // "-" can stand for a missing value because no row expects it as text.
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            QCOMPARE(key(env).read(it.key()).value_or(QStringLiteral("-")), it.value());
    }

    void theRequestCarriesTheFieldsInOrder()
    {
        QTemporaryDir dir;
        MakerSite site(m_trusted);
        site.answer(reply("2.1"));
        const CheckEnvironment env = environment(dir, site.address(), m_trusted.caFile());
        key(env).write(QStringLiteral("HowMany"), QStringLiteral("41"));
        // Equal to the running version, so the count goes on from 41 instead of starting again.
        key(env).write(QStringLiteral("InstalledVersion"), QStringLiteral("2.0"));
        CheckResults results;
        CheckNow(env, results);
        QCOMPARE(site.requests().size(), 1);
        const auto fields = site.requests().first();
        QStringList names;
        for (const auto& [name, value] : fields)
            names << name;
        // The decoded fields are a list of pairs and not a map, so their order can be compared.
        // For `os`, `local` and `guid` only the names are checked.
        QCOMPARE(names, QStringList({ "cmd", "appname", "version", "os", "local", "guid", "howmany" }));
        QCOMPARE(fields[0].second, QStringLiteral("check"));
        QCOMPARE(fields[1].second, Caption);
        QCOMPARE(fields[2].second, QStringLiteral("2.0"));
        // The run is counted before the request is built: a stored 41 is sent as 42.
        QCOMPARE(fields[6].second, QStringLiteral("42"));
    }

    void aStoredAddressIsUsedUntilAReplyReplacesIt()
    {
        QTemporaryDir dir;
        MakerSite site(m_trusted);
        // Refused as a reply, so nothing is stored from it and the stored address is the only
        // source for the result.
        site.answer(QStringLiteral("ERROR"));
        const CheckEnvironment env = environment(dir, site.address(), m_trusted.caFile());
        key(env).write(QStringLiteral("CurrentURL"), ScrambleText(Url));
        CheckResults results;
        CheckNow(env, results);
        QCOMPARE(results.DownloadUrl, Url);
        // Text that cannot be unscrambled counts as no address, and the check still runs to its
        // end.
        key(env).write(QStringLiteral("CurrentURL"), QStringLiteral("not hexadecimal"));
        CheckResults again;
        CheckNow(env, again);
        QCOMPARE(again.DownloadUrl, QString());
    }

    void anUntrustedSiteIsNotAskedAgainInPlainText_data()
    {
        QTest::addColumn<bool>("plainListener");
        QTest::newRow("certificate of a stranger") << false;
        QTest::newRow("plain HTTP listener on the site's port") << true;
    }

    void anUntrustedSiteIsNotAskedAgainInPlainText()
    {
        QFETCH(bool, plainListener);
        QTemporaryDir dir;
        std::atomic<int> plainRequests = 0;
        // Speaks no TLS, and counts whatever reaches it in plain text. It stands in both rows,
        // though only the second gives its address to the check.
        LoopbackServer plain([&](httplib::Server& server) {
            server.Post("/php/check2.php", [&](const httplib::Request&, httplib::Response& response) {
                ++plainRequests;
                response.set_content(reply("2.1").toStdString(), "text/plain");
            });
        });
        MakerSite stranger(m_stranger);
        // Both servers offer a new version, so a check that believed either of them would show a
        // notice and store 2.1.
        stranger.answer(reply("2.1"));
        // The site's address with https, served by a stranger or by a plain listener.
        QString address = plainListener ? plain.url("https", "") : stranger.address();
        const CheckEnvironment env = environment(dir, address, m_trusted.caFile());
        CheckResults results;
        CheckNow(env, results);
        QVERIFY(results.UpdateCheckFinished.load());
        QVERIFY(!results.NewVersionFound);
        // The log must blame the HTTPS request and nothing else. The two headings can't be
        // confused: the S keeps "HTTP Response:" from being found inside the other.
        QVERIFY2(results.log.text().startsWith(QStringLiteral("HTTPS Response:\r")), qPrintable(results.log.text()));
        QVERIFY(!results.log.text().contains(QStringLiteral("HTTP Response:")));
        QCOMPARE(plainRequests.load(), 0);
        // The form must not reach the stranger either: the connection has to end at the
        // certificate, before any field is sent.
        QCOMPARE(stranger.requests().size(), 0);
        QCOMPARE(key(env).read(QStringLiteral("CurrentVersion")), std::nullopt);
    }

    void anUnusableStoreLeavesTheCheckWithoutResult()
    {
        // The settings' folder is taken by a file: nothing can be stored, and the check says nothing.
        QTemporaryDir dir;
        // The settings file belongs in a folder of this name. An ordinary file that already has
        // the name keeps that folder from being made.
        QFile blocker(dir.filePath(QStringLiteral("ZELMORA")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        MakerSite site(m_trusted);
        site.answer(reply("2.1"));
        CheckResults results;
        CheckNow(environment(dir, site.address(), m_trusted.caFile()), results);
        QVERIFY(results.log.text().startsWith(QStringLiteral("Error: Registry open problem!")));
        QVERIFY(results.UpdateCheckFinished.load());
        QVERIFY(!results.NewVersionFound);
        // The site is asked all the same and offers 2.1, but without a store that offer does not
        // become a notice.
        QCOMPARE(site.requests().size(), 1);
    }

    void theSwitchToggledDuringACheckIsKept()
    {
        QTemporaryDir dir;
        std::atomic<bool> asked = false;
        // The handler refers to the server that is still being built here. It may, because it runs
        // only when a request arrives, after the construction.
        LoopbackServer server(m_trusted, [&](httplib::Server& routes) {
            routes.Post("/php/check2.php", [&](const httplib::Request&, httplib::Response& response) {
                asked = true;
                // Stops the check halfway: its settings are read, its reply is not yet there. The
                // test changes the switch in this gap.
                server.waitForRelease(std::chrono::seconds(20));
                response.set_content(reply("2.1").toStdString(), "text/plain");
            });
        });
        const CheckEnvironment env = environment(dir, server.url("https", ""), m_trusted.caFile());
        BackgroundCheck check(env);
        check.start();
        // Without this wait the switch might be stored before the check reads it, and there would
        // be no overlap to test.
        QTRY_VERIFY_WITH_TIMEOUT(asked.load(), 10000);
        storeShowUpdate(env, false);
        server.release();
        QTRY_VERIFY_WITH_TIMEOUT(check.finished(), 10000);
        // The running check keeps the switch it read; the next start reads the new one.
        QVERIFY(check.results().NewVersionFound);
        QCOMPARE(check.results().ShowUpdate, 1);
        // The check writes its own values when the reply comes. Were it to write back the switch
        // it had read, the user's choice would be lost here.
        QCOMPARE(key(env).read(QStringLiteral("ShowUpdate")), QStringLiteral("0"));
        // Shows that the check did store something after the switch was changed, so the line above
        // is a real test.
        QCOMPARE(key(env).read(QStringLiteral("CurrentVersion")), QStringLiteral("2.1"));
    }

    void quittingWhileTheSiteIsSilentEndsTheCheckAtOnce()
    {
        QTemporaryDir dir;
        std::atomic<bool> asked = false;
        LoopbackServer server(m_trusted, [&](httplib::Server& routes) {
            routes.Post("/php/check2.php", [&](const httplib::Request&, httplib::Response& response) {
                asked = true;
                // Longer than the check would wait, so a late answer can't be what ends it.
                server.waitForRelease(std::chrono::seconds(30));
                response.set_content(reply("2.1").toStdString(), "text/plain");
            });
        });
        // Outside the block, so that it can be read after the check is gone.
        QElapsedTimer elapsed;
        {
            // Lives only in this block: leaving it runs the destructor, which is the quitting that
            // is timed. The server was declared earlier and is still there, still silent.
            BackgroundCheck check(environment(dir, server.url("https", ""), m_trusted.caFile()));
            check.start();
            QTRY_VERIFY_WITH_TIMEOUT(asked.load(), 10000);
            // Started only after the request has arrived, so the time to connect is not counted.
            elapsed.start();
        }
        // Well inside the ten seconds that the check would otherwise wait for the reply.
        QVERIFY2(elapsed.elapsed() < 2000, qPrintable(QString::number(elapsed.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_update_check.moc"

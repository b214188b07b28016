/*
 * Checks what the client tells an online service about itself, and how it picks a value out of a
 * line of the reply. Fixed inputs cover the parsing, the locale names and the machine id. What
 * depends on the machine is checked only by its shape or against the function it must agree with.
 * The machine id is followed from a file's text through machineIdentifierFromFiles to the finished
 * id.
 */
#include "online/client_identity.h"
#include "online/reply_tag.h"
#include "platform/system_identity.h"
#include "support/files.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirevo;
using namespace mirevo::online;

class TestClientIdentity : public QObject {
    Q_OBJECT

private slots:
    void readReplyTag_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "<version>2.1</version>"
                               << "version"
                               << "2.1";
        // The tag asked for may be in any case, but the line has to hold it in small letters, as
        // the next row shows.
        QTest::newRow("tag in capitals") << "<version>2.1</version>"
                                         << "Version"
                                         << "2.1";
        QTest::newRow("line in capitals") << "<VERSION>2.1</VERSION>"
                                          << "version"
                                          << "";
        // The marks must stand at the very ends of the line; even one space outside them means no
        // match.
        QTest::newRow("trailing space") << "<version>2.1</version> "
                                        << "version"
                                        << "";
        QTest::newRow("leading space") << " <version>2.1</version>"
                                       << "version"
                                       << "";
        // An empty value and a line that does not match look the same to the caller: both give an
        // empty string.
        QTest::newRow("empty value") << "<url></url>"
                                     << "url"
                                     << "";
        QTest::newRow("other tag") << "<url>x</url>"
                                   << "version"
                                   << "";
        QTest::newRow("empty line") << ""
                                    << "version"
                                    << "";
        // The line would fit the marks built from an empty tag, but an empty tag must find
        // nothing.
        QTest::newRow("empty tag") << "<>x</>"
                                   << ""
                                   << "";
        QTest::newRow("marks overlap") << "<a></a>"
                                       << "a"
                                       << "";
        // Only the outer marks are cut off. What lies between is returned as it stands, angle
        // brackets included, and not parsed as markup.
        QTest::newRow("value with markup") << "<url>http://x/?a=<b></url>"
                                           << "url"
                                           << "http://x/?a=<b>";
        // Three characters cannot hold both marks, which need 3 + 4 = 7 here.
        QTest::newRow("only the opening mark") << "<a>"
                                               << "a"
                                               << "";
    }

    void readReplyTag()
    {
        QFETCH(QString, line);
        QFETCH(QString, tag);
        QFETCH(QString, value);
        QCOMPARE(ReadReplyTag(line, tag), value);
    }

    void locale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("name");
        QTest::newRow("en-US") << QLocale(QLocale::English, QLocale::UnitedStates) << "en-US";
        QTest::newRow("de-DE") << QLocale(QLocale::German, QLocale::Germany) << "de-DE";
        // The C locale names no real language, so it gets the stand-by "xx".
        QTest::newRow("C") << QLocale::c() << "xx";
    }

    void locale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, name);
        QCOMPARE(localeName(locale), name);
    }

    // The result depends on the machine's settings, so it is compared with localeName, which the
    // table above checks on fixed locales.
    void localeOfThisProcess() { QCOMPARE(ClientLocale(), localeName(QLocale::system())); }

    void osDescription()
    {
        // Takes exactly two numbers for the version, so "Name (Version 6.1, Build 0, 64-bit
        // Edition)" fits and a version of 6.1.2 does not.
        static const QRegularExpression shape(
            QStringLiteral("^.+ \\(Version \\d+\\.\\d+, Build \\d+, (64|32)-bit Edition\\)$"));
        const QString os = ClientOS();
        QVERIFY2(shape.match(os).hasMatch(), qPrintable(os));
        // The pattern's opening .+ would let a leading space through.
        QVERIFY(!os.startsWith(u' '));
    }

    void appSpecificIdKnownAnswer()
    {
        // HMAC-SHA256 computed apart from the program (openssl dgst -sha256 -mac HMAC), then marked as version 4.
        const QByteArray machine = QByteArray::fromHex("00112233445566778899aabbccddeeff");
        // The marking shows in the text: the third group starts with 4, and the 9 of the fourth
        // has the top bits 10 of a standard UUID. A change to the key or the steps would give a
        // machine a new id, and this comparison would fail.
        QCOMPARE(appSpecificId(machine), QStringLiteral("950c3d8d-f9dd-427e-9825-59fa6bddfe8c"));
    }

    void machineIdFromItsFile_data()
    {
        QTest::addColumn<QByteArray>("first"); // "-" for a missing file
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QString>("expected");
        // The id from the known-answer test above, as the good files hold the same 16 bytes as
        // text.
        const QString known = QStringLiteral("950c3d8d-f9dd-427e-9825-59fa6bddfe8c");
        // The newline at the end of the file must not count as part of the identifier.
        QTest::newRow("the first file") << QByteArray("00112233445566778899aabbccddeeff\n") << QByteArray("-") << known;
        // Capitals in the file lead to the same id as small letters.
        QTest::newRow("first missing, the second")
            << QByteArray("-") << QByteArray("00112233445566778899AABBCCDDEEFF") << known;
        // An empty file is passed over just like a missing one.
        QTest::newRow("first empty, the second")
            << QByteArray() << QByteArray("00112233445566778899aabbccddeeff") << known;
        QTest::newRow("both missing") << QByteArray("-") << QByteArray("-") << QString();
        QTest::newRow("both empty") << QByteArray() << QByteArray() << QString();
        QTest::newRow("too short") << QByteArray("0011") << QByteArray("-") << QString();
        // Has the full 32 characters, so its length alone does not give it away.
        QTest::newRow("not hexadecimal") << QByteArray("zz112233445566778899aabbccddeeff") << QByteArray("-")
                                         << QString();
    }

    void machineIdFromItsFile()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QStringList files;
        for (const QByteArray& content : { first, second }) {
            // The files are named "0" and "1" after their place in the list.
            const QString path = dir.filePath(QString::number(files.size()));
            // A missing file's path still goes on the list, so the reader has to cope with it.
            if (content != "-")
                QVERIFY(test::writeFile(path, content));
            files << path;
        }
        // Without an identifier the id must stay empty. A hash of nothing would look like a real
        // id and be the same on different machines.
        QCOMPARE(ClientMachineId(platform::machineIdentifierFromFiles(files)), expected);
    }
};

QTEST_GUILESS_MAIN(TestClientIdentity)
#include "tst_client_identity.moc"

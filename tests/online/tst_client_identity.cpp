#include "online/client_identity.h"
#include "online/reply_tag.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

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
        QTest::newRow("tag in capitals") << "<version>2.1</version>"
                                         << "Version"
                                         << "2.1";
        QTest::newRow("line in capitals") << "<VERSION>2.1</VERSION>"
                                          << "version"
                                          << "";
        QTest::newRow("trailing space") << "<version>2.1</version> "
                                        << "version"
                                        << "";
        QTest::newRow("leading space") << " <version>2.1</version>"
                                       << "version"
                                       << "";
        QTest::newRow("empty value") << "<url></url>"
                                     << "url"
                                     << "";
        QTest::newRow("other tag") << "<url>x</url>"
                                   << "version"
                                   << "";
        QTest::newRow("empty line") << ""
                                    << "version"
                                    << "";
        QTest::newRow("empty tag") << "<>x</>"
                                   << ""
                                   << "";
        QTest::newRow("marks overlap") << "<a></a>"
                                       << "a"
                                       << "";
        QTest::newRow("value with markup") << "<url>http://x/?a=<b></url>"
                                           << "url"
                                           << "http://x/?a=<b>";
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
        QTest::newRow("C") << QLocale::c() << "xx";
    }

    void locale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, name);
        QCOMPARE(localeName(locale), name);
    }

    void localeOfThisProcess()
    {
        // The tests run with LANG=C.UTF-8, the C locale.
        QCOMPARE(ClientLocale(), QStringLiteral("xx"));
    }

    void osDescription()
    {
        static const QRegularExpression shape(
            QStringLiteral("^.+ \\(Version \\d+\\.\\d+, Build \\d+, (64|32)-bit Edition\\)$"));
        const QString os = ClientOS();
        QVERIFY2(shape.match(os).hasMatch(), qPrintable(os));
        QVERIFY(!os.startsWith(u' '));
    }

    void appSpecificIdKnownAnswer()
    {
        // HMAC-SHA256 computed apart from the program (openssl dgst -sha256 -mac HMAC), then marked as version 4.
        const QByteArray machine = QByteArray::fromHex("00112233445566778899aabbccddeeff");
        QCOMPARE(appSpecificId(machine), QStringLiteral("950c3d8d-f9dd-427e-9825-59fa6bddfe8c"));
    }

    void machineIdIsStableAndNotTheRawOne()
    {
        const QString id = ClientMachineId();
        QFile file(QStringLiteral("/etc/machine-id"));
        if (!file.open(QIODevice::ReadOnly)) {
            QVERIFY(id.isEmpty() || QFile::exists(QStringLiteral("/var/lib/dbus/machine-id")));
            return;
        }
        const QString raw = QString::fromLatin1(file.readAll().trimmed());
        static const QRegularExpression uuid(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QVERIFY2(uuid.match(id).hasMatch(), qPrintable(id));
        QCOMPARE(ClientMachineId(), id);
        QVERIFY(!id.contains(raw.left(8)));
        QCOMPARE(id, appSpecificId(QByteArray::fromHex(raw.toLatin1())));
    }
};

QTEST_GUILESS_MAIN(TestClientIdentity)
#include "tst_client_identity.moc"

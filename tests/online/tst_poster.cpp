/*
 * Runs `PostWebForm` and `EncodeForm` against real servers on the loopback address, with plain
 * HTTP and with TLS. Handlers on the server's side record what arrives or misbehave on purpose,
 * while the slot checks the returned text or the message of the thrown `PostError`. Two
 * certificates serve the TLS cases: the client is given the CA file of the first, so a server that
 * shows the second has to be refused. The failure cases rely on two separate bounds, one on
 * silence and one on the whole request, and tell them apart by the message.
 */
#include "online/web_form_poster.h"
#include "support/loopback_server.h"

#include <QtTest>

#include <arpa/inet.h>
#include <thread>

using namespace mirevo::online;
using mirevo::test::decodeForm;
using mirevo::test::LoopbackServer;
using mirevo::test::TestCertificate;

namespace {

// Names are put in lower case so that the lookups don't depend on how the client spells them.
// `insert` replaces, so a repeated header keeps only the last value visited.
QMap<QString, QString> capturedHeaders(const httplib::Request& req)
{
    QMap<QString, QString> headers;
    for (const auto& [name, value] : req.headers)
        headers.insert(QString::fromStdString(name).toLower(), QString::fromStdString(value));
    return headers;
}

} // namespace

class TestPoster : public QObject {
    Q_OBJECT

    TestCertificate m_trusted;
    // Its CA file is not given to the client in any of these tests, so a server using it counts as
    // unknown.
    TestCertificate m_stranger;

    PostOptions trusting() const
    {
        PostOptions options;
        options.caFile = m_trusted.caFile();
        return options;
    }

private slots:
    // Qt Test runs this before the other slots and skips them all if it fails, so a certificate
    // that could not be made is not mistaken for a fault in the poster.
    void initTestCase()
    {
        QVERIFY(m_trusted.isValid());
        QVERIFY(m_stranger.isValid());
    }

    void encoder_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("space and kept characters") << QStringList { "a b=c d*-._" } << QByteArray("a+b=c+d*-._");
        // Percent codes use capital hex digits, and even `~` is encoded, though many URL encoders
        // keep it.
        QTest::newRow("reserved characters") << QStringList { "v=&=+%~/" } << QByteArray("v=%26%3D%2B%25%7E%2F");
        // A line is split at its first equals sign: `a=x=y` is the name `a` with the value `x=y`,
        // whose own sign becomes `%3D`. The order of the list is kept, not sorted.
        QTest::newRow("order and more equals") << QStringList { "z=1", "a=x=y" } << QByteArray("z=1&a=x%3Dy");
        QTest::newRow("UTF-8 and line breaks") << QStringList { "m=é\r\n" } << QByteArray("m=%C3%A9%0D%0A");
        // Left out are a line that starts with the sign and one that has none. An empty value is
        // no reason to drop a line: `k=` stays.
        QTest::newRow("lines without a name are left out") << QStringList { "=v", "novalue", "k=" } << QByteArray("k=");
    }

    void encoder()
    {
        QFETCH(QStringList, fields);
        QFETCH(QByteArray, body);
        QCOMPARE(EncodeForm(fields), body);
    }

    void fieldsArriveAsSent_data()
    {
        QTest::addColumn<bool>("secure");
        QTest::addColumn<QString>("scheme");
        QTest::newRow("http") << false << "http";
        QTest::newRow("https") << true << "https";
        // The scheme must be recognised whatever its case: the headers expected below are those of
        // a secure request.
        QTest::newRow("HTTPS in capitals") << true << "HTTPS";
    }

    void fieldsArriveAsSent()
    {
        QFETCH(bool, secure);
        QFETCH(QString, scheme);
        std::unique_ptr<LoopbackServer> owned
            = secure ? std::make_unique<LoopbackServer>(m_trusted) : std::make_unique<LoopbackServer>();
        LoopbackServer& server = *owned;
        // Filled by the handler while the request is served and read only after `PostWebForm` has
        // returned the reply to it.
        std::string body;
        QMap<QString, QString> headers;
        (*server).Post("/php/form.php", [&](const httplib::Request& req, httplib::Response& res) {
            body = req.body;
            headers = capturedHeaders(req);
            res.set_content("<version>2.1</version>\r\nsecond line", "text/plain; charset=utf-8");
        });
        // Picked to break a careless encoder: `&`, `=`, `%` and `+` have a meaning of their own in
        // a form body, and the line break, the accent, the empty value and the second equals sign
        // must survive too.
        const QStringList fields
            = { "appname=ZELMORA - Mirevo", "message=Tom & Jerry = 100% +1 café\r\nline 2", "empty=", "guid=x=y" };
        const QString reply
            = PostWebForm(server.url(scheme.toLatin1().constData(), "/php/form.php"), fields, 5000, trusting());

        QCOMPARE(reply, QStringLiteral("<version>2.1</version>\r\nsecond line"));
        const QList<QPair<QString, QString>> expected = { { "appname", "ZELMORA - Mirevo" },
            { "message", "Tom & Jerry = 100% +1 café\r\nline 2" }, { "empty", "" }, { "guid", "x=y" } };
        QCOMPARE(decodeForm(body), expected);
        // Decoding hides which of several equal encodings was sent, so the raw start is checked as
        // well: spaces travel as `+`, not as `%20`.
        QVERIFY(QString::fromStdString(body).startsWith(QStringLiteral("appname=ZELMORA+-+Mirevo&")));
        // The two schemes send different headers: the charset and `Connection: close` go with
        // HTTPS only. A missing header gives an empty string here, which is what plain HTTP
        // expects for `connection`.
        QCOMPARE(headers.value("content-type"),
            secure ? QStringLiteral("application/x-www-form-urlencoded; charset=utf-8")
                   : QStringLiteral("application/x-www-form-urlencoded"));
        QCOMPARE(headers.value("connection"), secure ? QStringLiteral("close") : QString());
        for (const char* absent : { "user-agent", "cookie", "authorization", "expect" })
            QVERIFY2(!headers.contains(QLatin1String(absent)), absent);
    }

    void declaredCharsetIsHonoured()
    {
        LoopbackServer server;
        (*server).Post("/", [](const httplib::Request&, httplib::Response& res) {
            // The single byte E9 is é in ISO-8859-1 but broken UTF-8, so the right text comes out
            // only if the reply's charset is used.
            res.set_content(std::string("caf\xe9"), "text/plain; charset=ISO-8859-1");
        });
        QCOMPARE(PostWebForm(server.url("http", "/"), { "a=b" }, 5000), QStringLiteral("café"));
    }

    void failures_data()
    {
        // The kind does double duty: `failures` picks the server and address by it, and for the
        // kinds without a branch of their own it is also the path of the handler.
        QTest::addColumn<QString>("kind");
        QTest::newRow("silent server") << "silent";
        QTest::newRow("server that drips slower than the time-out") << "drip";
        QTest::newRow("server that drips faster than the time-out, past the deadline") << "trickle";
        QTest::newRow("refused port") << "refused";
        QTest::newRow("untrusted certificate") << "untrusted";
        QTest::newRow("chunked reply over 1 MiB") << "large";
        QTest::newRow("scheme that is not HTTP") << "scheme";
    }

    void failures()
    {
        QFETCH(QString, kind);
        std::unique_ptr<LoopbackServer> owned
            = kind == u"untrusted" ? std::make_unique<LoopbackServer>(m_stranger) : std::make_unique<LoopbackServer>();
        LoopbackServer& server = *owned;
        LoopbackServer* s = &server;
        (*server).Post("/silent", [s](const httplib::Request&, httplib::Response& res) {
            // Holds the answer back far longer than the 400 ms of silence that the client accepts.
            s->waitForRelease(std::chrono::seconds(20));
            res.set_content("late", "text/plain");
        });
        (*server).Post("/drip", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                // A second between bytes is longer than the 400 ms limit, so the silence ends the
                // request before the deadline of 1500 ms can.
                std::this_thread::sleep_for(std::chrono::seconds(1));
                sink.write("x", 1);
                if (offset > 4)
                    sink.done();
                return true;
            });
        });
        (*server).Post("/trickle", [](const httplib::Request&, httplib::Response& res) {
            // One byte every 100 ms: never silent for long, never done.
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                sink.write("x", 1);
                // `offset` counts the bytes sent so far. The reply would end after 202 bytes,
                // about 20 s, so the deadline of 1500 ms falls long before it.
                if (offset > 200)
                    sink.done();
                return true;
            });
        });
        (*server).Post("/large", [](const httplib::Request&, httplib::Response& res) {
            // A chunked reply announces no length, so its size shows only while it is read. The
            // limit of 1 MiB is passed with the 17th chunk of 64 KiB, while the server would go on
            // past 4 MiB.
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                const std::string chunk(64 * 1024, 'x');
                sink.write(chunk.data(), chunk.size());
                if (offset > (4u << 20))
                    sink.done();
                return true;
            });
        });
        (*server).Post(
            "/", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });

        QString address;
        if (kind == u"refused") {
            // A port that was free a moment ago: nothing listens there.
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            // Zeroed, so the port is 0, which asks the system to pick a free one; `getsockname`
            // then tells which.
            sockaddr_in at {};
            at.sin_family = AF_INET;
            at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof at;
            QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0);
            QVERIFY(::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) == 0);
            ::close(fd);
            // The port is stored in network byte order and must be turned round before it is
            // printed.
            address = QStringLiteral("http://127.0.0.1:%1/").arg(ntohs(at.sin_port));
        } else if (kind == u"untrusted") {
            // The handler for `/` would answer "ok", so a client that accepted the certificate
            // would return normally and land in `QFAIL`.
            address = server.url("https", "/");
        } else if (kind == u"scheme") {
            address = server.url("ftp", "/");
        } else {
            address = server.url("http", ("/" + kind).toLatin1().constData());
        }
        // The client trusts the first certificate for every kind; only the server's certificate
        // changes.
        PostOptions options = trusting();
        options.deadlineMs = 1500;

        QString message;
        try {
            PostWebForm(address, { "a=b" }, 400, options);
            QFAIL("no error");
        } catch (const PostError& error) {
            message = error.message();
            qInfo("%s", qPrintable(message));
        }
        QVERIFY(!message.isEmpty());
        // Which bound ended the request, rather than how long it took: a silence, the whole request's deadline,
        // or none at all for a port that refuses at once.
        const QString silence = QStringLiteral("did not answer within 400 ms");
        const QString deadline = QStringLiteral("did not finish its answer within 1500 ms");
        // Compared both ways: the message must name the silence for these two kinds and must not
        // for the others. The refused port, the certificate, the size and the scheme match neither
        // bound.
        QCOMPARE(message.contains(silence), kind == u"silent" || kind == u"drip");
        QCOMPARE(message.contains(deadline), kind == u"trickle");
        if (kind == u"refused")
            QVERIFY2(message.contains(QStringLiteral("Couldn't connect")), qPrintable(message));
    }

    void abortEndsAWaitingRequest()
    {
        // The flag is set once the request has reached the server, which then keeps it waiting.
        std::atomic<bool> abort { false };
        LoopbackServer server;
        LoopbackServer* s = &server;
        (*server).Post("/silent", [s, &abort](const httplib::Request&, httplib::Response& res) {
            abort = true;
            s->waitForRelease(std::chrono::seconds(30));
            res.set_content("late", "text/plain");
        });
        PostOptions options;
        options.abort = &abort;
        // Ended by the flag, not by the silence of 20 s nor the server's late answer.
        try {
            // The server holds its answer for 30 s, longer than the 20 s of silence allowed here,
            // so a flag that went unnoticed would end in the time-out's message and fail the check
            // below.
            PostWebForm(server.url("http", "/silent"), { "a=b" }, 20000, options);
            QFAIL("no error");
        } catch (const PostError& error) {
            QVERIFY2(error.message().contains(QStringLiteral("was cancelled")), qPrintable(error.message()));
        }
        // Shows that the handler ran, so the request was cancelled while it waited and not before
        // it was sent.
        QVERIFY(abort);
    }
};

QTEST_GUILESS_MAIN(TestPoster)
#include "tst_poster.moc"

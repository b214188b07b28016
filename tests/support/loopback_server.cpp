/*
 * Runs an HTTP or HTTPS server on its own thread for tests, with a certificate made by the openssl
 * program. Construction installs the routes, binds a free port, starts the thread and waits until
 * the server runs. Handlers can block on a flag shared with the test's thread, guarded by a mutex
 * and signalled through a condition variable.
 */
#include "loopback_server.h"

#include <QProcess>

namespace mirevo::test {

TestCertificate::TestCertificate()
{
    QProcess openssl;
    openssl.setStandardOutputFile(QProcess::nullDevice());
    openssl.setStandardErrorFile(QProcess::nullDevice());
    openssl.start(QStringLiteral("openssl"),
        { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
            "subjectAltName=IP:127.0.0.1", "-keyout", m_dir.filePath(QStringLiteral("server.key")), "-out",
            m_dir.filePath(QStringLiteral("server.crt")) });
    // A program that cannot start, takes over a minute, crashes or reports an error leaves the
    // certificate invalid.
    m_valid = openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

LoopbackServer::LoopbackServer(const Routes& routes)
    : m_server(std::make_unique<httplib::Server>())
{
    start(routes);
}

LoopbackServer::LoopbackServer(const TestCertificate& certificate, const Routes& routes)
    : m_server(
        std::make_unique<httplib::SSLServer>(certificate.certificatePath().c_str(), certificate.keyPath().c_str()))
{
    start(routes);
}

void LoopbackServer::start(const Routes& routes)
{
    if (routes)
        routes(*m_server);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port < 0)
        qFatal("the loopback server cannot bind a port on 127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_server->is_running()) {
        if (std::chrono::steady_clock::now() > deadline)
            qFatal("the loopback server did not start listening");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

LoopbackServer::~LoopbackServer()
{
    // A handler still waiting would keep the server's thread from finishing, and join() would wait
    // with it.
    release();
    m_server->stop();
    m_thread.join();
}

QList<QPair<QString, QString>> decodeForm(const std::string& body)
{
    QList<QPair<QString, QString>> pairs;
    for (const QByteArray& pair : QByteArray::fromStdString(body).split('&')) {
        const qsizetype eq = pair.indexOf('=');
        // Plus signs become spaces before percent-decoding, so an encoded plus survives: "a+b%2Bc"
        // gives "a b+c".
        auto decode = [](QByteArray part) {
            return QString::fromUtf8(QByteArray::fromPercentEncoding(part.replace('+', ' ')));
        };
        pairs.append({ decode(pair.left(eq)), decode(pair.mid(eq + 1)) });
    }
    return pairs;
}

QString LoopbackServer::url(const char* scheme, const char* path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(QLatin1String(scheme)).arg(m_port).arg(QLatin1String(path));
}

void LoopbackServer::release()
{
    std::lock_guard lock(m_mutex);
    m_released = true;
    m_cv.notify_all();
}

void LoopbackServer::hold()
{
    std::lock_guard lock(m_mutex);
    m_released = false;
}

void LoopbackServer::waitForRelease(std::chrono::seconds limit)
{
    std::unique_lock lock(m_mutex);
    // The flag is checked before waiting, so an earlier release() is not missed. After `limit` the
    // handler goes on unreleased.
    m_cv.wait_for(lock, limit, [this] { return m_released.load(); });
}

} // namespace mirevo::test

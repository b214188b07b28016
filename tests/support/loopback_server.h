#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <thread>

namespace mirevo::test {

// A certificate for 127.0.0.1 made on the spot; its own file is the CA file that trusts it.
class TestCertificate {
public:
    TestCertificate();
    bool isValid() const { return m_valid; }
    std::string certificatePath() const { return m_dir.filePath(QStringLiteral("server.crt")).toStdString(); }
    std::string keyPath() const { return m_dir.filePath(QStringLiteral("server.key")).toStdString(); }
    QString caFile() const { return m_dir.filePath(QStringLiteral("server.crt")); }

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

// The pairs of a form body, decoded as a form decoder does.
QList<QPair<QString, QString>> decodeForm(const std::string& body);

// A real HTTP or HTTPS server on 127.0.0.1 for the length of one test.
class LoopbackServer {
public:
    // Handlers given as `routes` are in place before the server's thread starts; those added later race with it
    // in the eyes of the thread sanitizer.
    using Routes = std::function<void(httplib::Server&)>;
    explicit LoopbackServer(const Routes& routes = {}); // plain HTTP
    explicit LoopbackServer(const TestCertificate& certificate, const Routes& routes = {}); // HTTPS
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& operator*() { return *m_server; }
    httplib::Server* operator->() { return m_server.get(); }
    QString url(const char* scheme, const char* path) const;

    // Handlers that hold back their reply wait here until the test releases them or ends.
    void waitForRelease(std::chrono::seconds limit);
    void release();
    // Holds back the handlers again, for a server that serves several tests.
    void hold();

private:
    void start(const Routes& routes);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    // Atomic as well as guarded by the mutex: the thread sanitizer reported it as a race between release() and a
    // handler's wait although both hold the mutex.
    std::atomic<bool> m_released = false;
};

} // namespace mirevo::test

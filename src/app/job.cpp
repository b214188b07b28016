/*
 * Runs work on a thread and brings its end back to the object's own thread through post(); stop()
 * and end() both go through cancel(), and only end() also joins.
 */
#include "job.h"

#include "platform/thread_priority.h"

namespace mirevo::app {

Job::Job(QObject* parent)
    : QObject(parent)
{
}

Job::~Job()
{
    end();
}

void Job::stop()
{
    stopped();
    cancel();
}

void Job::cancel()
{
    m_stop = true;
    wakeWorker();
}

void Job::end()
{
    cancel();
    if (m_worker.joinable())
        m_worker.join();
}

void Job::start(std::function<void()> work, std::function<void()> done)
{
    if (m_worker.joinable())
        m_worker.join(); // it has posted its last word already
    m_stop = false;
    m_running = true;
    if (!std::exchange(m_busy, true))
        emit busyChanged(true);
    m_worker = std::thread([this, work = std::move(work), done = std::move(done)] {
        platform::lowerThisThreadsPriority();
        work();
        post([this, done] {
            // Cleared before workEnded(), which may call start() and set it again: if it did,
            // m_busy stays true, and busyChanged(false) waits for the last piece of work.
            m_running = false;
            workEnded();
            if (!m_running && std::exchange(m_busy, false))
                emit busyChanged(false);
            if (done)
                done();
        });
    });
}

void Job::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

} // namespace mirevo::app

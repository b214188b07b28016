#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <thread>

namespace mirevo::app {

// The one shape of the window's long work: a worker thread at low priority with a stop flag, word back to the
// window's thread in order, and `busyChanged` around it all. The window never waits for the worker; it asks it to
// stop, and the end of the program does not wait for it either. A job of the window derives from it; a window
// with one piece of work may hold one as it is.
class Job : public QObject {
    Q_OBJECT

public:
    explicit Job(QObject* parent = nullptr);
    ~Job() override;

    bool busy() const { return m_busy; }
    // The window is going away: the work ends soon, keeps what it has done and says nothing more.
    void stop();

    // Runs `work` on a worker; then, on the window's thread and after all that the work posted, the job leaves
    // busy (unless workEnded() started more) and `done` runs.
    void start(std::function<void()> work, std::function<void()> done = {});

    // Ends the work in hand soon (Cancel); the window's own stop() comes here too.
    void cancel();
    // On the worker: whether the work was asked to end.
    bool stopping() const { return m_stop.load(std::memory_order_relaxed); }
    // The same, for the libraries' hooks that poll a flag.
    const std::atomic<bool>* stopFlag() const { return &m_stop; }
    // Runs `work` on the window's thread, in turn with what was posted before.
    void post(std::function<void()> work);
    // Cancels and waits for the worker; an owner whose worker uses its own members calls it first in its
    // destructor.
    void end();

signals:
    void busyChanged(bool busy);

protected:
    // Called by cancel() once the flag is set: a worker that waits for something of the job's own is woken here.
    virtual void wakeWorker() { }
    // What stop() adds to cancel(): a job that tells its end drops the telling here.
    virtual void stopped() { }
    // A job with more work waiting starts it here, and stays busy.
    virtual void workEnded() { }

private:
    std::atomic<bool> m_stop = false;
    bool m_busy = false;
    bool m_running = false; // a worker started and not yet done
    std::thread m_worker;
};

} // namespace mirevo::app

/*
 * Hands the work to a second thread and keeps the caller in a nested event loop until the work, or
 * the program, quits that loop.
 */
#include "run_while_waiting.h"

#include <QEventLoop>
#include <exception>
#include <thread>

namespace mirevo::app {

bool runWhileWaiting(const std::function<void()>& work, std::atomic<bool>& stop)
{
    QEventLoop loop;
    std::exception_ptr failure;
    std::atomic<bool> finished = false;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        finished.store(true, std::memory_order_release);
        // Queued, so that a quit posted before exec() starts still ends the loop.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    const bool completed = finished.load(std::memory_order_acquire);
    if (!completed)
        stop.store(true, std::memory_order_release);
    // Joined on both paths, as the worker writes to locals of this function.
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
    return completed;
}

} // namespace mirevo::app

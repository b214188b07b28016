#pragma once

#include <QtGlobal>
#include <condition_variable>
#include <mutex>

namespace mirevo::platform {

// The time that the program's timed rules go by: how long a lock has been waited for, how long a server has been
// silent, how long ago a menu closed. The pauses of the loops that wait by those rules go through it too, so that
// a test can drive them by hand instead of waiting.
class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds from an unspecified start; never goes back.
    virtual qint64 now() const = 0;
    // Waits until `ms` have passed or `woken` is notified (possibly sooner); `guard` is unlocked meanwhile.
    virtual void pause(std::condition_variable& woken, std::unique_lock<std::mutex>& guard, qint64 ms) = 0;
    // Waits until `ms` have passed.
    virtual void sleep(qint64 ms) = 0;
};

// The clock in use, on every thread: the system's steady clock unless a test has put its own in place.
Clock& clock();
// Puts `replacement` in place and returns the one it replaces; nullptr stands for the system's clock both ways.
// A replacement must outlive every use of it.
Clock* useClock(Clock* replacement);

} // namespace mirevo::platform

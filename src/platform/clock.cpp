/*
 * Routes timing through one atomic pointer shared by all threads. useClock swaps it, and clock()
 * reads it afresh on each call. While it is null, a steady clock built on first use serves.
 */
#include "clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace mirevo::platform {

namespace {

class SystemClock final : public Clock {
public:
    qint64 now() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void pause(std::condition_variable& woken, std::unique_lock<std::mutex>& guard, qint64 ms) override
    {
        // Without a predicate, a spurious wake-up returns early too, so callers must recheck their
        // condition.
        woken.wait_for(guard, std::chrono::milliseconds(ms));
    }

    void sleep(qint64 ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

// Never destroyed: a thread still running at the exit may ask the time.
Clock& systemClock()
{
    static Clock* const clock = new SystemClock;
    return *clock;
}

std::atomic<Clock*> current { nullptr };

} // namespace

Clock& clock()
{
    // Acquire pairs with the release in useClock, so a replacement's construction is visible here.
    Clock* const replaced = current.load(std::memory_order_acquire);
    return replaced ? *replaced : systemClock();
}

Clock* useClock(Clock* replacement)
{
    return current.exchange(replacement, std::memory_order_acq_rel);
}

} // namespace mirevo::platform

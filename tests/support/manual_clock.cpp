#include "manual_clock.h"

#include <chrono>

namespace mirevo::test {

namespace {

// How often a held pause looks at the clock: the test moves it from another thread, unannounced.
constexpr std::chrono::milliseconds LookAgain(2);

} // namespace

ManualClock::ManualClock(Pauses pauses, qint64 start)
    : m_mode(pauses)
    , m_now(start)
    , m_before(platform::useClock(this))
{
}

ManualClock::~ManualClock()
{
    platform::useClock(m_before);
}

void ManualClock::pause(std::condition_variable& woken, std::unique_lock<std::mutex>& guard, qint64 ms)
{
    ++m_pauses;
    if (passes()) {
        m_now += ms;
        // As a real pause does, it lets others take the lock meanwhile.
        guard.unlock();
        if (afterPause)
            afterPause();
        guard.lock();
        return;
    }
    hold(now() + ms, [&] { return woken.wait_for(guard, LookAgain) == std::cv_status::no_timeout; });
}

void ManualClock::sleep(qint64 ms)
{
    ++m_pauses;
    if (passes()) {
        m_now += ms;
        if (afterPause)
            afterPause();
        return;
    }
    hold(now() + ms, [] {
        std::this_thread::sleep_for(LookAgain);
        return false;
    });
}

void ManualClock::hold(qint64 end, const std::function<bool()>& wait)
{
    ++m_held;
    while (now() < end && !wait()) { }
    --m_held;
}

} // namespace mirevo::test

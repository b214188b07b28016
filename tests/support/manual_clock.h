#pragma once

#include "platform/clock.h"

#include <atomic>
#include <functional>
#include <thread>

namespace mirevo::test {

// The program's clock, moved by the test instead of by time; in place from its construction to its destruction,
// which must come after the last use of it. A pause of the code under test either passes at once and moves the
// clock on by its length (Pauses::Pass: five seconds of waiting are over in no time, and counted), or holds the
// pausing thread until the test has moved the clock past the pause's end, or the pause is woken (Pauses::Hold).
// The thread that made the clock moves it, so its own pauses always pass.
class ManualClock : public platform::Clock {
public:
    enum class Pauses { Pass, Hold };

    explicit ManualClock(Pauses pauses = Pauses::Pass, qint64 start = 1000);
    ~ManualClock() override;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    qint64 now() const override { return m_now.load(); }
    void pause(std::condition_variable& woken, std::unique_lock<std::mutex>& guard, qint64 ms) override;
    void sleep(qint64 ms) override;

    void advance(qint64 ms) { m_now += ms; }
    // Pauses begun so far, and those holding their thread now.
    int pauses() const { return m_pauses.load(); }
    int held() const { return m_held.load(); }

    // With Pauses::Pass, runs on the pausing thread after each pause has moved the clock on: what another
    // program does meanwhile, such as letting go of a lock. Set before the code under test runs.
    std::function<void()> afterPause;

private:
    // Returns once the clock has reached `end`, or `wait` (a short real wait) was woken.
    void hold(qint64 end, const std::function<bool()>& wait);

    bool passes() const { return m_mode == Pauses::Pass || std::this_thread::get_id() == m_driver; }

    Pauses m_mode;
    std::thread::id m_driver = std::this_thread::get_id();
    std::atomic<qint64> m_now;
    std::atomic<int> m_pauses = 0;
    std::atomic<int> m_held = 0;
    platform::Clock* m_before;
};

} // namespace mirevo::test

#include "update_thread.h"

namespace mirevo::online {

namespace {

// The poster looks at the abort flag every few milliseconds; this is a bound, not a wait.
constexpr unsigned long JoinLimitMs = 1000;

} // namespace

TChecker::TChecker(CheckEnvironment environment, std::shared_ptr<CheckResults> results)
    : m_environment(std::move(environment))
    , m_results(std::move(results))
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void TChecker::Execute()
{
    m_results->UpdateCheckFinished.store(false, std::memory_order_relaxed);
    CheckNow();
}

void TChecker::CheckNow()
{
    online::CheckNow(m_environment, *m_results);
}

BackgroundCheck::BackgroundCheck(CheckEnvironment environment)
    : m_environment(std::move(environment))
{
}

BackgroundCheck::~BackgroundCheck()
{
    m_results->abort.store(true, std::memory_order_release);
    if (m_checker && m_checker->wait(JoinLimitMs))
        delete m_checker.data();
    // A thread still running keeps its own share of the results and the environment, and is left to the end
    // of the process rather than destroyed while it runs.
}

void BackgroundCheck::start()
{
    if (m_checker)
        return;
    m_checker = new TChecker(m_environment, m_results);
    m_checker->start();
}

} // namespace mirevo::online

#pragma once

#include "update_check.h"

#include <QPointer>
#include <QThread>
#include <memory>

namespace mirevo::online {

// The thread of one update check; it frees itself when done.
class TChecker : public QThread {
    Q_OBJECT

public:
    TChecker(CheckEnvironment environment, std::shared_ptr<CheckResults> results);

    void CheckNow();

protected:
    void run() override { Execute(); }

private:
    void Execute();

    CheckEnvironment m_environment;
    std::shared_ptr<CheckResults> m_results;
};

// One check in the background. Going away, it ends a request in flight and waits for the thread, so that nothing
// of the check runs while the program shuts down.
class BackgroundCheck {
public:
    explicit BackgroundCheck(CheckEnvironment environment);
    ~BackgroundCheck();
    BackgroundCheck(const BackgroundCheck&) = delete;
    BackgroundCheck& operator=(const BackgroundCheck&) = delete;

    void start();
    bool finished() const { return m_results->UpdateCheckFinished.load(std::memory_order_acquire); }
    // Only once finished() has been true.
    const CheckResults& results() const { return *m_results; }

private:
    CheckEnvironment m_environment;
    std::shared_ptr<CheckResults> m_results = std::make_shared<CheckResults>();
    QPointer<TChecker> m_checker;
};

} // namespace mirevo::online

#pragma once

#include "app/application.h"
#include "support/fake_dialogs.h"
#include "support/recording_shell.h"

#include <QtTest>

namespace mirevo::test {

// Base of a window test: the fakes that the application object owns.
class AppTest : public QObject {
public:
    AppTest(FakeDialogs& dialogs, RecordingShell& shell)
        : m_dialogs(dialogs)
        , m_shell(shell)
    {
    }

protected:
    FakeDialogs& m_dialogs;
    RecordingShell& m_shell;
};

} // namespace mirevo::test

// main() of a window test: the real application object with the dialog and shell fakes, which the test
// object receives in its constructor.
#define MIREVO_APP_TEST_MAIN(TestClass)                                                                                \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        auto dialogs = std::make_unique<mirevo::test::FakeDialogs>();                                                  \
        auto shell = std::make_unique<mirevo::test::RecordingShell>();                                                 \
        TestClass test(*dialogs, *shell);                                                                              \
        mirevo::app::Application application(argc, argv, std::move(dialogs), std::move(shell));                        \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }

#pragma once

#include "app/app_form.h"
#include "app/application.h"
#include "imagelist/image_rows_model.h"
#include "support/fake_dialogs.h"
#include "support/recording_shell.h"
#include "versioninfo/hosts.h"

#include <QMenuBar>
#include <QProgressBar>
#include <QToolButton>
#include <QtTest>

namespace mirevo::test {

// Base of a window test: the fakes that the application object owns, and the window under test.
class AppTest : public QObject {
public:
    AppTest(FakeDialogs& dialogs, RecordingShell& shell)
        : m_dialogs(dialogs)
        , m_shell(shell)
    {
    }

protected:
    // A new main window named by the version block of `exePath`, with fakes that remember nothing earlier; it
    // checks for updates only when given where, and sends feedback to `site`.
    void openWindow(const QString& exePath, std::optional<online::CheckEnvironment> updateCheck = std::nullopt,
        online::Site site = online::makerSite(QString::fromUtf8(versioninfo::SiteHost)))
    {
        m_form.reset();
        m_dialogs = FakeDialogs();
        m_shell.calls.clear();
        m_shell.refuse = false;
        m_form = std::make_unique<app::TAppForm>(m_dialogs, m_shell, exePath, std::move(site), std::move(updateCheck));
    }

    // Rows as a load would give them, without one.
    void addRows(const QStringList& paths)
    {
        QList<imagelist::ImageRow> rows;
        for (const QString& p : paths)
            rows.append({ p, 1, 1 });
        m_form->rows().appendRows(rows);
    }

    // Whether the window is as it was before Create: commands back, the status bar quiet.
    bool idle() const
    {
        return child<QToolButton>("ToolButton4")->isEnabled() && m_form->menuBar()->isEnabled() && m_form->acceptDrops()
            && !child<QProgressBar>("LoadProgress")->isVisible() && !child<QToolButton>("CancelCreate")->isVisible();
    }

    // Create pressed; back once its run is over.
    void create()
    {
        child<QToolButton>("ToolButton4")->click();
        QVERIFY(QTest::qWaitFor([this] { return idle(); }, 60000));
    }

    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    template <typename T> T* child(const char* name) const
    {
        T* found = m_form->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no %s", name);
        return found;
    }

    FakeDialogs& m_dialogs;
    RecordingShell& m_shell;
    std::unique_ptr<app::TAppForm> m_form;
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

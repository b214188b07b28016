/*
 * Sets up the process, the application and the main form, then runs the event loop until the
 * program quits.
 */
#include "app_form.h"
#include "application.h"
#include "platform/dialogs.h"
#include "platform/file_write.h"
#include "platform/process_end.h"
#include "platform/shell.h"
#include "platform/startup.h"
#include "versioninfo/hosts.h"

int main(int argc, char** argv)
{
    mirevo::platform::createProcessMutex(QStringLiteral("ZELMORA_Mirevo"));
    // Ended by the session or by kill in the middle of a write, it leaves no hidden copy behind.
    mirevo::platform::removeTemporariesOnSignals();
    mirevo::app::Application app(argc, argv, std::make_unique<mirevo::platform::QtDialogs>(),
        std::make_unique<mirevo::platform::DesktopShell>());
    const mirevo::online::Site site = mirevo::online::makerSite(QString::fromUtf8(mirevo::versioninfo::SiteHost));
    // Stays empty in a build with MIREVO_UPDATE_CHECK at 0, and the form is handed that empty
    // value.
    std::optional<mirevo::online::CheckEnvironment> updateCheck;
#if MIREVO_UPDATE_CHECK
    updateCheck = mirevo::online::userCheckEnvironment(site);
#endif
    mirevo::app::TAppForm form(app.dialogs(), app.shell(), QCoreApplication::applicationFilePath(), site,
        std::move(updateCheck), QString::fromUtf8(mirevo::versioninfo::CdnHost));
    form.show();
    // endDeadline() is asked for when the loop is about to quit, not here; form outlives exec(),
    // so the reference stays valid.
    QObject::connect(
        &app, &QCoreApplication::aboutToQuit, &form, [&form] { mirevo::platform::endProcessBy(form.endDeadline()); });
    return app.exec();
}

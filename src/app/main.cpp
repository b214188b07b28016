#include "app_form.h"
#include "application.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "platform/startup.h"

int main(int argc, char** argv)
{
    mirevo::platform::createProcessMutex(QStringLiteral("ZELMORA_Mirevo"));
    mirevo::app::Application app(argc, argv, std::make_unique<mirevo::platform::QtDialogs>(),
        std::make_unique<mirevo::platform::DesktopShell>());
    mirevo::app::TAppForm form(app.dialogs(), app.shell(), QCoreApplication::applicationFilePath());
    form.show();
    return app.exec();
}

#include "error_report.h"

#include "platform/dialogs.h"

namespace mirevo::app {

QString errorReportText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void showErrorReport(platform::Dialogs& dialogs, QWidget* parent, const QString& message)
{
    dialogs.showMessage(
        parent, QString::fromLatin1(ApplicationTitle), errorReportText(message), platform::MessageIcon::Error);
}

} // namespace mirevo::app

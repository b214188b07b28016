/*
 * Turns messages, lists and thrown exceptions into the text of message boxes; reportFailures() is
 * the wrapper that runs a piece of work and shows what it throws.
 */
#include "error_report.h"

#include "platform/dialogs.h"

#include <QCoreApplication>
#include <algorithm>
#include <exception>

namespace mirevo::app {

QString errorReportText(const QString& message)
{
    // "Disk full" becomes "Disk full.", while "Failed!" stays, as "!" comes before "." in code
    // order.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

QString listInABox(const QString& heading, const QStringList& lines)
{
    // With 23 lines, 20 are shown and the last line reads "and 3 more".
    constexpr qsizetype Shown = 20;
    QString text = heading + QStringLiteral("\r\r") + lines.first(std::min(lines.size(), Shown)).join(u'\r');
    if (lines.size() > Shown)
        text += u'\r' + QCoreApplication::translate("mirevo::app", "and %n more", nullptr, int(lines.size() - Shown));
    return text;
}

void showErrorReport(platform::Dialogs& dialogs, QWidget* parent, const QString& message)
{
    dialogs.showMessage(
        parent, QString::fromLatin1(ApplicationTitle), errorReportText(message), platform::MessageIcon::Error);
}

bool reportFailures(platform::Dialogs& dialogs, QWidget* parent, const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const std::exception& error) {
        showErrorReport(dialogs, parent, QString::fromUtf8(error.what()));
    } catch (...) {
        // An exception not derived from std::exception has no what() to show.
        showErrorReport(dialogs, parent, QStringLiteral("Unknown error"));
    }
    return false;
}

} // namespace mirevo::app

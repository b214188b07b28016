#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace mirevo::platform {
class Dialogs;
}

namespace mirevo::app {

inline constexpr char ApplicationTitle[] = "Mirevo";

// The message as the general error report shows it: a full stop is added unless the text ends in one
// or in another character up to "." in code order.
QString errorReportText(const QString& message);

// A heading and the lines under it, as a message box shows a list of names: the first 20 (a box taller than the
// screen helps nobody), then how many more there are.
QString listInABox(const QString& heading, const QStringList& lines);

// The report of a failure that no handler expected; the program goes on afterwards.
void showErrorReport(platform::Dialogs& dialogs, QWidget* parent, const QString& message);

// Runs `work`; whatever it throws becomes the general error report. False when it threw.
bool reportFailures(platform::Dialogs& dialogs, QWidget* parent, const std::function<void()>& work);

} // namespace mirevo::app

#pragma once

#include "site.h"

#include <QString>
#include <QStringList>
#include <atomic>

namespace mirevo::online {

// `text` without the characters of code 32 or less at either end.
QString trimmedOfControls(const QString& text);

// The message as it is sent: its lines joined by CR LF, trimmed of blanks and control characters at both ends.
QString feedbackMessage(const QString& plainText);

// The "feedback=" value: the like and dislike lines, each ended by a carriage return, then the message.
QString FeedbackText(bool like, bool dislike, const QString& message);

// Whether the whole of `email` has the shape name@host.domain. Answers at once for any input.
bool IsValidEmail(const QString& email);

// The form, in the order the site expects; no "email=" field without an address.
QStringList feedbackFields(
    const QString& appCaption, const QString& appVersion, const QString& feedbackText, const QString& email);

// Whether the site's reply says that it received the feedback.
bool feedbackReceived(const QString& reply);

// Posts the form to the site's feedback script, over HTTPS only, waiting at most 3000 ms for the connection and
// for each part of the reply; true when the site says it received it. `abort` ends the request at once.
bool sendFeedback(const Site& site, const QStringList& fields, const std::atomic<bool>* abort = nullptr);

} // namespace mirevo::online

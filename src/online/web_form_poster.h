#pragma once

#include "platform/errors.h"

#include <QString>
#include <QStringList>
#include <atomic>

namespace mirevo::online {

// A request that did not bring back a reply.
class PostError : public platform::Error {
public:
    using Error::Error;
};

struct PostOptions {
    QString caFile; // trust only these certificates; empty: the system's store
    const std::atomic<bool>* abort = nullptr; // set from another thread to end the request at once
    qint64 maxReplyBytes = 1 << 20;
    int deadlineMs = 30000; // the whole request, however slowly the peer drips its reply
};

// The form body: name=value pairs, UTF-8 percent-encoded (space as "+", only A-Z a-z 0-9 * - . _ kept), joined
// by "&". Lines without a name before their first "=" are left out.
QByteArray EncodeForm(const QStringList& fields);

// Posts the fields as a form to `address` and gives back the reply body, decoded by the charset it declares.
// `timeoutMs` bounds the connection and every wait for data, the options' deadline the whole request.
// Throws PostError.
QString PostWebForm(const QString& address, const QStringList& fields, int timeoutMs, const PostOptions& options = {});

// Gets the file at the https `address` as it is; an HTTP error status is a failure. The same bounds as a post.
// Throws PostError.
QByteArray FetchHttps(const QString& address, int timeoutMs, const PostOptions& options = {});

} // namespace mirevo::online

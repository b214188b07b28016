/*
 * Sends HTTP requests through libcurl and gives the reply back as text or raw bytes. PostWebForm
 * and FetchHttps each set up an easy handle and pass it to perform, which runs it to its end on
 * the calling thread. A Transfer on the caller's stack joins the parts: the callbacks fill it
 * during perform, and it is read once perform has returned. Cancelling, both time limits, the size
 * limit and libcurl's own errors all come out of perform as a PostError.
 */
#include "web_form_poster.h"

#include "platform/clock.h"

#include <QStringDecoder>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace mirevo::online {

namespace {

void appendEncoded(QByteArray& out, QStringView text)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    // Works on UTF-8 bytes, so "é" becomes "%C3%A9". The unsigned copy matters: where char is
    // signed, a byte above 127 would give a negative index into Hex.
    for (char c : text.toUtf8()) {
        const auto b = quint8(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '*' || b == '-'
            || b == '.' || b == '_') {
            out.append(char(b));
        } else if (b == ' ') {
            out.append('+');
        } else {
            const char escaped[3] = { '%', Hex[b >> 4], Hex[b & 15] };
            out.append(escaped, 3);
        }
    }
}

// What the callbacks and perform share during one request. perform sets maxBytes before the first
// byte can arrive, and tooLarge tells it why onBody stopped the transfer.
struct Transfer {
    QByteArray body;
    QByteArray contentType;
    qint64 maxBytes = 0;
    bool tooLarge = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const qint64 bytes = qint64(size * count);
    // Counted here: a chunked reply announces no length that a limit could check beforehand.
    if (transfer->body.size() + bytes > transfer->maxBytes) {
        // Returning fewer bytes than were offered makes libcurl end the transfer with a write
        // error; the flag lets perform report the size instead.
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body.append(data, bytes);
    return size_t(bytes);
}

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    // Runs once for each header line, so if several responses arrive in one transfer, the last
    // Content-Type counts.
    if (line.toLower().startsWith("content-type:"))
        static_cast<Transfer*>(user)->contentType = line.mid(13).trimmed();
    return size * count;
}

QString decodeBody(const Transfer& transfer)
{
    // The first charset that Qt knows is used, with or without quotes, as in text/html;
    // charset="ISO-8859-1". An unknown name, or none, falls through to UTF-8.
    for (QByteArray part : transfer.contentType.split(';')) {
        part = part.trimmed();
        if (part.toLower().startsWith("charset=")) {
            QByteArray name = part.mid(8).trimmed();
            if (name.startsWith('"') && name.endsWith('"') && name.size() >= 2)
                name = name.mid(1, name.size() - 2);
            QStringDecoder decoder(name.constData());
            if (decoder.isValid())
                return decoder.decode(transfer.body);
        }
    }
    return QString::fromUtf8(transfer.body);
}

template <typename T, void (*Free)(T*)> struct Freer {
    void operator()(T* p) const { Free(p); }
};
using Easy = std::unique_ptr<CURL, Freer<CURL, curl_easy_cleanup>>;
using Headers = std::unique_ptr<curl_slist, Freer<curl_slist, curl_slist_free_all>>;

// Freer takes a function that returns void, but curl_multi_cleanup returns a status, hence this
// wrapper.
void multiCleanup(CURLM* m)
{
    curl_multi_cleanup(m);
}
using Multi = std::unique_ptr<CURLM, Freer<CURLM, multiCleanup>>;

} // namespace

QByteArray EncodeForm(const QStringList& fields)
{
    QByteArray body;
    for (const QString& field : fields) {
        const qsizetype equals = field.indexOf(u'=');
        // Covers both a missing "=" (-1) and an empty name (0). Only the first "=" separates, so
        // "a=b=c" is sent as "a=b%3Dc".
        if (equals <= 0)
            continue;
        if (!body.isEmpty())
            body.append('&');
        appendEncoded(body, QStringView(field).first(equals));
        body.append('=');
        appendEncoded(body, QStringView(field).sliced(equals + 1));
    }
    return body;
}

namespace {

// Runs one request that `configure` has set up on `e`, driven by hand, so that the abort flag and a silent
// peer are noticed within a few milliseconds. Throws PostError.
void perform(CURL* e, Transfer& transfer, const QString& address, int timeoutMs, const PostOptions& options)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    Multi multi(curl_multi_init());
    if (!multi)
        throw PostError(QStringLiteral("The HTTP client cannot be started"));
    const QByteArray caFile = options.caFile.toLocal8Bit();
    char error[CURL_ERROR_SIZE] = {};
    transfer.maxBytes = options.maxReplyBytes;
    // Bounds the connecting alone; silence after that is measured in the loop below.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    if (!caFile.isEmpty())
        curl_easy_setopt(e, CURLOPT_CAINFO, caFile.constData());
    curl_multi_add_handle(multi.get(), e);
    // Always throws. The easy handle belongs to the caller and outlives the multi handle, so it is
    // taken out before the multi handle is cleaned up.
    const auto fail = [&](const QString& message) {
        curl_multi_remove_handle(multi.get(), e);
        throw PostError(message);
    };

    const platform::Clock& clock = platform::clock();
    const qint64 start = clock.now();
    qint64 lastActivity = start;
    // No real byte count is -1, so the first round always registers as activity.
    curl_off_t lastSent = -1;
    curl_off_t lastReceived = -1;
    int running = 1;
    while (running) {
        // Leaving here keeps result at CURLE_FAILED_INIT, so the request is reported as failed
        // below.
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK)
            break;
        if (options.abort && options.abort->load(std::memory_order_acquire))
            fail(QStringLiteral("The request to %1 was cancelled").arg(address));
        curl_off_t sent = 0;
        curl_off_t received = 0;
        curl_easy_getinfo(e, CURLINFO_SIZE_UPLOAD_T, &sent);
        curl_easy_getinfo(e, CURLINFO_SIZE_DOWNLOAD_T, &received);
        if (sent != lastSent || received != lastReceived) {
            lastSent = sent;
            lastReceived = received;
            lastActivity = clock.now();
        } else if (running && clock.now() - lastActivity > timeoutMs) {
            fail(QStringLiteral("The server at %1 did not answer within %2 ms").arg(address).arg(timeoutMs));
        }
        // A peer that sends one byte every few seconds keeps renewing lastActivity; this limit
        // counts from the start and ends the request all the same.
        if (running && clock.now() - start > options.deadlineMs) {
            fail(QStringLiteral("The server at %1 did not finish its answer within %2 ms")
                     .arg(address)
                     .arg(options.deadlineMs));
        }
        // Wakes when the socket is ready or after 20 ms, which bounds how late the abort flag and
        // the limits are noticed.
        if (running)
            curl_multi_poll(multi.get(), nullptr, 0, 20, nullptr);
    }

    CURLcode result = CURLE_FAILED_INIT;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == e)
            result = message->data.result;
    }
    // Tested before result, which in this case holds only the write error that onBody provoked.
    if (transfer.tooLarge)
        fail(QStringLiteral("The reply from %1 is larger than %2 bytes").arg(address).arg(options.maxReplyBytes));
    if (result != CURLE_OK) {
        const QString reason
            = error[0] ? QString::fromLocal8Bit(error) : QString::fromLatin1(curl_easy_strerror(result));
        fail(QStringLiteral("%1: %2").arg(address, reason));
    }
    curl_multi_remove_handle(multi.get(), e);
}

} // namespace

QString PostWebForm(const QString& address, const QStringList& fields, int timeoutMs, const PostOptions& options)
{
    const bool secure = address.toLower().startsWith(QLatin1String("https://"));
    const QByteArray url = address.toUtf8();
    const QByteArray body = EncodeForm(fields);

    Easy easy(curl_easy_init());
    if (!easy)
        throw PostError(QStringLiteral("The HTTP client cannot be started"));
    Headers headers;
    const auto header = [&headers](const char* text) { headers.reset(curl_slist_append(headers.release(), text)); };
    if (secure) {
        header("Content-Type: application/x-www-form-urlencoded; charset=utf-8");
        header("Connection: close");
    } else {
        header("Content-Type: application/x-www-form-urlencoded");
    }
    header("Expect:"); // no waiting for a "100 Continue" that a small form does not need

    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    // libcurl keeps the pointer to the body and does not copy it, as with the header list, so both
    // must live until perform has returned.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    Transfer transfer;
    perform(e, transfer, address, timeoutMs, options);
    // An HTTP error status is no failure here, unlike in FetchHttps: the body of an error page
    // comes back as the reply, and the caller has to judge it.
    return decodeBody(transfer);
}

QByteArray FetchHttps(const QString& address, int timeoutMs, const PostOptions& options)
{
    const QByteArray url = address.toUtf8();
    Easy easy(curl_easy_init());
    if (!easy)
        throw PostError(QStringLiteral("The HTTP client cannot be started"));
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    // Only HTTPS, and no redirect to anywhere else.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Turns a status of 400 or above into a libcurl error, which perform throws as a PostError.
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
    Transfer transfer;
    perform(e, transfer, address, timeoutMs, options);
    return transfer.body;
}

} // namespace mirevo::online

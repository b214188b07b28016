#include "feedback.h"

#include "web_form_poster.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

namespace mirevo::online {

namespace {

constexpr int TimeoutMs = 3000;
// Ample for any address, and a bound on the pattern's backtracking over hostile input.
constexpr uint32_t MatchLimit = 100000;

struct Pattern {
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;
    Pattern()
    {
        static constexpr char Source[] = R"(^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\.[a-zA-Z0-9-.]*[a-zA-Z0-9]+$)";
        int error = 0;
        PCRE2_SIZE offset = 0;
        // "$" at the very end only: an address with a line break after it is no address for a mail header.
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(Source), PCRE2_ZERO_TERMINATED,
            PCRE2_UTF | PCRE2_DOLLAR_ENDONLY, &error, &offset, nullptr);
        context = pcre2_match_context_create(nullptr);
        if (context)
            pcre2_set_match_limit(context, MatchLimit);
    }
    ~Pattern()
    {
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
};

} // namespace

QString trimmedOfControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString feedbackMessage(const QString& plainText)
{
    QString joined = plainText;
    joined.replace(u'\n', QStringLiteral("\r\n"));
    return trimmedOfControls(joined);
}

QString FeedbackText(bool like, bool dislike, const QString& message)
{
    QString text;
    if (like)
        text += QStringLiteral("I like it!\r");
    if (dislike)
        text += QStringLiteral("I dislike it!\r");
    return text + message;
}

bool IsValidEmail(const QString& email)
{
    // Compiled once, on first use; a compiled pattern may be shared by threads.
    static const Pattern pattern;
    if (!pattern.code || !pattern.context)
        return false;
    const QByteArray subject = email.toUtf8();
    const std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
        pcre2_match_data_create_from_pattern(pattern.code, nullptr), &pcre2_match_data_free);
    if (!match)
        return false;
    // Anything but a match, the match limit included, is no address.
    return pcre2_match(pattern.code, reinterpret_cast<PCRE2_SPTR>(subject.constData()), PCRE2_SIZE(subject.size()), 0,
               0, match.get(), pattern.context)
        >= 0;
}

QStringList feedbackFields(
    const QString& appCaption, const QString& appVersion, const QString& feedbackText, const QString& email)
{
    QStringList fields {
        QStringLiteral("cmd=feedback"),
        QStringLiteral("appname=") + appCaption,
        QStringLiteral("version=") + appVersion,
        QStringLiteral("feedback=") + feedbackText,
    };
    if (!email.isEmpty())
        fields << QStringLiteral("email=") + email;
    return fields;
}

bool feedbackReceived(const QString& reply)
{
    return trimmedOfControls(reply) == u"OK";
}

bool sendFeedback(const Site& site, const QStringList& fields, const std::atomic<bool>* abort)
{
    PostOptions options;
    options.caFile = site.caFile;
    options.abort = abort;
    // The authenticated address only: the message and the address must not travel readable.
    try {
        return feedbackReceived(
            PostWebForm(site.address + QStringLiteral("/php/feedback.php"), fields, TimeoutMs, options));
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace mirevo::online

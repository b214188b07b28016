#pragma once

#include <QSet>
#include <QtGlobal>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace mirevo::thumbs {

// What the decoders of one run may hold at once, whatever the images claim to be.
inline constexpr qint64 DefaultDecodeBudget = qint64(1) << 30;

// The budget of one run, shared by its workers in the order they ask, so that a large image is not kept
// waiting behind a stream of small ones.
class DecodeBudget {
public:
    explicit DecodeBudget(qint64 total)
        : m_free(total)
    {
    }

    // Waits until `bytes` are free; false when `stopping` says so first.
    bool take(qint64 bytes, const std::function<bool()>& stopping);
    // Gives back what a take got.
    void give(qint64 bytes);

private:
    void skipGivenUp();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_free;
    quint64 m_nextTicket = 0;
    quint64 m_serving = 0;
    QSet<quint64> m_gaveUp;
};

} // namespace mirevo::thumbs

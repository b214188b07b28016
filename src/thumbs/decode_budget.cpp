#include "decode_budget.h"

#include <chrono>

namespace mirevo::thumbs {

bool DecodeBudget::take(qint64 bytes, const std::function<bool()>& stopping)
{
    std::unique_lock lock(m_mutex);
    const quint64 ticket = m_nextTicket++;
    while (ticket != m_serving || m_free < bytes) {
        if (stopping()) {
            m_gaveUp.insert(ticket);
            skipGivenUp();
            m_changed.notify_all();
            return false;
        }
        m_changed.wait_for(lock, std::chrono::milliseconds(50));
    }
    m_free -= bytes;
    ++m_serving;
    skipGivenUp();
    m_changed.notify_all();
    return true;
}

void DecodeBudget::give(qint64 bytes)
{
    {
        std::lock_guard lock(m_mutex);
        m_free += bytes;
    }
    m_changed.notify_all();
}

void DecodeBudget::skipGivenUp()
{
    while (m_gaveUp.remove(m_serving))
        ++m_serving;
}

} // namespace mirevo::thumbs

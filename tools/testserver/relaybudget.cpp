// relaybudget.cpp - both budgets fill at their rates up to one second's worth.
#include "relaybudget.h"

#include <algorithm>

bool RelayBudget::Spend(size_t bytes, double now)
{
    const double elapsed = std::max(0.0, now - m_at);
    m_bytesLeft = std::min(m_byteRate, m_bytesLeft + elapsed * m_byteRate);
    m_messagesLeft = std::min(m_messageRate, m_messagesLeft + elapsed * m_messageRate);
    m_at = now;
    if ((double)bytes > m_bytesLeft || m_messagesLeft < 1.0)
        return false;
    m_bytesLeft -= (double)bytes;
    m_messagesLeft -= 1.0;
    return true;
}

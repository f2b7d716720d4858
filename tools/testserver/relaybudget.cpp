// relaybudget.cpp - the budget fills at its rate up to one second's worth.
#include "relaybudget.h"

#include <algorithm>

bool RelayBudget::Spend(size_t bytes, double now)
{
    m_left = std::min(m_rate, m_left + std::max(0.0, now - m_at) * m_rate);
    m_at = now;
    if ((double)bytes > m_left)
        return false;
    m_left -= (double)bytes;
    return true;
}

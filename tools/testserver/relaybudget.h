// relaybudget.h - how much one sender may make the server relay: a number of
// bytes a second, with one second's worth to spend at once. What passes it is
// not relayed, so that a sender's flood never fills another client's queue.
#ifndef TOOLS_TESTSERVER_RELAYBUDGET_H
#define TOOLS_TESTSERVER_RELAYBUDGET_H

#include <cstddef>

class RelayBudget
{
public:
    RelayBudget(double bytesPerSecond, double now) : m_rate(bytesPerSecond), m_left(bytesPerSecond), m_at(now) {}

    // True, and the bytes spent, when what has built up since covers them.
    bool Spend(size_t bytes, double now);

private:
    double m_rate;
    double m_left;
    double m_at;
};

#endif

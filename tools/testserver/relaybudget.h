// relaybudget.h - how much one sender may make the server relay: a number of
// bytes and a number of messages a second, with one second's worth of each to
// spend at once. What passes either is not relayed, so that a sender's flood
// never fills another client's queue, nor its game's store of received
// messages (a game keeps a few thousand, however small).
#ifndef TOOLS_TESTSERVER_RELAYBUDGET_H
#define TOOLS_TESTSERVER_RELAYBUDGET_H

#include <cstddef>

class RelayBudget
{
public:
    RelayBudget(double bytesPerSecond, double messagesPerSecond, double now)
        : m_byteRate(bytesPerSecond), m_messageRate(messagesPerSecond), m_bytesLeft(bytesPerSecond),
          m_messagesLeft(messagesPerSecond), m_at(now)
    {
    }

    // True, and one message of that many bytes spent, when what has built up
    // since covers it.
    bool Spend(size_t bytes, double now);

private:
    double m_byteRate;
    double m_messageRate;
    double m_bytesLeft;
    double m_messagesLeft;
    double m_at;
};

#endif

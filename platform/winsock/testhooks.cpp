// testhooks.cpp - the test switches of the Windows Sockets stand-in: refused
// connects, failing and held sends, dropped connections, the open-socket count.
#include <sys/socket.h>

#include "internal.h"

namespace {

int refuseConnects = 0; // < 0: every one
int failSends = 0;
bool holdSends = false;

bool Take(int &times)
{
    if (times == 0)
        return false;
    if (times > 0)
        --times;
    return true;
}

} // namespace

void WinsockTestReset(void)
{
    std::lock_guard<std::mutex> guard(winsock::lock);
    refuseConnects = 0;
    failSends = 0;
    holdSends = false;
    winsock::WakePoller();
}

void WinsockTestRefuseConnect(int times)
{
    std::lock_guard<std::mutex> guard(winsock::lock);
    refuseConnects = times;
}

void WinsockTestFailSend(int times)
{
    std::lock_guard<std::mutex> guard(winsock::lock);
    failSends = times;
}

void WinsockTestHoldSends(BOOL hold)
{
    std::lock_guard<std::mutex> guard(winsock::lock);
    holdSends = hold != FALSE;
    winsock::WakePoller();
}

void WinsockTestDropConnections(void)
{
    std::lock_guard<std::mutex> guard(winsock::lock);
    for (auto &socket : winsock::AllSockets())
        if (socket->connected)
            ::shutdown(socket->fd, SHUT_RDWR);
    winsock::WakePoller();
}

int WinsockTestOpenSockets(void)
{
    std::lock_guard<std::mutex> guard(winsock::lock);
    return (int)winsock::AllSockets().size();
}

namespace winsock {

bool ShouldRefuseConnect() { return Take(refuseConnects); }
bool ShouldFailSend() { return Take(failSends); }
bool SendsHeld() { return holdSends; }

} // namespace winsock

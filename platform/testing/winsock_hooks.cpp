// winsock_hooks.cpp - the tests' switches of the Windows Sockets stand-in:
// refused connects, failing and held sends (through the stand-in's hook),
// dropped connections, the open-socket count.
#include <sys/socket.h>

#include "platform/testing_winsock.h"
#include "winsock/internal.h"

namespace {

// All three switches are off at 0 or false; a negative count means every call.
int refuseConnects = 0; // < 0: every one
int failSends = 0;
bool holdSends = false;

// A shared countdown: 0 answers no, a positive count answers yes and goes down, and a negative one
// always answers yes. WinsockTestRefuseConnect(1) refuses exactly one connect.
bool Take(int &times)
{
    if (times == 0)
        return false;
    if (times > 0)
        --times;
    return true;
}

bool RefuseConnect() { return Take(refuseConnects); }
bool FailSend() { return Take(failSends); }
bool SendsHeld() { return holdSends; }

const winsock::TestHooks hooks = {RefuseConnect, FailSend, SendsHeld};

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
    // Setting any switch installs the hooks; WinsockTestReset only clears them.
    winsock::testHooks = &hooks;
    refuseConnects = times;
}

void WinsockTestFailSend(int times)
{
    std::lock_guard<std::mutex> guard(winsock::lock);
    winsock::testHooks = &hooks;
    failSends = times;
}

void WinsockTestHoldSends(BOOL hold)
{
    std::lock_guard<std::mutex> guard(winsock::lock);
    winsock::testHooks = &hooks;
    holdSends = hold != FALSE;
    winsock::WakePoller();
}

void WinsockTestDropConnections(void)
{
    std::lock_guard<std::mutex> guard(winsock::lock);
    // shutdown with SHUT_RDWR ends both directions on the host socket, and the peer reads
    // end-of-stream. The descriptor stays open, so WinsockTestOpenSockets still counts it.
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

// testing_winsock.h - test hooks of the Windows Sockets stand-in (see
// testing.h): refuse connects, fail sends, hold sends pending, drop live
// connections, and count the sockets still open.
#ifndef PLATFORM_TESTING_WINSOCK_H
#define PLATFORM_TESTING_WINSOCK_H

#include "platform/winsock.h"

// Undoes every hook below.
void WinsockTestReset(void);

// The next `times` connects (every one when times < 0) are refused with
// WSAECONNREFUSED before any host call.
void WinsockTestRefuseConnect(int times);
// The next `times` sends (every one when times < 0) fail with WSAECONNRESET
// and send nothing.
void WinsockTestFailSend(int times);
// While on, sends wait in their socket (WSA_IO_PENDING) instead of going out;
// turning it off lets them go and complete.
void WinsockTestHoldSends(BOOL hold);
// Every connected socket loses its connection as if the network broke: both
// ends see it closed.
void WinsockTestDropConnections(void);

// Sockets made by WSASocketA and not yet closed.
int WinsockTestOpenSockets(void);

#endif

// winsock.h - the Windows Sockets 2 calls of the game's network client: start-up,
// one overlapped TCP socket, its connect and close events, overlapped sends and
// receives, and the address helpers. Names, types, constants and error codes are
// the platform's; behaviour is our own over POSIX sockets (platform/winsock/).
//
// A SOCKET is a handle to a socket object, never a host descriptor, and handle
// values are never reused: a thread still holding a closed handle gets
// WSAENOTSOCK, never another connection. Events are the Win32 stand-in's
// manual-reset events, so WaitForSingleObject waits on them.
//
// Behaviour the client relies on:
// - connect blocks at most a few seconds, then fails with WSAETIMEDOUT.
// - WSAEventSelect with FD_CONNECT on a connected socket raises exactly one
//   FD_CONNECT; FD_CLOSE is raised once the peer closes or resets.
// - Each WSASend goes out whole and in call order, never interleaved with
//   another thread's send, and never blocks: what the host cannot take at once
//   waits in the socket and the send completes later.
// - closesocket completes every pending operation of the socket with
//   WSA_OPERATION_ABORTED and signals its event; shutdown completes a pending
//   receive with 0 bytes.
//
// inet_addr, htons, sockaddr_in and the address-family constants are the host's:
// they match the platform's in value and layout.
#ifndef PLATFORM_WINSOCK_H
#define PLATFORM_WINSOCK_H

#include <arpa/inet.h>
#include <netinet/in.h>

#include "platform/win32.h"

typedef UINT_PTR SOCKET;
#define INVALID_SOCKET ((SOCKET)(~0))
#define SOCKET_ERROR (-1)

// ---------------------------------------------------------------------------
// Errors (WSAGetLastError)
// ---------------------------------------------------------------------------

#define WSA_IO_INCOMPLETE 996L
#define WSA_IO_PENDING 997L
#define WSA_OPERATION_ABORTED 995L
#define WSAEFAULT 10014L
#define WSAEINVAL 10022L
#define WSAENOTSOCK 10038L
#define WSAEAFNOSUPPORT 10047L
#define WSAECONNRESET 10054L
#define WSAEISCONN 10056L
#define WSAENOTCONN 10057L
#define WSAESHUTDOWN 10058L
#define WSAETIMEDOUT 10060L
#define WSAECONNREFUSED 10061L
#define WSAVERNOTSUPPORTED 10092L
#define WSANOTINITIALISED 10093L

int WINAPI WSAGetLastError(void);

// ---------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

typedef struct WSAData {
    WORD wVersion;
    WORD wHighVersion;
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char *lpVendorInfo;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
} WSADATA, *LPWSADATA;

// Version 2.2 is the only one; a request below it fails with WSAVERNOTSUPPORTED.
int WINAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
int WINAPI WSACleanup(void);

// ---------------------------------------------------------------------------
// Events: manual-reset, created unsignalled
// ---------------------------------------------------------------------------

typedef HANDLE WSAEVENT;
#define WSA_INVALID_EVENT ((WSAEVENT)NULL)

WSAEVENT WINAPI WSACreateEvent(void);
BOOL WINAPI WSACloseEvent(WSAEVENT hEvent);
BOOL WINAPI WSASetEvent(WSAEVENT hEvent);

// ---------------------------------------------------------------------------
// Sockets (AF_INET, SOCK_STREAM, IPPROTO_TCP only)
// ---------------------------------------------------------------------------

#define WSA_FLAG_OVERLAPPED 0x01

typedef struct _WSAPROTOCOL_INFOA WSAPROTOCOL_INFOA, *LPWSAPROTOCOL_INFOA;
typedef unsigned int GROUP;

SOCKET WINAPI WSASocketA(int af, int type, int protocol, LPWSAPROTOCOL_INFOA lpProtocolInfo, GROUP g,
                         DWORD dwFlags);

// Blocking; gives up with WSAETIMEDOUT after a few seconds.
int WINAPI connect(SOCKET s, const struct sockaddr *name, int namelen);

#define SD_RECEIVE 0x00
#define SD_SEND 0x01
#define SD_BOTH 0x02

int WINAPI shutdown(SOCKET s, int how);
int WINAPI closesocket(SOCKET s);

// ---------------------------------------------------------------------------
// Network events
// ---------------------------------------------------------------------------

#define FD_CONNECT_BIT 4
#define FD_CONNECT (1 << FD_CONNECT_BIT)
#define FD_CLOSE_BIT 5
#define FD_CLOSE (1 << FD_CLOSE_BIT)
#define FD_MAX_EVENTS 10

typedef struct _WSANETWORKEVENTS {
    LONG lNetworkEvents;
    int iErrorCode[FD_MAX_EVENTS];
} WSANETWORKEVENTS, *LPWSANETWORKEVENTS;

int WINAPI WSAEventSelect(SOCKET s, WSAEVENT hEventObject, LONG lNetworkEvents);
// Hands out the events raised since the last call and resets hEventObject.
int WINAPI WSAEnumNetworkEvents(SOCKET s, WSAEVENT hEventObject, LPWSANETWORKEVENTS lpNetworkEvents);

// ---------------------------------------------------------------------------
// Overlapped transfers: one buffer, an event, no completion routine
// ---------------------------------------------------------------------------

typedef OVERLAPPED WSAOVERLAPPED, *LPWSAOVERLAPPED;
typedef void(CALLBACK *LPWSAOVERLAPPED_COMPLETION_ROUTINE)(DWORD dwError, DWORD cbTransferred,
                                                           LPWSAOVERLAPPED lpOverlapped, DWORD dwFlags);

typedef struct _WSABUF {
    ULONG len;
    CHAR *buf;
} WSABUF, *LPWSABUF;

// 0 when done at once (the event is set too); else SOCKET_ERROR, with
// WSA_IO_PENDING when the operation goes on and completes later.
int WINAPI WSASend(SOCKET s, LPWSABUF lpBuffers, DWORD dwBufferCount, LPDWORD lpNumberOfBytesSent, DWORD dwFlags,
                   LPWSAOVERLAPPED lpOverlapped, LPWSAOVERLAPPED_COMPLETION_ROUTINE lpCompletionRoutine);
int WINAPI WSARecv(SOCKET s, LPWSABUF lpBuffers, DWORD dwBufferCount, LPDWORD lpNumberOfBytesRecvd,
                   LPDWORD lpFlags, LPWSAOVERLAPPED lpOverlapped,
                   LPWSAOVERLAPPED_COMPLETION_ROUTINE lpCompletionRoutine);
// Without waiting: FALSE with WSA_IO_INCOMPLETE while the operation goes on.
BOOL WINAPI WSAGetOverlappedResult(SOCKET s, LPWSAOVERLAPPED lpOverlapped, LPDWORD lpcbTransfer, BOOL fWait,
                                   LPDWORD lpdwFlags);

#endif

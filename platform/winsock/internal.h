// internal.h - shared state of the Windows Sockets stand-in: the socket
// objects behind SOCKET handles, the one lock that guards them, the poller
// thread that completes pending operations and raises network events, and
// the test hook.
#ifndef PLATFORM_WINSOCK_INTERNAL_H
#define PLATFORM_WINSOCK_INTERNAL_H

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/winsock.h"
#include "platform/winsock.h"

namespace winsock {

// OVERLAPPED.Internal of an operation still going on (the platform's value).
constexpr ULONG_PTR kStatusPending = 0x103;

// Bytes of one send not yet taken by the host, and the send to complete
// once they are.
struct Outgoing {
    std::vector<char> bytes;
    size_t sent = 0;
    LPWSAOVERLAPPED overlapped = nullptr;
    DWORD total = 0;
};

struct Socket {
    int fd = -1; // closed when the last holder lets the object go
    bool connected = false;
    bool closed = false;
    bool readShut = false;
    bool writeShut = false;
    // Event selection and the events raised but not yet handed out.
    WSAEVENT selectEvent = WSA_INVALID_EVENT;
    LONG selectMask = 0;
    LONG raised = 0;
    bool closeRaised = false;
    // The one pending receive.
    LPWSAOVERLAPPED recvOverlapped = nullptr;
    char *recvBuffer = nullptr;
    ULONG recvLength = 0;
    std::deque<Outgoing> outgoing;

    ~Socket();
};

// Guards every socket object, the handle table and the test hook's switches.
extern std::mutex lock;

// The live socket of a handle, or NULL with WSAENOTSOCK (call under lock).
std::shared_ptr<Socket> Find(SOCKET handle);
// Every open socket (call under lock).
std::vector<std::shared_ptr<Socket>> AllSockets();
// Removes the handle from the table (call under lock).
void Forget(SOCKET handle);

// The last error of the calling thread.
void SetError(DWORD error);
DWORD ErrorFromErrno(int error);

// Ends an operation: its result in the OVERLAPPED block, then its event set.
void Complete(LPWSAOVERLAPPED overlapped, DWORD error, DWORD bytes);
// Hands the host what it takes of the socket's waiting sends, completing
// each send that has gone out whole (call under lock).
void Flush(Socket &socket);
// Completes every pending operation with WSA_OPERATION_ABORTED (call under lock).
void AbortPending(Socket &socket);
// The poller looks at the sockets again (after a change it must see).
void WakePoller();

// The one hook through which the testing library (platform/testing) refuses
// connects, fails sends and holds them back; null in the product. Its
// functions are called under lock.
struct TestHooks {
    bool (*refuseConnect)();
    bool (*failSend)();
    bool (*sendsHeld)();
};
extern const TestHooks *testHooks;

inline bool ShouldRefuseConnect() { return testHooks && testHooks->refuseConnect(); }
inline bool ShouldFailSend() { return testHooks && testHooks->failSend(); }
inline bool SendsHeld() { return testHooks && testHooks->sendsHeld(); }

} // namespace winsock

#endif

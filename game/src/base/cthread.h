// cthread.h - the network client's worker threads: a thread object runs its
// Run on an operating-system thread while its running flag is set; the thread
// manager starts them and keeps the list of those not yet joined. Stopping is
// the owner's job: clear the flag, wake whatever the thread waits on, then
// join. A thread is joined once: the first Join (the owner's, or the
// manager's WaitAll) waits and lets the handle go; any later Join returns.
#ifndef GAME_SRC_CTHREAD_H
#define GAME_SRC_CTHREAD_H

#include <atomic>
#include <vector>

#include "platform/win32.h"

class CThread
{
public:
    CThread();
    // Leaves the manager's list. The thread must have ended (Join).
    virtual ~CThread();
    virtual void Run() = 0;

    // Marks the thread running before it can test its flag, then starts it;
    // nothing when it already runs.
    void Start();
    // Clears the running flag; the thread ends at its next test of it.
    void RequestStop() { m_iRunning = 0; }
    // Waits, without giving up, until the thread has ended, then lets its
    // handle go; nothing once it has been joined.
    void Join();
    bool IsRunning() const { return m_iRunning != 0; }
    const std::atomic<int> &GetRunningFlag() const { return m_iRunning; }

    static DWORD WINAPI ThreadEntry(LPVOID parameter);
    void SetHandle(HANDLE thread) { m_hThread = thread; }

private:
    std::atomic<int> m_iRunning;
    HANDLE m_hThread;
};

// Lazily created; lists the threads it started and has not seen joined,
// owning none of them: each thread object belongs to whoever made it (the
// client socket deletes its two), so the manager never deletes one.
class CThreadManager
{
public:
    static CThreadManager *GetInstance();
    // Deletes the instance, which empties its list without deleting the
    // thread objects; the next GetInstance makes a new, empty one.
    static void DestroyAll();

    // Starts entry(parameter) at once; its handle, or NULL on failure.
    HANDLE CreateThread(LPTHREAD_START_ROUTINE entry, CThread *parameter, LPDWORD threadId);
    // A thread object that is going away leaves the list.
    void Forget(CThread *thread);
    size_t GetCount() const { return m_kThreads.size(); }
    // Joins every listed thread in start order, without time-out, and drops
    // each from the list; their running flags must have been cleared first.
    void WaitAll();

private:
    CThreadManager() = default;
    virtual ~CThreadManager() = default;

    static CThreadManager *ms_pInstance;
    std::vector<CThread *> m_kThreads;
};

#endif

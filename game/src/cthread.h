// cthread.h - the network client's worker threads: a thread object runs its
// Run on an operating-system thread while its running flag is set; the thread
// manager starts them and keeps the list of those alive. Stopping is the
// owner's job: clear the flag, wake whatever the thread waits on, then join.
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
    // Waits, without giving up, until the thread has ended.
    void Join();
    bool IsRunning() const { return m_iRunning != 0; }
    const std::atomic<int> &GetRunningFlag() const { return m_iRunning; }

    static DWORD WINAPI ThreadEntry(LPVOID parameter);
    void SetHandle(HANDLE thread) { m_hThread = thread; }

private:
    std::atomic<int> m_iRunning;
    HANDLE m_hThread;
};

// Lazily created; lists the threads it started, owning none of them.
class CThreadManager
{
public:
    static CThreadManager *GetInstance();

    // Starts entry(parameter) at once; its handle, or NULL on failure.
    HANDLE CreateThread(LPTHREAD_START_ROUTINE entry, CThread *parameter, LPDWORD threadId);
    // A thread object that is going away leaves the list.
    void Forget(CThread *thread);
    size_t GetCount() const { return m_kThreads.size(); }

private:
    CThreadManager() = default;

    std::vector<CThread *> m_kThreads;
};

#endif

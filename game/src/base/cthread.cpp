// cthread.cpp - starting, joining and listing the worker threads. Only the
// game thread starts and stops threads, so the manager's list needs no lock.
#include "base/cthread.h"

#include <algorithm>

CThread::CThread() : m_iRunning(0), m_hThread(NULL) {}

CThread::~CThread()
{
    CThreadManager::GetInstance()->Forget(this);
    if (m_hThread != NULL)
    {
        CloseHandle(m_hThread);
    }
}

void CThread::Start()
{
    if (m_iRunning == 1)
    {
        return;
    }
    m_iRunning = 1;
    if (CThreadManager::GetInstance()->CreateThread(ThreadEntry, this, NULL) == NULL)
    {
        m_iRunning = 0;
    }
}

void CThread::Join()
{
    if (m_hThread != NULL)
    {
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
        m_hThread = NULL;
    }
}

DWORD WINAPI CThread::ThreadEntry(LPVOID parameter)
{
    static_cast<CThread *>(parameter)->Run();
    return 0;
}

CThreadManager *CThreadManager::ms_pInstance = NULL;

CThreadManager *CThreadManager::GetInstance()
{
    // Made on first use and kept until DestroyAll: threads may be started and
    // forgotten at any time up to the end.
    if (ms_pInstance == NULL)
    {
        ms_pInstance = new CThreadManager();
    }
    return ms_pInstance;
}

void CThreadManager::DestroyAll()
{
    delete ms_pInstance;
    ms_pInstance = NULL;
}

HANDLE CThreadManager::CreateThread(LPTHREAD_START_ROUTINE entry, CThread *parameter, LPDWORD threadId)
{
    HANDLE thread = ::CreateThread(NULL, 0, entry, parameter, 0, threadId);
    if (thread == NULL)
    {
        return NULL;
    }
    parameter->SetHandle(thread);
    m_kThreads.push_back(parameter);
    return thread;
}

void CThreadManager::Forget(CThread *thread)
{
    m_kThreads.erase(std::remove(m_kThreads.begin(), m_kThreads.end(), thread), m_kThreads.end());
}

void CThreadManager::WaitAll()
{
    // Joining does not change the list, so it is walked as it stands and
    // emptied afterwards.
    for (CThread *thread : m_kThreads)
    {
        thread->Join();
    }
    m_kThreads.clear();
}

// messages.cpp - each thread's message queue: posting, PostQuitMessage,
// PeekMessageA / GetMessageA with their filters, dispatching to window
// procedures, and the default window procedure. WM_QUIT is not queued: it
// is made when the queue holds nothing else, as on the platform; on the main
// thread's queue also, for good, once the program was asked to end.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "internal.h"
#include "platform/mmsystem.h"

namespace win32 {

struct MessageQueue {
    std::mutex lock;
    std::condition_variable posted;
    std::deque<MSG> messages;
    bool quit = false;
    int quitCode = 0;
    uint64_t posts = 0; // grows with every post, so a waiter sees posts made since it last looked
    bool mainThread = false; // the process's first thread's: a termination request quits it
};

} // namespace win32

namespace {

thread_local std::shared_ptr<win32::MessageQueue> threadQueue;

bool InRange(UINT message, UINT low, UINT high)
{
    return (low == 0 && high == 0) || (message >= low && message <= high);
}

bool ForWindow(const MSG &msg, HWND filter)
{
    if (filter == NULL)
        return true;
    if (filter == (HWND)-1)
        return msg.hwnd == NULL;
    return msg.hwnd == filter;
}

// `seen`, when given, receives the post count the search looked at.
bool TakeMessage(win32::MessageQueue &queue, LPMSG out, HWND hwnd, UINT low, UINT high, bool remove,
                 uint64_t *seen = nullptr)
{
    std::lock_guard<std::mutex> lock(queue.lock);
    if (seen)
        *seen = queue.posts;
    for (auto it = queue.messages.begin(); it != queue.messages.end(); ++it) {
        if (!ForWindow(*it, hwnd) || !InRange(it->message, low, high))
            continue;
        *out = *it;
        if (remove)
            queue.messages.erase(it);
        return true;
    }
    bool terminating = queue.mainThread && win32::TerminationRequested();
    if ((queue.quit || terminating) && InRange(WM_QUIT, low, high)) {
        if (terminating)
            win32::TakeTermination();
        *out = MSG{};
        out->message = WM_QUIT;
        out->wParam = queue.quit ? (WPARAM)queue.quitCode : 0;
        out->time = timeGetTime();
        GetCursorPos(&out->pt);
        if (remove)
            queue.quit = false;
        return true;
    }
    return false;
}

} // namespace

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Win32PumpEvents();
    return TakeMessage(*win32::CurrentQueue(), lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax,
                       (wRemoveMsg & PM_REMOVE) != 0);
}

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    std::shared_ptr<win32::MessageQueue> queue = win32::CurrentQueue();
    for (;;) {
        Win32PumpEvents();
        uint64_t seen;
        if (TakeMessage(*queue, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true, &seen))
            return lpMsg->message != WM_QUIT;
        // Wake for posts at once (also for one made since the search), and
        // now and then for the display's events.
        std::unique_lock<std::mutex> lock(queue->lock);
        queue->posted.wait_for(lock, std::chrono::milliseconds(10), [&] { return queue->posts != seen; });
    }
}

BOOL WINAPI TranslateMessage(const MSG *lpMsg)
{
    // Key messages are not posted (the program reads keys through its input
    // stand-in), so there is never a character message to make.
    (void)lpMsg;
    return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG *lpMsg)
{
    if (!lpMsg || !lpMsg->hwnd)
        return 0;
    win32::Window *window = win32::FindWindow(lpMsg->hwnd);
    if (!window)
        return 0;
    return win32::SendToWindow(window, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (!hWnd) {
        win32::PostToQueue(*win32::CurrentQueue(), NULL, Msg, wParam, lParam);
        return TRUE;
    }
    win32::Window *window = win32::FindWindow(hWnd);
    if (!window)
        return FALSE;
    win32::PostToQueue(*window->queue, hWnd, Msg, wParam, lParam);
    return TRUE;
}

void WINAPI PostQuitMessage(int nExitCode)
{
    std::shared_ptr<win32::MessageQueue> queue = win32::CurrentQueue();
    {
        std::lock_guard<std::mutex> lock(queue->lock);
        queue->quit = true;
        queue->quitCode = nExitCode;
        ++queue->posts;
    }
    queue->posted.notify_all();
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    (void)lParam;
    switch (Msg) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    default: return 0;
    }
}

namespace win32 {

std::shared_ptr<MessageQueue> CurrentQueue()
{
    if (!threadQueue) {
        threadQueue = std::make_shared<MessageQueue>();
        threadQueue->mainThread = gettid() == getpid();
    }
    return threadQueue;
}

void PostToQueue(MessageQueue &queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg = {};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = timeGetTime();
    GetCursorPos(&msg.pt);
    {
        std::lock_guard<std::mutex> lock(queue.lock);
        queue.messages.push_back(msg);
        ++queue.posts;
    }
    queue.posted.notify_all();
}

} // namespace win32

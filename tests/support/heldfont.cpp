// heldfont.cpp - the held sound font (see heldfont.h). A FIFO's reader waits
// in its open until a writer comes, and then in its reads until bytes come
// or the writer goes: opening the write end without blocking succeeds only
// once a load waits in the open, and keeps the load waiting.
#include "support/heldfont.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

HeldFont::HeldFont(std::string path) : m_path(std::move(path))
{
    m_made = mkfifo(m_path.c_str(), 0600) == 0;
}

HeldFont::~HeldFont()
{
    Release();
    if (m_made)
        unlink(m_path.c_str());
}

bool HeldFont::Hold(int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (m_made && m_writer < 0) {
        m_writer = open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_writer < 0) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // A reader of the test's own, so that the bytes that let the load go
    // can be written when its reader is gone (with its process) too.
    if (m_writer >= 0 && m_keeper < 0)
        m_keeper = open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    return m_writer >= 0;
}

void HeldFont::Release()
{
    if (m_writer < 0)
        return;
    // A RIFF form of type "DLS " and nothing in it: refused without the
    // complaints a file cut short draws from the reader's library.
    static const char kEmptyCollection[] = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'D', 'L', 'S', ' '};
    ssize_t written = write(m_writer, kEmptyCollection, sizeof(kEmptyCollection));
    (void)written; // a full pipe: the load has had its bytes
    close(m_writer);
    m_writer = -1;
    if (m_keeper >= 0)
        close(m_keeper);
    m_keeper = -1;
}

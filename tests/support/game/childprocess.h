// childprocess.h - a program run as a child process (the game and the test
// server in the multi-process tests): started as from a terminal in a folder
// of its own with its output going to a file, perhaps with fewer descriptors,
// stopped by a signal, waited for with a time limit.
#ifndef TESTS_SUPPORT_GAME_CHILDPROCESS_H
#define TESTS_SUPPORT_GAME_CHILDPROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

class ChildProcess
{
public:
    enum
    {
        STILL_RUNNING = -1000,
        LOST = -1001 // no longer this process's child to wait for
    };

    ChildProcess() = default;
    // A child still running is killed and reaped.
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // argv[0] is the program's path. Standard output and error go to
    // `output` (created or emptied); `environment` adds NAME=value entries.
    bool Start(const std::vector<std::string> &argv, const std::string &folder, const std::string &output,
               const std::vector<std::string> &environment = {});
    // The most descriptors the child may hold (RLIMIT_NOFILE), from the next
    // Start on; -1: the limit this process has.
    void LimitDescriptors(int limit) { m_descriptorLimit = limit; }
    void Signal(int signal) const;
    // The exit code, minus the signal number when a signal ended it,
    // STILL_RUNNING when it did not end within waitMs, or LOST.
    int Wait(int waitMs);
    bool Running() const { return m_pid > 0 && !m_reaped; }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_status = 0;
    int m_descriptorLimit = -1;
};

#endif

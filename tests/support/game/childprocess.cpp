// childprocess.cpp - fork and exec with the output redirected and the
// descriptors limited, and a wait that polls so that it can give up.
#include "childprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

ChildProcess::~ChildProcess()
{
    if (Running())
    {
        // The child is killed and then waited on for up to ten seconds, so that it is reaped
        // rather than left as a zombie.
        Signal(SIGKILL);
        Wait(10000);
    }
}

bool ChildProcess::Start(const std::vector<std::string> &argv, const std::string &folder, const std::string &output,
                         const std::vector<std::string> &environment)
{
    // A running child is refused because m_pid would be overwritten and the child lost.
    if (argv.empty() || Running())
    {
        return false;
    }
    // Everything the child needs is made before the fork: only
    // async-signal-safe calls follow it.
    std::vector<char *> args;
    for (const std::string &arg : argv)
    {
        args.push_back(const_cast<char *>(arg.c_str()));
    }
    args.push_back(nullptr);
    // The copy keeps the added entries' strings alive, so the pointers taken from them remain
    // valid through the fork and exec.
    std::vector<std::string> names = environment;
    std::vector<char *> env;
    for (char **entry = environ; *entry; ++entry)
    {
        env.push_back(*entry);
    }
    for (std::string &entry : names)
    {
        env.push_back(const_cast<char *>(entry.c_str()));
    }
    env.push_back(nullptr);
    // With O_CLOEXEC this descriptor closes on exec, but the copies made by dup2 on 1 and 2 do
    // not, so the child keeps its output.
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0)
    {
        return false;
    }
    const rlimit files = {(rlim_t)m_descriptorLimit, (rlim_t)m_descriptorLimit};
    const pid_t pid = fork();
    if (pid == 0)
    {
        // Started as from a terminal, whatever this process ignores (a
        // background job ignores Ctrl+C).
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        if (chdir(folder.c_str()) != 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 ||
            (m_descriptorLimit >= 0 && setrlimit(RLIMIT_NOFILE, &files) != 0))
        {
            // A setup failure in the child shows up in Wait as exit code 127.
            _exit(127);
        }
        // execve does not search PATH, so argv[0] must be a path to the program.
        execve(args[0], args.data(), env.data());
        _exit(127);
    }
    // The parent closes its copy whether or not the fork worked.
    close(out);
    if (pid < 0)
    {
        return false;
    }
    m_pid = pid;
    m_reaped = false;
    return true;
}

void ChildProcess::Signal(int signal) const
{
    if (Running())
    {
        kill(m_pid, signal);
    }
}

int ChildProcess::Wait(int waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (Running())
    {
        int status = 0;
        // This polls without blocking, every 5 ms, until the child ends or the deadline passes.
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid)
        {
            m_reaped = true;
            m_status = status;
            break;
        }
        if (done < 0)
        {
            // If waitpid fails, the child is marked reaped so that Running turns false.
            m_reaped = true;
            return LOST;
        }
        if (std::chrono::steady_clock::now() >= deadline)
        {
            return STILL_RUNNING;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child that was never started reaches this point with m_pid at -1 and returns LOST.
    if (m_pid <= 0)
    {
        return LOST;
    }
    // For example, SIGKILL gives -9 and exit(3) gives 3; a later Wait on a reaped child returns
    // the same value again.
    return WIFSIGNALED(m_status) ? -WTERMSIG(m_status) : WEXITSTATUS(m_status);
}

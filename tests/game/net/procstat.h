// procstat.h - what /proc tells of a process of this machine, for the tests of
// the test server program: the descriptors it holds and the processor time
// it has used.
#ifndef TESTS_GAME_NET_PROCSTAT_H
#define TESTS_GAME_NET_PROCSTAT_H

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The entries of /proc/<pid>/fd; -1 when they cannot be read.
inline int OpenDescriptors(pid_t pid)
{
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator entry("/proc/" + std::to_string(pid) + "/fd", error), end;
         !error && entry != end; entry.increment(error))
        ++count;
    return error ? -1 : count;
}

// User and system time in seconds, from /proc/<pid>/stat; -1 when it cannot
// be read.
inline double ProcessorSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's name, which is in brackets and may hold
    // spaces: the state first, user time (utime) 12th and system time 13th.
    const size_t name = stat.rfind(')');
    if (name == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(name + 1));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i)
        if (i >= 12)
            ticks += std::stod(field);
    return ticks / (double)sysconf(_SC_CLK_TCK);
}

#endif

// main.cpp - the test server as a program (its options: commandline.h). It
// serves match after match until interrupted (SIGINT or SIGTERM).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "commandline.h"
#include "testserver.h"

namespace
{
// Descriptors 0 to 2 held open, on /dev/null where they were closed: a
// socket or pipe of the server's that took one of them would receive what
// is written to standard output or error, the log among it.
bool HoldStandardDescriptors()
{
    // The lowest free descriptor is the one looked at: those below it are open.
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF && open("/dev/null", O_RDWR) != fd)
            return false;
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    if (!HoldStandardDescriptors())
        return 1;
    // A reader of the output or the log that has gone makes a write fail,
    // not the server end; the connections' sends ask for no signal anyway.
    signal(SIGPIPE, SIG_IGN);
    TestServerOptions options;
    std::string error;
    switch (ReadTestServerCommandLine(argc, argv, &options, &error))
    {
    case TESTSERVER_HELP:
        fputs(TestServerUsage().c_str(), stdout);
        return 0;
    case TESTSERVER_WRONG:
        fprintf(stderr, "testserver: %s\n%s", error.c_str(), TestServerUsage().c_str());
        return 2;
    case TESTSERVER_RUN:
        break;
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    TestServer server(options);
    std::string why;
    if (!server.Start(&why))
    {
        fprintf(stderr, "testserver: cannot listen on %s:%u: %s\n", options.address.c_str(), options.port,
                why.c_str());
        return 1;
    }
    printf("testserver: listening on %s:%u, seed %u\n", options.address.c_str(), server.Port(), options.seed);
    fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    server.Stop();
    return 0;
}

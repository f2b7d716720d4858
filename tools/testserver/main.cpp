// main.cpp - the test server as a program (its options: commandline.h). It
// serves match after match until interrupted (SIGINT or SIGTERM).
#include <csignal>
#include <cstdio>
#include <string>

#include "commandline.h"
#include "testserver.h"

int main(int argc, char **argv)
{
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

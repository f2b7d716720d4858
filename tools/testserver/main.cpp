// main.cpp - the test server as a program:
//   testserver [--address A] [--port P] [--seed S] [--match-length L]
//              [--clock-rate R] [--pace MS] [--noise 0|1] [--match-turns N]
//              [--join-ms MS] [--turn-ms MS] [--grace-ms MS] [--owed-ms MS]
//              [--queue-bytes B] [--joining N] [--relay-rate B]
// It serves match after match until interrupted (SIGINT or SIGTERM).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "testserver.h"

int main(int argc, char **argv)
{
    TestServerOptions options;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const char *name = argv[i], *value = argv[i + 1];
        if (!strcmp(name, "--address"))
            options.address = value;
        else if (!strcmp(name, "--port"))
            options.port = (uint16_t)atoi(value);
        else if (!strcmp(name, "--seed"))
            options.seed = (uint32_t)strtoul(value, nullptr, 10);
        else if (!strcmp(name, "--match-length"))
            options.matchLength = (float)atof(value);
        else if (!strcmp(name, "--clock-rate"))
            options.clockRate = (float)atof(value);
        else if (!strcmp(name, "--pace"))
            options.worldTimeIntervalMs = atoi(value);
        else if (!strcmp(name, "--match-turns"))
            options.matchTurns = atoi(value);
        else if (!strcmp(name, "--noise"))
            options.noise = atoi(value) != 0;
        else if (!strcmp(name, "--join-ms"))
            options.joinMs = atoi(value);
        else if (!strcmp(name, "--turn-ms"))
            options.turnMs = atoi(value);
        else if (!strcmp(name, "--grace-ms"))
            options.graceMs = atoi(value);
        else if (!strcmp(name, "--owed-ms"))
            options.owedMs = atoi(value);
        else if (!strcmp(name, "--queue-bytes"))
            options.queueBytes = (size_t)strtoul(value, nullptr, 10);
        else if (!strcmp(name, "--joining"))
            options.joiningConnections = atoi(value);
        else if (!strcmp(name, "--relay-rate"))
            options.relayBytesPerSecond = atof(value);
        else
        {
            fprintf(stderr, "testserver: unknown option %s\n", name);
            return 2;
        }
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    TestServer server(options);
    if (!server.Start())
    {
        fprintf(stderr, "testserver: cannot listen on %s:%u\n", options.address.c_str(), options.port);
        return 1;
    }
    printf("testserver: listening on %s:%u, seed %u\n", options.address.c_str(), server.Port(), options.seed);
    fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    server.Stop();
    return 0;
}

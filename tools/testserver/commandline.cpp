// commandline.cpp - the test server's options, one table entry each: the
// option's name, what it means, and how its value is read and checked.
#include "commandline.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
// A whole decimal number from min to max; false for anything else.
bool ReadWhole(const char *text, long long min, long long max, long long *value)
{
    char *end = nullptr;
    errno = 0;
    const long long read = strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || read < min || read > max)
        return false;
    *value = read;
    return true;
}

// A finite number not below 0.
bool ReadAmount(const char *text, double *value)
{
    char *end = nullptr;
    errno = 0;
    const double read = strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(read) || read < 0.0)
        return false;
    *value = read;
    return true;
}

template <typename T> bool SetWhole(const char *text, long long min, long long max, T *field)
{
    long long value;
    if (!ReadWhole(text, min, max, &value))
        return false;
    *field = (T)value;
    return true;
}

template <typename T> bool SetAmount(const char *text, double min, double max, T *field)
{
    double value;
    if (!ReadAmount(text, &value) || value < min || value > max || value > (double)std::numeric_limits<T>::max())
        return false;
    *field = (T)value;
    return true;
}

const long long kIntMax = std::numeric_limits<int>::max();
const long long kLongMax = std::numeric_limits<long long>::max();
const double kDoubleMax = std::numeric_limits<double>::max();
// Any two time limits add up without passing an int (the server sums a
// turn's time and its grace).
const long long kMsMax = 1000000000;
// The match clock is a float: at this rate it stays finite for longer than
// any server runs.
const double kClockRateMax = 1000000;
// The largest message a game takes (its receive buffer): a smaller queue
// could not hold what the server writes to an honest client.
const long long kQueueMin = 8192;
// Below a round trip's time no move could come within its turn.
const long long kTurnMsMin = 100;
// What a game sends a second while it walks its turn (a stand of 12 bytes
// or up to two walk steps of 4 each, 60 steps a second): relayed less, the
// others would lose its walk, and with it where its next turn begins.
const double kRelayBytesMin = 720;
const long long kRelayMessagesMin = 120;

struct Option
{
    const char *name;
    const char *value;    // the value's name in the usage
    const char *meaning;  // the usage's phrase, with the default
    const char *expected; // what a wrong value is told it should be
    bool (*set)(const char *value, TestServerOptions *options);
};

const Option kOptions[] = {
    {"--address", "A", "dotted IPv4 address to listen on (127.0.0.1)", "an address",
     [](const char *v, TestServerOptions *o) {
         if (*v == '\0')
             return false;
         o->address = v;
         return true;
     }},
    {"--port", "P", "TCP port, 0 for any free one (30000)", "a port from 0 to 65535",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, 0, 65535, &o->port); }},
    {"--seed", "S", "the first match's random start (1)", "a whole number from 0 to 4294967295",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, 0, 4294967295LL, &o->seed); }},
    {"--match-length", "L", "match clock units a match lasts, 0 for one turn (3600)", "a number not below 0",
     [](const char *v, TestServerOptions *o) { return SetAmount(v, 0, kDoubleMax, &o->matchLength); }},
    {"--clock-rate", "R", "match clock units a second, 0 for a clock that stands still (6)",
     "a number from 0 to 1000000",
     [](const char *v, TestServerOptions *o) { return SetAmount(v, 0, kClockRateMax, &o->clockRate); }},
    // A pace of 0 would send the world time at every turn of the server's loop.
    {"--pace", "MS", "milliseconds between match clock messages (1000)", "milliseconds from 1 to 1000000000",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, 1, kMsMax, &o->worldTimeIntervalMs); }},
    {"--noise", "0|1", "1: writes in a match begin with messages games drop (0)", "0 or 1",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, 0, 1, &o->noise); }},
    {"--match-turns", "N", "turns that end a match, 0 for no limit (0)", "a whole number not below 0",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, 0, kIntMax, &o->matchTurns); }},
    // Below a round trip's time every connection would be closed before its
    // greeting could come.
    {"--join-ms", "MS", "milliseconds to greet, or to end a message (5000)", "milliseconds from 100 to 1000000000",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, 100, kMsMax, &o->joinMs); }},
    {"--turn-ms", "MS", "milliseconds of a turn (10000)", "milliseconds from 100 to 1000000000",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, kTurnMsMin, kMsMax, &o->turnMs); }},
    {"--grace-ms", "MS", "milliseconds past a turn before it is ended, 0 for none (5000)",
     "milliseconds from 0 to 1000000000",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, 0, kMsMax, &o->graceMs); }},
    // Below a round trip's time no 200 could come in time, and every match
    // would be over at its start.
    {"--owed-ms", "MS", "milliseconds to send an owed 200 or 308 (20000)", "milliseconds from 100 to 1000000000",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, 100, kMsMax, &o->owedMs); }},
    {"--flight-ms", "MS", "milliseconds from a throw to its turn's end, 0 for none (40000)",
     "milliseconds from 0 to 1000000000",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, 0, kMsMax, &o->flightMs); }},
    {"--queue-bytes", "B", "unsent bytes a client may have waiting (262144)", "a whole number from 8192",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, kQueueMin, kLongMax, &o->queueBytes); }},
    // With none, no connection could ever greet.
    {"--joining", "N", "connections that may wait to greet (16)", "a whole number from 1",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, 1, kIntMax, &o->joiningConnections); }},
    {"--relay-rate", "B", "bytes a second relayed for one player (32768)", "a number from 720",
     [](const char *v, TestServerOptions *o) {
         return SetAmount(v, kRelayBytesMin, kDoubleMax, &o->relayBytesPerSecond);
     }},
    {"--joining-per-address", "N", "connections from one address that may wait to greet (4)", "a whole number from 1",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, 1, kIntMax, &o->joiningPerAddress); }},
    {"--relay-messages", "N", "messages a second relayed for one player (200)", "a whole number from 120",
     [](const char *v, TestServerOptions *o) {
         return SetWhole(v, kRelayMessagesMin, kIntMax, &o->relayMessagesPerSecond);
     }},
};

const Option *FindOption(const char *name)
{
    for (const Option &option : kOptions)
        if (!strcmp(option.name, name))
            return &option;
    return nullptr;
}
} // namespace

TestServerCommand ReadTestServerCommandLine(int argc, const char *const *argv, TestServerOptions *options,
                                            std::string *error)
{
    for (int i = 1; i < argc; ++i)
    {
        if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h"))
            return TESTSERVER_HELP;
    }
    for (int i = 1; i < argc; i += 2)
    {
        const char *name = argv[i];
        const Option *option = FindOption(name);
        if (option == nullptr)
        {
            *error = std::string("unknown option \"") + name + "\"";
            return TESTSERVER_WRONG;
        }
        if (i + 1 >= argc)
        {
            *error = std::string(name) + " needs a value: " + option->expected;
            return TESTSERVER_WRONG;
        }
        if (!option->set(argv[i + 1], options))
        {
            *error = std::string(name) + " \"" + argv[i + 1] + "\": expected " + option->expected;
            return TESTSERVER_WRONG;
        }
    }
    return TESTSERVER_RUN;
}

std::string TestServerUsage()
{
    std::string usage = "usage: testserver [--option value]...\n"
                        "Serves match after match until interrupted (SIGINT or SIGTERM). The options,\n"
                        "with their defaults:\n";
    // The meanings in one column, after the longest option.
    size_t width = strlen("--help, -h");
    for (const Option &option : kOptions)
        width = std::max(width, strlen(option.name) + 1 + strlen(option.value));
    const auto line = [&](const std::string &name, const char *meaning) {
        return "  " + name + std::string(width + 1 - name.size(), ' ') + meaning + "\n";
    };
    for (const Option &option : kOptions)
        usage += line(std::string(option.name) + " " + option.value, option.meaning);
    return usage + line("--help, -h", "this text");
}

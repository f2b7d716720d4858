// commandline.cpp - the test server's options, one table entry each: the
// option's name and how its value is read and checked.
#include "commandline.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

const char kTestServerUsage[] =
    "usage: testserver [--address A] [--port P] [--seed S] [--match-length L]\n"
    "                  [--clock-rate R] [--pace MS] [--noise 0|1] [--match-turns N]\n"
    "                  [--join-ms MS] [--turn-ms MS] [--grace-ms MS] [--owed-ms MS]\n"
    "                  [--queue-bytes B] [--joining N] [--relay-rate B]\n"
    "                  [--joining-per-address N] [--relay-messages N]\n"
    "Serves match after match on A:P (default 127.0.0.1:30000; port 0: any free\n"
    "port) until interrupted. --help prints this text.\n";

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

template <typename T> bool SetAmount(const char *text, T *field)
{
    double value;
    if (!ReadAmount(text, &value) || value > (double)std::numeric_limits<T>::max())
        return false;
    *field = (T)value;
    return true;
}

const long long kIntMax = std::numeric_limits<int>::max();
const long long kLongMax = std::numeric_limits<long long>::max();

struct Option
{
    const char *name;
    const char *expected; // what a wrong value is told it should be
    bool (*set)(const char *value, TestServerOptions *options);
};

const Option kOptions[] = {
    {"--address", "an address",
     [](const char *v, TestServerOptions *o) {
         if (*v == '\0')
             return false;
         o->address = v;
         return true;
     }},
    {"--port", "a port from 0 to 65535",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, 0, 65535, &o->port); }},
    {"--seed", "a whole number from 0 to 4294967295",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, 0, 4294967295LL, &o->seed); }},
    {"--match-length", "a number not below 0",
     [](const char *v, TestServerOptions *o) { return SetAmount(v, &o->matchLength); }},
    {"--clock-rate", "a number not below 0",
     [](const char *v, TestServerOptions *o) { return SetAmount(v, &o->clockRate); }},
    // A pace of 0 would send the world time at every turn of the server's loop.
    {"--pace", "milliseconds from 1",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, 1, kIntMax, &o->worldTimeIntervalMs); }},
    {"--match-turns", "a whole number not below 0",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, 0, kIntMax, &o->matchTurns); }},
    {"--noise", "0 or 1",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, 0, 1, &o->noise); }},
    {"--join-ms", "milliseconds",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, 0, kIntMax, &o->joinMs); }},
    {"--turn-ms", "milliseconds",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, 0, kIntMax, &o->turnMs); }},
    {"--grace-ms", "milliseconds",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, 0, kIntMax, &o->graceMs); }},
    {"--owed-ms", "milliseconds",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, 0, kIntMax, &o->owedMs); }},
    {"--queue-bytes", "a whole number not below 0",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, 0, kLongMax, &o->queueBytes); }},
    {"--joining", "a whole number from 1",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, 1, kIntMax, &o->joiningConnections); }},
    {"--relay-rate", "a number not below 0",
     [](const char *v, TestServerOptions *o) { return SetAmount(v, &o->relayBytesPerSecond); }},
    {"--joining-per-address", "a whole number from 1",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, 1, kIntMax, &o->joiningPerAddress); }},
    {"--relay-messages", "a whole number not below 0",
     [](const char *v, TestServerOptions *o) { return SetWhole(v, 0, kIntMax, &o->relayMessagesPerSecond); }},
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

// commandline.h - the test server program's command line: each option with
// its value into TestServerOptions, checked, and the usage text. A help
// request or a wrong argument never starts the server.
#ifndef TOOLS_TESTSERVER_COMMANDLINE_H
#define TOOLS_TESTSERVER_COMMANDLINE_H

#include <string>

#include "testserver.h"

enum TestServerCommand
{
    TESTSERVER_RUN,  // serve with the options read
    TESTSERVER_HELP, // --help or -h: print the usage and stop
    TESTSERVER_WRONG // an unknown option, a missing value or a value out of range
};

// Reads argv[1] on, options given as "--name value". On TESTSERVER_WRONG,
// `error` says which argument is wrong and why.
TestServerCommand ReadTestServerCommandLine(int argc, const char *const *argv, TestServerOptions *options,
                                            std::string *error);

// What the program is for and, for each option, what it means.
std::string TestServerUsage();

#endif

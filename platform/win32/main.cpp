// main.cpp - the program's entry: catches the termination signals, with the
// bound on how long a request may wait, then calls WinMain with the module
// handle and the command line (the arguments joined by blanks). The display
// is left to the end of the process, which releases it whole. Kept alone so
// that programs with their own main (the tests) do not link it.
#include <string>

#include "internal.h"

int main(int argc, char **argv)
{
    win32::BoundTermination();
    win32::CatchTermination();
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        std::string argument = argv[i];
        bool quote = argument.empty() || argument.find(' ') != std::string::npos;
        commandLine += quote ? "\"" + argument + "\"" : argument;
    }
    return WinMain(GetModuleHandleA(NULL), NULL, &commandLine[0], SW_SHOWDEFAULT);
}

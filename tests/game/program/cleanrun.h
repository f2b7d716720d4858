// cleanrun.h - what every scripted run of the program must end with: exit
// code 0, every script line fired before the step limit, and the program's
// managers, network threads and COM all shut down.
#ifndef TESTS_GAME_PROGRAM_CLEANRUN_H
#define TESTS_GAME_PROGRAM_CLEANRUN_H

#include <cstddef>

#include "program/programdriver.h"

void ExpectCleanRun(const ProgramRun &run, size_t lines);

#endif

// startup_program.cpp - one launch of the program's WinMain, timed from the
// launch to its first title frame: the left button is held from the logo's
// entry (input reaches the game once its input devices exist), so the logo
// and the opening pass at their first steps, and the program is told to quit
// at the title's first step; the pass of that step draws and shows the
// frame, and the shut-down's first act, the title's release, notes the time.
// Real clock, real window and sound as in play. Run by bench/startup.sh in
// a folder of generated data, with the launch time (CLOCK_REALTIME in
// nanoseconds) as its argument; prints the seconds from it to the frame.
#include <cstdio>
#include <cstdlib>

#include "base/cscene.h"
#include "program/programdriver.h"

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: startup_program LAUNCH_NANOSECONDS\n");
        return 2;
    }
    long long launched = atoll(argv[1]);
    ProgramOptions options;
    options.testClock = false;
    ProgramRun run = RunProgram({{SCENE_LOGO, 0, {MouseButton(0, true)}}, {SCENE_TITLE, 1, {Quit()}}}, options);
    if (run.exitCode != 0 || run.scenes.empty() || run.scenes.back() != SCENE_TITLE)
    {
        fprintf(stderr, "startup_program: the title was not reached\n");
        return 1;
    }
    printf("%.4f\n", (double)(run.lastReleaseAt - launched) / 1e9);
    return 0;
}

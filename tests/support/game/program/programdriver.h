// programdriver.h - runs the program's WinMain in this process, scene by
// scene: a script says what to do at which update step of which scene (or
// once a condition holds there), and input goes in through the platform's
// test hooks. On the test clock (the usual way) only the frames the script
// asks for are drawn and read back, so that long stretches of play (a
// ten-minute match clock) run as fast as their update steps; on the real
// clock the program paces and draws itself, as in play.
//
// Every scene is wrapped on its way out of the scene table: the wrapper
// forwards each operation to the real scene and, after the real update,
// counts the step, fires the script and sets the test clock for the next
// pass. Whatever the script does at a step shows at the next one: injected
// input is read by the next step's poll, and a captured frame is the next
// one drawn (on the test clock, at the end of the next step).
#ifndef TESTS_SUPPORT_GAME_PROGRAM_PROGRAMDRIVER_H
#define TESTS_SUPPORT_GAME_PROGRAM_PROGRAMDRIVER_H

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32.h"
#include "support/framecompare.h"

struct ProgramAction
{
    enum Kind
    {
        MOUSE_MOVE,   // the cursor to client pixel (a, b)
        MOUSE_BUTTON, // button a (0 left, 1 right) down when b
        KEY,          // DirectInput scan code a down when b
        CAPTURE,      // keep the next frame drawn as `name` (on the test clock the next pass draws)
        CLOSE_WINDOW, // the user closes the game window
        QUIT          // the program is told to quit (PostQuitMessage)
    };
    Kind kind;
    int a = 0;
    int b = 0;
    std::string name;
};

ProgramAction MouseTo(int x, int y);
ProgramAction MouseButton(int button, bool down);
ProgramAction Key(int scanCode, bool down);
ProgramAction Capture(const std::string &name);
ProgramAction CloseGameWindow();
ProgramAction Quit();

// One line of a script. Lines fire in order, each once: a line is looked at
// only after the one before it has fired, and fires at the first update
// step of its scene that is at least `step` and at which `condition` (if
// any) holds. Step 0 also fires when the scene is entered, right after its
// Init (before its first step).
struct ProgramStep
{
    ProgramStep(int scene, int step, std::vector<ProgramAction> actions, std::function<bool()> condition = nullptr)
        : scene(scene), step(step), actions(std::move(actions)), condition(std::move(condition))
    {
    }

    int scene;
    int step;
    std::vector<ProgramAction> actions;
    std::function<bool()> condition;
};

struct CapturedFrame
{
    std::string name;
    int scene = 0; // the scene and step the frame was drawn at
    int step = 0;
    Frame frame;   // the whole 800 x 600 frame
};

struct ProgramRun
{
    int exitCode = -1;
    std::vector<int> scenes;   // the scenes entered, in order
    size_t linesFired = 0;     // script lines that fired
    long updateSteps = 0;      // update steps of every scene
    long drawnFrames = 0;      // frames presented
    bool stepLimitReached = false;
    HWND window = NULL;        // the game window, left for the caller
    // Real time (CLOCK_REALTIME, nanoseconds) at which the last scene's
    // release began: at the shut-down, right after the program's last pass.
    long long lastReleaseAt = 0;
    std::vector<CapturedFrame> frames;

    const CapturedFrame *Find(const std::string &name) const;
};

// The test clock starts at this count of nanoseconds.
const LONGLONG kProgramClockStart = 5000000000LL;

struct ProgramOptions
{
    // Past this many update steps the program is told to quit (the run then
    // reports it).
    long stepLimit = 60000;
    // False: the real clock, and the program draws as in play (captures
    // then keep whatever the next pass shows, if it draws).
    bool testClock = true;
    // Set: the play settings carry this seed for the room's random numbers
    // from the first screen on, in place of the time.
    std::optional<unsigned> roomSeed;
    // Set: the room waits so many milliseconds of the clock for the server's
    // welcome in network play (the test clock runs far faster than a server
    // answers).
    std::optional<int> welcomeWaitMs;
};

// Runs WinMain once with the script, in the current working folder (the
// game reads its data relative to it), with the game's own random numbers
// started as in a new process. The scene table is restored afterwards; the
// platform's other hooks are the caller's (the test clock stays on).
ProgramRun RunProgram(const std::vector<ProgramStep> &script, const ProgramOptions &options);

#endif

// programdriver.cpp - the scripted run of WinMain: the scene wrappers, the
// script's firing, the frames it captures and the test clock that makes a
// pass draw only when a capture asks for it.
#include "program/programdriver.h"

#include <cmath>
#include <ctime>

#include "app/cframelimiter.h"
#include "app/csystem.h"
#include "app/screens.h"
#include "base/cgameinfo.h"
#include "base/cscene.h"
#include "common/gamerand.h"
#include "platform/testing.h"

namespace
{
const int kSceneIds = SCENE_LOGO + 1;
const int kWidth = 800;
const int kHeight = 600;
// The clock moves one update step at each pass unless the driver says
// otherwise; it says so at every step, so this only starts the run.
const LONGLONG kStepNanoseconds = 16666667;
const double kStepSeconds = 1.0 / 60.0;
// After each update step the limiter's accumulator is brought to this
// distance above zero (no drawing: a step is pending) or below it (the pass
// draws). It is far above the accumulator's rounding (a few nanoseconds),
// so every pass runs exactly one update step and draws only when asked.
const double kMarginSeconds = 1e-6;

class Driver
{
public:
    Driver(const std::vector<ProgramStep> &script, const ProgramOptions &options) : script(script), options(options)
    {
    }

    // Before a scene's Init: the play settings take the run's room seed and
    // welcome wait.
    void Entering()
    {
        CGameInfo *info = CSingleton<CGameInfo>::GetInstance();
        if (info && options.roomSeed)
        {
            info->SetRoomSeed(*options.roomSeed);
        }
        if (info && options.welcomeWaitMs)
        {
            info->SetWelcomeWaitMs(*options.welcomeWaitMs);
        }
    }
    // Lines of step 0 fire when their scene is entered, after its Init.
    void Entered(int scene)
    {
        run.scenes.push_back(scene);
        FireLines(scene, 0);
    }
    void Releasing()
    {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        run.lastReleaseAt = (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
    }
    void AfterStep(int scene, int step);
    // Keeps the frame drawn at the end of the last pass, if one was asked.
    void ReadDrawnFrame();

    SceneCreator realCreators[kSceneIds] = {};
    ProgramRun run;

private:
    void FireLines(int scene, int step);
    void Perform(const ProgramAction &action);
    void SetNextPass(CFrameLimiter *limiter);

    const std::vector<ProgramStep> &script;
    ProgramOptions options;
    std::vector<std::string> asked;     // captures for the next drawn pass
    std::vector<CapturedFrame> drawing; // captures of the pass being drawn
};

Driver *driver = nullptr; // the run in progress

// The scene the application sees: forwards every operation to the real
// scene and reports its entry, each update step and its release to the
// driver.
class DrivenScene : public CScene
{
public:
    DrivenScene(int id, CScene *scene) : id(id), scene(scene) {}
    ~DrivenScene() override { delete scene; }

    bool Init() override
    {
        driver->Entering();
        bool result = scene->Init();
        scene->SetId(id);
        driver->Entered(id);
        return result;
    }
    void Release() override
    {
        driver->Releasing();
        scene->Release();
    }
    void Update() override
    {
        scene->Update();
        driver->AfterStep(id, ++step);
    }
    void Render() override { scene->Render(); }
    void OnKey(int state, int key) override { scene->OnKey(state, key); }
    void OnMouse(int dx, int dy, int dz, DWORD buttons) override { scene->OnMouse(dx, dy, dz, buttons); }

private:
    int id;
    CScene *scene;
    int step = 0;
};

// An id without a screen creates nothing, as in the program.
template <int Id> CScene *CreateDriven()
{
    SceneCreator real = driver->realCreators[Id];
    CScene *scene = real ? real() : nullptr;
    return scene ? new DrivenScene(Id, scene) : nullptr;
}

const SceneCreator kDrivenCreators[kSceneIds] = {nullptr,
                                                 CreateDriven<1>,
                                                 CreateDriven<2>,
                                                 CreateDriven<3>,
                                                 CreateDriven<4>,
                                                 CreateDriven<5>,
                                                 CreateDriven<6>,
                                                 CreateDriven<7>,
                                                 CreateDriven<8>};

ProgramAction Make(ProgramAction::Kind kind, int a, int b)
{
    ProgramAction action;
    action.kind = kind;
    action.a = a;
    action.b = b;
    return action;
}
} // namespace

ProgramAction MouseTo(int x, int y)
{
    return Make(ProgramAction::MOUSE_MOVE, x, y);
}

ProgramAction MouseButton(int button, bool down)
{
    return Make(ProgramAction::MOUSE_BUTTON, button, down);
}

ProgramAction Key(int scanCode, bool down)
{
    return Make(ProgramAction::KEY, scanCode, down);
}

ProgramAction Capture(const std::string &name)
{
    ProgramAction action = Make(ProgramAction::CAPTURE, 0, 0);
    action.name = name;
    return action;
}

ProgramAction CloseGameWindow()
{
    return Make(ProgramAction::CLOSE_WINDOW, 0, 0);
}

ProgramAction Quit()
{
    return Make(ProgramAction::QUIT, 0, 0);
}

const CapturedFrame *ProgramRun::Find(const std::string &name) const
{
    for (const CapturedFrame &frame : frames)
    {
        if (frame.name == name)
        {
            return &frame;
        }
    }
    return nullptr;
}

ProgramRun RunProgram(const std::vector<ProgramStep> &script, const ProgramOptions &options)
{
    Driver runDriver(script, options);
    driver = &runDriver;
    RegisterScreens();
    for (int id = SCENE_TITLE; id < kSceneIds; ++id)
    {
        runDriver.realCreators[id] = RegisterSceneCreator(id, kDrivenCreators[id]);
    }
    // The game's own generator is process state that the program never
    // seeds: each run starts it where a new process would, or the title's
    // falling leaves, an effect's drift and the like would depend on the runs
    // made before in this process.
    GameSrand(kGameRandFirstSeed);
    if (options.testClock)
    {
        Win32TestSetClock(kProgramClockStart);
        Win32TestSetClockStep(kStepNanoseconds);
    }
    runDriver.run.exitCode = WinMain(GetModuleHandleA(NULL), NULL, (LPSTR) "", SW_SHOWDEFAULT);
    runDriver.ReadDrawnFrame();
    for (int id = SCENE_TITLE; id < kSceneIds; ++id)
    {
        RegisterSceneCreator(id, runDriver.realCreators[id]);
    }
    driver = nullptr;
    return runDriver.run;
}

void Driver::AfterStep(int scene, int step)
{
    CSystem *system = CSingleton<CSystem>::GetInstance();
    run.window = system->GetWindow();
    ++run.updateSteps;
    // The frame this pass draws (it draws after this step) is the one the
    // captures asked so far wait for.
    ReadDrawnFrame();
    if (system->GetFrameLimiter()->GetAccumulator() < 0.0f)
    {
        ++run.drawnFrames;
        for (const std::string &name : asked)
        {
            CapturedFrame frame;
            frame.name = name;
            frame.scene = scene;
            frame.step = step;
            drawing.push_back(frame);
        }
        asked.clear();
    }
    FireLines(scene, step);
    if (run.updateSteps >= options.stepLimit && !run.stepLimitReached)
    {
        run.stepLimitReached = true;
        PostQuitMessage(0);
    }
    if (options.testClock)
    {
        SetNextPass(system->GetFrameLimiter());
    }
}

void Driver::FireLines(int scene, int step)
{
    while (run.linesFired < script.size())
    {
        const ProgramStep &line = script[run.linesFired];
        if (line.scene != scene || step < line.step || (line.condition && !line.condition()))
        {
            return;
        }
        for (const ProgramAction &action : line.actions)
        {
            Perform(action);
        }
        ++run.linesFired;
    }
}

void Driver::ReadDrawnFrame()
{
    if (drawing.empty())
    {
        return;
    }
    std::vector<DWORD> pixels(size_t(kWidth) * kHeight);
    UINT width = 0, height = 0;
    if (D3D9TestGetLastFrame(run.window, &width, &height, pixels.data(), (UINT)pixels.size()) &&
        width == (UINT)kWidth && height == (UINT)kHeight)
    {
        for (CapturedFrame &frame : drawing)
        {
            frame.frame.width = width;
            frame.frame.height = height;
            frame.frame.pixels.assign(pixels.begin(), pixels.end());
            run.frames.push_back(frame);
        }
    }
    drawing.clear();
}

void Driver::Perform(const ProgramAction &action)
{
    HWND window = CSingleton<CSystem>::GetInstance()->GetWindow();
    switch (action.kind)
    {
    case ProgramAction::MOUSE_MOVE:
        Win32TestInjectMouseMove(window, action.a, action.b);
        break;
    case ProgramAction::MOUSE_BUTTON:
        Win32TestInjectMouseButton(action.a, action.b ? TRUE : FALSE);
        break;
    case ProgramAction::KEY:
        Win32TestInjectKey((BYTE)action.a, action.b ? TRUE : FALSE);
        break;
    case ProgramAction::CAPTURE:
        asked.push_back(action.name);
        break;
    case ProgramAction::CLOSE_WINDOW:
        Win32TestCloseWindow(window);
        break;
    case ProgramAction::QUIT:
        PostQuitMessage(0);
        break;
    }
}

// The next pass's length: the accumulator after its update step lands just
// below zero (it draws: a capture waits) or just above (it does not). The
// clock has already moved one step at this pass's read, so only the
// difference is added.
void Driver::SetNextPass(CFrameLimiter *limiter)
{
    double target = asked.empty() ? kMarginSeconds : -kMarginSeconds;
    double seconds = kStepSeconds - (double)limiter->GetAccumulator() + target;
    LONGLONG nanoseconds = (LONGLONG)std::llround(seconds * 1e9);
    Win32TestAdvanceClock(nanoseconds - kStepNanoseconds);
}

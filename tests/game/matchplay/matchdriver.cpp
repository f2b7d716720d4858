// matchdriver.cpp - the application's start and end around one match, the
// passes on the test clock and what the tests read back.
#include "matchdriver.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/cgameinfo.h"
#include "base/cscene.h"
#include "common/gamerand.h"
#include "effectcount.h"
#include "effects/ceffect.h"
#include "gamefixture.h"
#include "platform/testing.h"
#include "tool/fsyst/gtfsmgr.h"

namespace
{
const LONGLONG kStart = 10000000000LL;
const float kStep = 1.0f / 60.0f; // the frame limiter's step
// Where a pass leaves the limiter's accumulator: just above 0 (a step is
// still due, nothing is drawn) or just below (the frame is drawn).
const double kMargin = 1e-4;

MatchDriver *current = nullptr;
int nextScene = 0;
long nextSceneStep = -1;

// The scenes the match may pass to: each writes down that it came.
template <int Id> class ArrivedScene : public CScene
{
public:
    bool Init() override
    {
        nextScene = Id;
        nextSceneStep = current ? current->Steps() : -1;
        return true;
    }
    void Release() override {}
    void Update() override {}
    void Render() override {}
};

template <int Id> CScene *Arrive()
{
    return new ArrivedScene<Id>();
}

CScene *CreateMatch()
{
    return new CGameScene();
}

// The start-up's logo gives way at once; the match is the game's own.
struct Replaced
{
    int id;
    SceneCreator creator;
    SceneCreator previous;
} replaced[] = {{SCENE_LOGO, Arrive<SCENE_LOGO>, nullptr},
                {SCENE_TITLE, Arrive<SCENE_TITLE>, nullptr},
                {SCENE_MATCH, CreateMatch, nullptr},
                {SCENE_ROOM, Arrive<SCENE_ROOM>, nullptr},
                {SCENE_SCORE, Arrive<SCENE_SCORE>, nullptr}};
} // namespace

MatchDriver::MatchDriver()
{
    ResetPlatformHooks();
    current = this;
    nextScene = 0;
    nextSceneStep = -1;
    for (Replaced &scene : replaced)
    {
        scene.previous = RegisterSceneCreator(scene.id, scene.creator);
    }
}

MatchDriver::~MatchDriver()
{
    if (system)
    {
        HWND window = system->GetWindow();
        system->Shutdown();
        CloseWindowAndDrain(window);
        delete system;
        GtFSManagerClose(); // the engine system leaves it open
    }
    for (const Replaced &scene : replaced)
    {
        RegisterSceneCreator(scene.id, scene.previous);
    }
    folder.reset();
    current = nullptr;
    ResetPlatformHooks();
}

bool MatchDriver::Start(unsigned seed, GeInt32 players)
{
    folder.reset(new WorkingFolder(AssetSet("a")));
    if (!folder->Changed())
    {
        return false;
    }
    Win32TestSetClock(kStart);
    system = new CSystem();
    if (!system->Init())
    {
        return false;
    }
    // The first pass only starts the frame timer (its first interval is
    // refused as too long).
    Win32TestAdvanceClock(2 * kStart);
    system->Frame();
    // What the title and the room decide, then the loading screen's change.
    CGameInfo *info = CSingleton<CGameInfo>::GetInstance();
    info->SetPlayMode(1);
    info->SetPlayerCount(players);
    info->SetMap(1);
    // Both of the game's generators, so that what the match draws (fruit
    // refills, winds, effects) does not depend on the tests run before.
    std::srand(seed);
    GameSrand(seed);
    nextScene = 0;
    system->ChangeScene(SCENE_MATCH);
    drawsAtStart = D3D9TestPresentCount();
    return Scene() != nullptr;
}

void MatchDriver::Pass(bool draw)
{
    // The clock moves so that the limiter's accumulator passes 0 (one step)
    // and ends just above or just below it.
    double wanted = (draw ? -kMargin : kMargin) + (double)kStep - (double)accumulator;
    LONGLONG nanoseconds = (LONGLONG)std::llround(wanted * 1e9);
    accumulator += (float)((double)nanoseconds / 1e9);
    accumulator -= kStep;
    Win32TestAdvanceClock(nanoseconds);
    ++steps;
    system->Frame();
}

unsigned MatchDriver::Draws() const
{
    return D3D9TestPresentCount() - drawsAtStart;
}

CGameScene *MatchDriver::Scene() const
{
    return CSingleton<CGameScene>::GetInstance();
}

int MatchDriver::NextScene()
{
    return nextScene;
}

long MatchDriver::NextSceneStep()
{
    return nextSceneStep;
}

int MatchDriver::CountEffects(int type)
{
    return CountEffectsOfType(CSingleton<CEffectManager>::GetInstance(), type);
}

Frame MatchDriver::Presented(unsigned left, unsigned top, unsigned width, unsigned height, unsigned shrink) const
{
    UINT frameWidth = 0, frameHeight = 0;
    std::vector<DWORD> pixels(800 * 600);
    Frame crop;
    if (!D3D9TestGetLastFrame(Window(), &frameWidth, &frameHeight, pixels.data(), (UINT)pixels.size()) ||
        size_t(frameWidth) * frameHeight > pixels.size() || left + width > frameWidth || top + height > frameHeight)
    {
        return crop;
    }
    crop.width = width;
    crop.height = height;
    crop.pixels.reserve(size_t(width) * height);
    for (unsigned y = top; y < top + height; ++y)
    {
        const auto row = pixels.begin() + size_t(y) * frameWidth + left;
        crop.pixels.insert(crop.pixels.end(), row, row + width);
    }
    return shrinkFrame(crop, shrink);
}

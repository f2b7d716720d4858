// ceffectinterface.cpp - the fading pictures (decisions, emoticons, the
// title's decoration, the fire cracker), the score screen's shrinking
// badge, the sliding fail picture, and the table from type to class.
#include "common/gamerand.h"
#include "effects/ceffecttypes.h"

#include <cstdio>

namespace
{
// The raised layer used by the title decoration, the fire cracker, the score badge and the fail
// picture; the decisions and emoticons pass 0 and keep their default layer.
const GeInt32 kTopLayer = 12;
// The fail picture starts at this height and drops kFailStep per step, so it reaches 0 after 300
// steps and then stays there.
const GeReal kFailStart = 600.0f;
const GeReal kFailStep = 2.0f;

template <class T>
CEffect *Make()
{
    return new T();
}
} // namespace

// Layer 0 skips SetLayer and keeps the layer the sprite was created on. fFullLife keeps the
// starting life so that Update can pass remaining life against full life to Fade. Always returns
// true.
bool CFadeEffect::InitPicture(const char *name, bool onInterface, GeReal life, GeInt32 layer, GeReal scale)
{
    CEffect::Init();
    if (onInterface)
    {
        CreateInterfaceSprite(name);
    }
    else
    {
        CreateSprite(name);
    }
    if (layer != 0)
    {
        SetLayer(layer);
    }
    fLife = life;
    fFullLife = life;
    SetScale(scale);
    return true;
}

// Alpha is set before CEffect::Update runs, so each step draws with the alpha from the life left
// at the start of that step.
bool CFadeEffect::Update()
{
    SetAlpha(Fade(fLife, fFullLife));
    return CEffect::Update();
}

bool CTitleEffect::Init()
{
    return InitPicture("Effect/Title.png", true, 30.0f, kTopLayer, 1.0f);
}

// Every generated Init passes layer 0. Win, lose and draw last 80 steps; the other decisions last
// 30, and the emoticons last 40 as world sprites.
#define DEFINE_FADE_EFFECT(name, picture, onInterface, life, scale) \
    bool name::Init() \
    { \
        return InitPicture(picture, onInterface, life, 0, scale); \
    }

DEFINE_FADE_EFFECT(CNiceDecision, "Decision/Nice.png", true, 30.0f, 1.0f)
DEFINE_FADE_EFFECT(CTimeOverDecision, "Decision/TimeOver.png", true, 30.0f, 1.0f)
DEFINE_FADE_EFFECT(CShitDecision, "Decision/Shit.png", true, 30.0f, 1.0f)
DEFINE_FADE_EFFECT(CBingGoDecision, "Decision/BingGo.png", true, 30.0f, 1.0f)
DEFINE_FADE_EFFECT(CWorldTimeOverDecision, "Decision/WorldTimeOver.png", true, 30.0f, 1.0f)
DEFINE_FADE_EFFECT(CWinDecision, "Decision/Win.png", true, 80.0f, 1.0f)
DEFINE_FADE_EFFECT(CLoseDecision, "Decision/Lose.png", true, 80.0f, 1.0f)
DEFINE_FADE_EFFECT(CDrawDecision, "Decision/Draw.png", true, 80.0f, 1.0f)
DEFINE_FADE_EFFECT(CFoulDecision, "Decision/Foul.png", true, 30.0f, 1.0f)
DEFINE_FADE_EFFECT(COuchDecision, "Decision/Ouch.png", true, 30.0f, 1.0f)
DEFINE_FADE_EFFECT(CHiEmoticon, "Emoticon/Hi.png", false, 40.0f, 1.0f)
DEFINE_FADE_EFFECT(CSorryEmoticon, "Emoticon/Sorry.png", false, 40.0f, 1.0f)
DEFINE_FADE_EFFECT(CShitEmoticon, "Emoticon/Shit.png", false, 40.0f, 1.0f)
DEFINE_FADE_EFFECT(CKakaEmoticon, "Emoticon/Kaka.png", false, 40.0f, 1.0f)

#undef DEFINE_FADE_EFFECT

bool CFireCrackerEffect::Init()
{
    return InitPicture("Effect/FireCracker.png", true, 60.0f, kTopLayer, 1.0f);
}

// Scale is multiplied by 1.01 each step before the fade, so after 60 steps it is about 1.8 times
// its start.
bool CFireCrackerEffect::Update()
{
    SetScale((GeReal)(GetScale() * 1.01));
    return CFadeEffect::Update();
}

bool CScoreFirstEffect::Init()
{
    CEffect::Init();
    CreateInterfaceSprite("Score/1st_Effect.png");
    SetLayer(kTopLayer);
    fLife = 30.0f;
    SetScale(1.8f);
    return true;
}

// The effect ends on scale alone and ignores the life. 1.8 × 0.99^58 is about 1.005 and 1.8 ×
// 0.99^59 is about 0.995, so the 59th call returns false.
bool CScoreFirstEffect::Update()
{
    CEffect::Update();
    SetScale((GeReal)(GetScale() * 0.99));
    return !(GetScale() < 1.0f);
}

bool CFailEffect::Init()
{
    CEffect::Init();
    char name[32];
    // GameRand() % 3 + 1 picks picture 1, 2 or 3. This draw comes from the shared sequence, so it
    // counts toward keeping clients in step.
    snprintf(name, sizeof name, "Effect/Fail%d.png", GameRand() % 3 + 1);
    CreateInterfaceSprite(name);
    SetLayer(kTopLayer);
    fLife = 60.0f;
    GeV3d position;
    GetPosition(&position);
    SetPosition(position.x, kFailStart, position.z);
    return true;
}

// It never reports an end: it stays until the effects are cleared, as the
// game has always kept it.
bool CFailEffect::Update()
{
    CEffect::Update();
    GeV3d position;
    GetPosition(&position);
    // The height is clamped at 0, so the picture stops there. Update returns true on every step.
    position.y -= kFailStep;
    if (position.y < 0.0f)
    {
        position.y = 0.0f;
    }
    SetPosition(position.x, position.y, position.z);
    return true;
}

// Each call allocates a new object with new and hands it to the caller. Type n uses kMakers[n -
// 1]; for example, type 24 uses index 23, which is CFailEffect.
CEffect *CreateEffect(int type)
{
    typedef CEffect *(*Maker)();
    static const Maker kMakers[] = {
        Make<CSmokeEffect>,         Make<CAbsorbEffect>,          Make<CButterFlyEffect>,
        Make<CPiloEffect>,          Make<CTumboEffect>,           Make<CFruitTerminateEffect>,
        Make<CFruitCollisionEffect>, Make<CGrowLightEffect>,      Make<CGrowSmokeEffect>,
        Make<CTitleEffect>,         Make<CScoreFirstEffect>,      Make<CAbsorbGrowEffect>,
        Make<CNiceDecision>,        Make<CTimeOverDecision>,      Make<CShitDecision>,
        Make<CBingGoDecision>,      Make<CWorldTimeOverDecision>, Make<CWinDecision>,
        Make<CLoseDecision>,        Make<CDrawDecision>,          Make<CFoulDecision>,
        Make<COuchDecision>,        Make<CFireCrackerEffect>,     Make<CFailEffect>,
        Make<CTerminateSpiralEffect>, Make<CHiEmoticon>,          Make<CSorryEmoticon>,
        Make<CShitEmoticon>,        Make<CKakaEmoticon>};
    // This assert keeps the table size tied to the 1..29 range check below, so adding a type means
    // changing both.
    static_assert(sizeof kMakers / sizeof kMakers[0] == 29, "one maker per effect type");
    if (type < 1 || type > 29)
    {
        return nullptr;
    }
    return kMakers[type - 1]();
}

// ceffecttypes.h - the 29 effect types. Most fade their alpha with their
// life; some drift, spin, grow, flap between two pictures or spawn further
// effects. Pictures are world sprites (layer 2), interface sprites (layer 5,
// some moved to 12) or flat quads (layer 1).
#ifndef GAME_SRC_CEFFECTTYPES_H
#define GAME_SRC_CEFFECTTYPES_H

#include "effects/ceffect.h"

struct GeTexture;

// A new effect of the type, or NULL for a type outside 1..29.
CEffect *CreateEffect(int type);

// Type 1: a spinning, fading puff behind a stone fruit.
class CSmokeEffect : public CEffect
{
public:
    bool Init() override;
    bool Update() override;
};

// An effect that drifts in a random direction at a random speed.
class CDriftEffect : public CEffect
{
protected:
    // Draws two angles, then the speed from its own draw times the factor.
    void StartDrift(int speedRange, double speedFactor);
    GeV3d vVelocity = {0.0f, 0.0f, 0.0f};
};

// Type 2: the absorb fruit's trail.
class CAbsorbEffect : public CDriftEffect
{
public:
    bool Init() override;
    bool Update() override;
};

// Type 4 and 5: the normal and terminate fruits' trails, one of two pictures.
class CPiloEffect : public CDriftEffect
{
public:
    bool Init() override;
    bool Update() override;

protected:
    bool InitTrail(const char *first, const char *second);
};

class CTumboEffect : public CPiloEffect
{
public:
    bool Init() override;
};

// Type 9: the puffs a growing tree's light sheds.
class CGrowSmokeEffect : public CDriftEffect
{
public:
    bool Init() override;
    bool Update() override;
};

// An effect that flaps between two pictures.
class CFlapEffect : public CEffect
{
protected:
    bool LoadFrames(const char *first, const char *second);
    void Flap();
    GeTexture *kTexture[2] = {nullptr, nullptr};
    int iFrame = 0;
    GeReal fFlapTimer = 0.0f;
};

// Type 3: a butterfly (not requested by the game).
class CButterFlyEffect : public CFlapEffect
{
public:
    bool Init() override;
    bool Update() override;
};

// Type 6: where a terminate fruit hits, with its sound.
class CFruitTerminateEffect : public CFlapEffect
{
public:
    bool Init() override;
    bool Update() override;
};

// Type 7: the mark where a fruit lands.
class CFruitCollisionEffect : public CEffect
{
public:
    bool Init() override;
    bool Update() override;
};

// Type 8: the light rising where a tree is planted; sheds type 9 puffs.
class CGrowLightEffect : public CEffect
{
public:
    bool Init() override;
    bool Update() override;

private:
    GeReal fTimer = 0.0f;
};

// Type 12: the light where a tile is absorbed.
class CAbsorbGrowEffect : public CEffect
{
public:
    bool Init() override;
    bool Update() override;
};

// A picture that fades with its life: the decisions, the emoticons, the
// title's decoration and the fire cracker.
class CFadeEffect : public CEffect
{
public:
    bool Update() override;

protected:
    // A picture on the interface (layer 0: keep 5) or in the world.
    bool InitPicture(const char *name, bool onInterface, GeReal life, GeInt32 layer, GeReal scale);
    GeReal fFullLife = 1.0f;
};

class CTitleEffect : public CFadeEffect
{
public:
    bool Init() override;
};

// Type 11: shrinks from 1.8 and ends once below 1.
class CScoreFirstEffect : public CEffect
{
public:
    bool Init() override;
    bool Update() override;
};

#define DECLARE_FADE_EFFECT(name) \
    class name : public CFadeEffect \
    { \
    public: \
        bool Init() override; \
    }

DECLARE_FADE_EFFECT(CNiceDecision);
DECLARE_FADE_EFFECT(CTimeOverDecision);
DECLARE_FADE_EFFECT(CShitDecision);
DECLARE_FADE_EFFECT(CBingGoDecision);
DECLARE_FADE_EFFECT(CWorldTimeOverDecision);
DECLARE_FADE_EFFECT(CWinDecision);
DECLARE_FADE_EFFECT(CLoseDecision);
DECLARE_FADE_EFFECT(CDrawDecision);
DECLARE_FADE_EFFECT(CFoulDecision);
DECLARE_FADE_EFFECT(COuchDecision);
DECLARE_FADE_EFFECT(CHiEmoticon);
DECLARE_FADE_EFFECT(CSorryEmoticon);
DECLARE_FADE_EFFECT(CShitEmoticon);
DECLARE_FADE_EFFECT(CKakaEmoticon);

#undef DECLARE_FADE_EFFECT

// Type 23: a growing, fading fire cracker over the screen.
class CFireCrackerEffect : public CFadeEffect
{
public:
    bool Init() override;
    bool Update() override;
};

// Type 24: one of three pictures sliding down to the centre (not requested
// by the game); it stays until the effects are cleared.
class CFailEffect : public CEffect
{
public:
    bool Init() override;
    bool Update() override;
};

// Type 25: no picture; every 4 steps a type 6 effect further along a
// rising spiral.
class CTerminateSpiralEffect : public CEffect
{
public:
    bool Init() override;
    bool Update() override;

private:
    GeReal fTimer = 0.0f;
    GeReal fAngle = 0.0f;
};

#endif

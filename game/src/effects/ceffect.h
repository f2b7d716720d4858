// ceffect.h - short-lived pictures requested by number (trails, flashes,
// puffs, decision pictures, emoticons, screen decorations) and the manager
// that keeps them in 300 slots, steps each once per update step until it
// reports that it is finished, and then deletes it.
#ifndef GAME_SRC_CEFFECT_H
#define GAME_SRC_CEFFECT_H

#include "common/csingleton.h"
#include "render/baserender.h"

enum EffectType
{
    EFFECT_SMOKE = 1,
    EFFECT_ABSORB = 2,
    EFFECT_BUTTERFLY = 3,
    EFFECT_PILO = 4,
    EFFECT_TUMBO = 5,
    EFFECT_FRUIT_TERMINATE = 6,
    EFFECT_FRUIT_COLLISION = 7,
    EFFECT_GROW_LIGHT = 8,
    EFFECT_GROW_SMOKE = 9,
    EFFECT_TITLE = 10,
    EFFECT_SCORE_FIRST = 11,
    EFFECT_ABSORB_GROW = 12,
    EFFECT_NICE = 13,
    EFFECT_TIME_OVER = 14,
    EFFECT_SHIT = 15,
    EFFECT_BINGGO = 16,
    EFFECT_WORLD_TIME_OVER = 17,
    EFFECT_WIN = 18,
    EFFECT_LOSE = 19,
    EFFECT_DRAW = 20,
    EFFECT_FOUL = 21,
    EFFECT_OUCH = 22,
    EFFECT_FIRECRACKER = 23,
    EFFECT_FAIL = 24,
    EFFECT_TERMINATE_SPIRAL = 25,
    EFFECT_HI = 26,
    EFFECT_SORRY = 27,
    EFFECT_SHIT_EMOTICON = 28,
    EFFECT_KAKA = 29
};

class CEffect : public CBaseRender
{
public:
    CEffect() : iType(0), fLife(0.0f) {}
    ~CEffect() override = default;

    bool Init() override;
    void Destroy() override { CBaseRender::Destroy(); }
    // The render object's step, then a quarter of life less; false once
    // the life is below 0.
    bool Update() override;
    void Render() override { CBaseRender::Render(); }

    void SetType(int type) { iType = type; }
    int GetType() const { return iType; }
    GeReal GetLife() const { return fLife; }

    // The fade value: life over full life, as a byte (254 at full life).
    static int Fade(double life, double fullLife);

protected:
    void SetAlpha(int alpha);
    // Sets each named channel of the colour to the value.
    void SetChannels(int value, bool red, bool green, bool blue);

    int iType;
    GeReal fLife;
};

class CEffectManager : public CSingleton<CEffectManager>
{
public:
    enum
    {
        MAX_EFFECTS = 300
    };

    CEffectManager();
    ~CEffectManager() override;

    bool Init() { return true; }
    // A new effect of the type at the position in the first free slot;
    // nothing when all are in use. Types outside 1..29 are refused.
    void AddEffect(int type, GeReal x, GeReal y, GeReal z);
    void Update();
    void Render();
    void DestroyAll();
    CEffect *GetEffect(int slot) const { return kEffect[slot]; }
    int GetCount() const;

private:
    CEffect *kEffect[MAX_EFFECTS];
};

#endif

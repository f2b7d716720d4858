// ccreature.h - a flying creature that circles the board's centre at radius
// 160, bobbing between heights 110 and 170: a moving obstacle that ends a
// fruit's flight. Its kinds differ in model, animation, size and whether
// its angle wraps.
#ifndef GAME_SRC_CCREATURE_H
#define GAME_SRC_CCREATURE_H

#include "render/baserender.h"

class CCreature : public CBaseRender
{
public:
    CCreature() : iType(0), fAngle(0.0f), fWave(0.0f) {}
    ~CCreature() override = default;

    // A shadow; the kinds add their animated model.
    bool Init() override;
    void Destroy() override { CBaseRender::Destroy(); }
    // The shadow follows; the kinds then move the creature.
    bool Update() override;
    void Render() override { CBaseRender::Render(); }

    void SetType(GeInt32 type) { iType = type; }
    GeInt32 GetType() const { return iType; }
    GeReal GetAngle() const { return fAngle; }
    void SetAngle(GeReal angle) { fAngle = angle; }
    GeReal GetWave() const { return fWave; }
    void SetWave(GeReal wave) { fWave = wave; }

protected:
    // The kinds' shared parts: the model with its one animation playing.
    void InitKind(const char *model, const char *animation, GeReal scale);
    // One step along the circle; the angle wraps past 360 when asked.
    void Fly(bool wrapAngle);

private:
    GeInt32 iType;
    GeReal fAngle;
    GeReal fWave;
};

// Type 1: circles with its angle kept within 0..360.
class CPigBat : public CCreature
{
public:
    bool Init() override;
    bool Update() override;
};

// Type 2: its angle grows without bound.
class CMiniDragon : public CCreature
{
public:
    bool Init() override;
    bool Update() override;
};

#endif

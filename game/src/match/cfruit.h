// cfruit.h - a thrown fruit in flight: a fixed-step integration under drag,
// gravity and wind, then the hit rules: landing on the tile below, hitting
// the model planted on that tile, or hitting a creature. Each outcome asks
// for effects and sounds and reports the throw's result to the match.
#ifndef GAME_SRC_CFRUIT_H
#define GAME_SRC_CFRUIT_H

#include "render/baserender.h"

class CTile;

class CFruit : public CBaseRender
{
public:
    CFruit();
    ~CFruit() override = default;

    // A shadow under the fruit; the kinds add their model and sound.
    bool Init() override;
    void Destroy() override { CBaseRender::Destroy(); }
    // One step of 0.08 time units; false once the fruit is done.
    bool Update() override;
    void Render() override { CBaseRender::Render(); }

    void SetKind(GeInt32 kind) { iKind = kind; }
    GeInt32 GetKind() const { return iKind; }
    void SetOwner(GeInt32 owner) { iOwner = owner; }
    GeInt32 GetOwner() const { return iOwner; }
    void SetVelocity(GeReal x, GeReal y, GeReal z) { vVelocity = GeV3d{x, y, z}; }
    GeV3d GetVelocity() const { return vVelocity; }
    void SetWind(GeReal x, GeReal y, GeReal z) { vWind = GeV3d{x, y, z}; }
    GeV3d GetWind() const { return vWind; }
    // The seconds of the pass the next step runs in: hitting an animated
    // model advances its pose by them, as a draw would (0 until set).
    void SetFrameTime(double seconds) { dFrameTime = seconds; }

    // The grid cell under a point: a negative coordinate is lowered by one
    // before truncation, so everything left of or below the board is off
    // it. Exposed for the landing tests.
    static void CellUnder(GeReal x, GeReal z, GeInt32 boardSize, GeInt32 *i, GeInt32 *j);

protected:
    // The kinds' shared parts: model and sound at creation, and each step
    // the trail (an effect every time the timer passes its period) and the
    // spin before the flight step.
    void InitKind(const char *model, int sound);
    bool UpdateKind(GeReal *trailTimer, GeReal period, int trailEffect);

private:
    // The landing and collision tables by kind.
    void Land(CTile *tile);
    void Collide(CTile *tile);
    static void Report(GeInt32 result);

    GeInt32 iKind;
    GeV3d vVelocity;
    GeReal fRadius;
    GeInt32 iOwner;
    GeV3d vWind;
    double dFrameTime;
};

#endif

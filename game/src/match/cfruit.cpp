// cfruit.cpp - a fruit's flight step and its hit rules.
#include "match/cfruit.h"

#include "audio/csoundmanager.h"
#include "effects/ceffect.h"
#include "match/cboard.h"
#include "match/ccreature.h"
#include "match/ccreaturemanager.h"
#include "match/cgamescene.h"
#include "match/ctile.h"
#include "match/ctileobject.h"
#include "match/ctreefolk.h"
#include "match/playrequests.h"

namespace
{
// The flight's fixed time step, the same on every client whatever the
// frame rate.
const GeReal kStep = 0.08f;
// Per step the horizontal speed loses 0.1 x 0.08, 0.8 percent of itself.
const GeReal kDrag = 0.1f;
// Gravity lowers the vertical speed by 6 x 0.08 = 0.48 each step.
const GeReal kGravity = 6.0f;
// The wind adds 0.1 x 0.08 = 0.008 of its x and z to the velocity each step.
const GeReal kWindFactor = 0.1f;
// Cells this far off the board are off it; the bound keeps the conversion
// to an integer defined.
const GeReal kFarCell = 1000.0f;

// Negatives are lowered by one before truncating: 0.5 gives 0, -0.5 gives -1, -1.0 gives -2.
// Values outside plus or minus 1000, and NaN, which fails both tests, give -1.
GeInt32 TruncateCell(GeReal c)
{
    if (!(c > -kFarCell && c < kFarCell))
    {
        return -1;
    }
    if (c < 0.0f)
    {
        c -= 1.0f;
    }
    return (GeInt32)c;
}

GeV3d TilePosition(const CTile *tile)
{
    GeV3d position;
    tile->GetPosition(&position);
    return position;
}
} // namespace

// fRadius 15 is both the height that counts as landing and the sphere tested against tile objects
// and creatures.
CFruit::CFruit()
    : iKind(FRUIT_NONE), vVelocity{0.0f, 0.0f, 0.0f}, fRadius(15.0f), iOwner(0), vWind{0.0f, 0.0f, 0.0f},
      dFrameTime(0.0)
{
}

bool CFruit::Init()
{
    CBaseRender::Init();
    CreateShadow(8.0f);
    return true;
}

bool CFruit::Update()
{
    CBaseRender::Update();
    // Move with last step's velocity, then prepare the next one.
    GeV3d position;
    GetPosition(&position);
    GeV3d move;
    GeV3dScale(&move, &vVelocity, kStep);
    position.x += move.x;
    position.y += move.y;
    position.z += move.z;
    SetPosition(position.x, position.y, position.z);
    vVelocity.x = vVelocity.x - vVelocity.x * kDrag * kStep;
    vVelocity.z = vVelocity.z - vVelocity.z * kDrag * kStep;
    vVelocity.y = vVelocity.y - kGravity * kStep;
    vVelocity.x = vVelocity.x + vWind.x * kWindFactor * kStep;
    vVelocity.z = vVelocity.z + vWind.z * kWindFactor * kStep;

    CBoard *board = CSingleton<CBoard>::GetInstance();
    GeInt32 i = -1, j = -1;
    // No board gives size 0 and a null tile, so a landing is a foul.
    CellUnder(position.x, position.z, board ? board->GetSize() : 0, &i, &j);
    CTile *tile = board ? board->GetTile(i, j) : nullptr;

    // Checks run ground, tile object, then creatures; the first hit ends the flight with false,
    // while true means the fruit flies on.
    if (position.y <= fRadius)
    {
        AddEffectAt(EFFECT_FRUIT_COLLISION, position);
        if (tile == nullptr)
        {
            Report(SHOT_FOUL);
        }
        else
        {
            Land(tile);
        }
        return false;
    }
    CTileObject *object = tile ? tile->GetTileObject() : nullptr;
    if (object && object->IntersectSphere(position.x, position.y, position.z, fRadius, dFrameTime))
    {
        Collide(tile);
        return false;
    }
    if (CCreatureManager *creatures = CSingleton<CCreatureManager>::GetInstance())
    {
        for (GeInt32 slot = 0; slot < CCreatureManager::MAX_CREATURES; ++slot)
        {
            CCreature *creature = creatures->GetCreature(slot);
            // Any creature hit reports SHOT_OUCH whatever the fruit's kind, and the tile is left
            // alone.
            if (creature && creature->IntersectSphere(position.x, position.y, position.z, fRadius, dFrameTime))
            {
                PlaySoundEffect(SOUND_PIG_SHIT);
                AddEffectAt(EFFECT_FRUIT_TERMINATE, position);
                Report(SHOT_OUCH);
                return false;
            }
        }
    }
    return true;
}

void CFruit::CellUnder(GeReal x, GeReal z, GeInt32 boardSize, GeInt32 *i, GeInt32 *j)
{
    // h is truncated to an integer; the 60 added is half a 120-unit cell, so each cell spans its
    // tile's centre plus or minus 60. For N = 5, x = -240 gives 0.5, cell 0; x = 59 gives about
    // 2.99, cell 2.
    const GeInt32 h = (GeInt32)((GeReal)(boardSize - 1) * 0.5f);
    const GeReal cell = (GeReal)CBoard::CELL;
    *i = TruncateCell((x + 60.0f) / cell + (GeReal)h);
    *j = TruncateCell((z + 60.0f) / cell + (GeReal)h);
}

void CFruit::InitKind(const char *model, int sound)
{
    LoadClump(model);
    PlaySoundEffect(sound);
}

bool CFruit::UpdateKind(GeReal *trailTimer, GeReal period, int trailEffect)
{
    *trailTimer += 0.25f;
    // With period 1.0 the timer, rising 0.25 per step, passes it on the fifth step, so a trail
    // effect drops every fifth step.
    if (*trailTimer > period)
    {
        *trailTimer = 0.0f;
        GeV3d position;
        GetPosition(&position);
        AddEffectAt(trailEffect, position);
    }
    SetRoll(GetRoll() + 1.0f);
    // The kind's result is the base flight's, so false still ends the flight.
    return CFruit::Update();
}

void CFruit::Land(CTile *tile)
{
    // Terminate and absorb shots on a free tile only report SHOT_SHIT; for normal and stone shots
    // Take's answer decides the report.
    const bool free = tile->GetOwner() == TILE_FREE;
    switch (iKind)
    {
    case FRUIT_TERMINATE:
        if (free)
        {
            Report(SHOT_SHIT);
            return;
        }
        tile->Take(TILE_FREE, 0, 0);
        AddEffectAt(EFFECT_TERMINATE_SPIRAL, TilePosition(tile));
        Report(SHOT_NICE);
        return;
    case FRUIT_ABSORB:
        if (free)
        {
            Report(SHOT_SHIT);
            return;
        }
        AddEffectAt(EFFECT_ABSORB_GROW, TilePosition(tile));
        tile->Take(iOwner, 1, 0);
        Report(SHOT_NICE);
        return;
    case FRUIT_NORMAL:
    case FRUIT_STONE:
    {
        bool taken = tile->Take(iOwner, 0, iKind == FRUIT_STONE ? 1 : 0);
        if (taken)
        {
            AddEffectAt(EFFECT_GROW_LIGHT, TilePosition(tile));
        }
        Report(taken ? SHOT_NICE : SHOT_SHIT);
        return;
    }
    // A fruit with no kind reports nothing.
    default:
        return;
    }
}

void CFruit::Collide(CTile *tile)
{
    GeV3d position;
    GetPosition(&position);
    switch (iKind)
    {
    // Terminate and absorb still act on the tile under the object hit; every other kind ends with
    // SHOT_SHIT.
    case FRUIT_TERMINATE:
        AddEffectAt(EFFECT_FRUIT_TERMINATE, position);
        Report(SHOT_NICE);
        AddEffectAt(EFFECT_TERMINATE_SPIRAL, TilePosition(tile));
        tile->Take(TILE_FREE, 0, 0);
        return;
    case FRUIT_ABSORB:
        AddEffectAt(EFFECT_ABSORB_GROW, TilePosition(tile));
        tile->Take(iOwner, 1, 0);
        Report(SHOT_NICE);
        return;
    default:
        Report(SHOT_SHIT);
        AddEffectAt(EFFECT_FRUIT_TERMINATE, position);
        return;
    }
}

void CFruit::Report(GeInt32 result)
{
    // Without a scene the result is dropped.
    if (CGameScene *scene = CSingleton<CGameScene>::GetInstance())
    {
        scene->SetShotResult(result);
    }
}

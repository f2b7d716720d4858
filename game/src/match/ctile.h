// ctile.h - one cell of the board: a flat square tinted with its owner's
// colour and, once taken, the model planted on it. A landing or colliding
// fruit acts on it through Take.
#ifndef GAME_SRC_CTILE_H
#define GAME_SRC_CTILE_H

#include "render/baserender.h"

class CTileObject;

enum TileOwner
{
    TILE_FREE = -1,
    TILE_STONE = 5
};

class CTile : public CBaseRender
{
public:
    enum
    {
        SPECIAL_TYPE = 6
    };

    CTile() : iOwner(TILE_FREE), iType(-1), kObject(nullptr) {}
    ~CTile() override = default;

    // A free tile: one cell's flat square in white at alpha 100.
    bool Init() override;
    void Destroy() override;
    bool Update() override;
    void Render() override;

    void SetType(GeInt32 type) { iType = type; }
    GeInt32 GetType() const { return iType; }
    GeInt32 GetOwner() const { return iOwner; }
    CTileObject *GetTileObject() const { return kObject; }

    // A fruit's effect: owner -1 clears the tile (Terminate); stone plants a
    // stone on a free tile; otherwise a free tile is taken by the owner, or
    // with absorb an owned tile passes to the owner (its model stays). The
    // answer is true when a free tile was taken or a tile cleared; an absorb
    // answers false although the tile changed hands.
    bool Take(GeInt32 owner, GeUInt8 absorb, GeUInt8 stone);

private:
    // A new planted object facing the player, on the tile, in layer 1.
    CTileObject *Plant(GeInt32 facingPlayer);
    void RemoveObject();

    GeInt32 iOwner;
    GeInt32 iType;
    CTileObject *kObject;
};

#endif

// ctile.cpp - a tile's picture, its planted model and the fruit's effect.
#include "match/ctile.h"

#include "audio/csoundmanager.h"
#include "base/playerslots.h"
#include "match/cplayermanager.h"
#include "match/ctileobject.h"
#include "match/ctreefolk.h"
#include "match/playrequests.h"

namespace
{
// Draws one board tile as a tinted 60-unit sprite, which may carry one planted model that the tile
// owns, updates and draws after the sprite. Take applies a fruit's landing: it frees the tile,
// turns a free tile to stone, plants the owner's tree on a free tile, or, with absorb, hands an
// owned tile that is not stone to a new owner. The special type carries a dancing model and gives
// its owner's character a normal fruit in slot 2. That fruit moves with ownership and is taken
// back, with the selection reset to slot 0, when the tile is freed or taken over. Tints use alpha
// 100: white when free, grey for stone and the player's colour when owned.
const GeUInt8 kTileAlpha = 100;
const GeRGBA kFreeTint = {255, 255, 255, kTileAlpha};
const GeRGBA kStoneTint = {100, 100, 100, kTileAlpha};
const GeInt32 kSpecialSlot = 2;

// Indexed by tile type 0..SPECIAL_TYPE-1. Type SPECIAL_TYPE itself is the special tree and has no
// entry here.
const char *const kTrees[CTile::SPECIAL_TYPE] = {
    "./Image/Clump/Nam_tree01.dff",      "./Image/Clump/Nam_tree02.dff",      "./Image/Clump/Present_Tree01.dff",
    "./Image/Clump/Present_Tree02.dff", "./Image/Clump/Present_Tree03.dff", "./Image/Clump/Present_Tree04.dff"};

CTreeFolk *Character(GeInt32 slot)
{
    CPlayerManager *players = CSingleton<CPlayerManager>::GetInstance();
    return players ? players->GetCharacter(slot) : nullptr;
}

// The special tile's third fruit slot goes with its owner.
void GiveThirdSlot(GeInt32 owner)
{
    if (CTreeFolk *character = Character(owner))
    {
        character->SetFruitSlot(kSpecialSlot, FRUIT_NORMAL);
    }
}

void TakeThirdSlot(GeInt32 owner)
{
    if (CTreeFolk *character = Character(owner))
    {
        character->SetFruitSlot(kSpecialSlot, FRUIT_NONE);
        character->SelectSlot(0);
    }
}
} // namespace

bool CTile::Init()
{
    CBaseRender::Init();
    SetColor(kFreeTint);
    CreateSizedSprite(60.0f, "Effect/Tile.png");
    kObject = nullptr;
    return true;
}

void CTile::Destroy()
{
    CBaseRender::Destroy();
    // Destroy also deletes the planted model.
    RemoveObject();
}

bool CTile::Update()
{
    CBaseRender::Update();
    if (kObject)
    {
        kObject->Update();
    }
    return true;
}

void CTile::Render()
{
    CBaseRender::Render();
    if (kObject)
    {
        kObject->Render();
    }
}

bool CTile::Take(GeInt32 owner, GeUInt8 absorb, GeUInt8 stone)
{
    // Freeing works from any owner, stone included, and removes the model. It is the first of the
    // three cases that return true.
    if (owner == TILE_FREE)
    {
        SetColor(kFreeTint);
        if (kObject && kObject->IsSpecial())
        {
            TakeThirdSlot(iOwner);
        }
        RemoveObject();
        iOwner = TILE_FREE;
        return true;
    }
    // Stone lands only on a free tile. The stone model is planted facing the thrower, but the
    // tile's owner becomes TILE_STONE.
    if (stone && iOwner == TILE_FREE)
    {
        iOwner = TILE_STONE;
        SetColor(kStoneTint);
        PlaySoundEffect(SOUND_STONE_LAND);
        PlaySoundEffect(SOUND_TREE_GROW);
        Plant(owner)->LoadClump("./Image/Clump/Stone.dff");
        return true;
    }
    if (iOwner == TILE_FREE)
    {
        iOwner = owner;
        SetColor(PlayerColor(owner, kTileAlpha));
        PlaySoundEffect(SOUND_TREE_GROW);
        CTileObject *object = Plant(owner);
        // A type above SPECIAL_TYPE still gets a planted object, but no model is loaded into it.
        if (iType >= 0 && iType < SPECIAL_TYPE)
        {
            object->LoadClump(kTrees[iType]);
        }
        else if (iType == SPECIAL_TYPE)
        {
            PlaySoundEffect(SOUND_CENTERTREE_GET);
            object->LoadAnimatedClump("./Image/Clump/SpecialTreeFolk.dff", 1);
            object->LoadAnimation("./Image/Animation/Dance.anm", 0);
            object->SetAnimation(0);
            object->SetSpecial(1);
            GiveThirdSlot(owner);
        }
        return true;
    }
    // Taking over keeps the planted model and changes only the owner and the tint, and it returns
    // false like an unchanged tile.
    if (absorb && iOwner != TILE_STONE)
    {
        PlaySoundEffect(SOUND_TREE_ABSORB);
        // Whether the tile is special is read before the owner changes, so the third slot leaves
        // the old owner before it reaches the new one.
        bool special = kObject && kObject->IsSpecial();
        if (special)
        {
            TakeThirdSlot(iOwner);
        }
        iOwner = owner;
        if (special)
        {
            GiveThirdSlot(owner);
        }
        SetColor(PlayerColor(owner, kTileAlpha));
        return false;
    }
    // An owned tile without absorb, or a stone tile, stays as it was.
    return false;
}

CTileObject *CTile::Plant(GeInt32 facingPlayer)
{
    // Planting replaces any model already on the tile.
    RemoveObject();
    kObject = new CTileObject();
    kObject->Init();
    // The model faces the given player's side, and its position is the tile's own.
    kObject->SetYaw(PlayerYaw(facingPlayer));
    kObject->SetLayer(1);
    GeV3d position;
    GetPosition(&position);
    kObject->SetPosition(position.x, position.y, position.z);
    return kObject;
}

void CTile::RemoveObject()
{
    if (kObject)
    {
        kObject->Destroy();
        delete kObject;
        kObject = nullptr;
    }
}

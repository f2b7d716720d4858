// cplayermanager.cpp - the characters' life, the turn mark and the held fruit.
#include "match/cplayermanager.h"

#include <cstdio>

#include "match/cfruitclone.h"
#include "match/ctreefolk.h"
#include "match/cturnmark.h"

namespace
{
// Owns up to PLAYER_SLOTS tree-folk characters, one fruit model shared by all of them and one turn
// mark. The scene adds a character per slot and sets the current player on each step. Update lifts
// the mark to kMarkHeight above the current character, then updates the mark, the shared fruit and
// each character. Render sets the shared fruit to a holding character's selected slot and attaches
// it to that character's hand before drawing it, so one model is drawn once per holding character.
// Until Init has run there is no fruit model or mark, and Update and Render skip both.
const GeReal kMarkHeight = 130.0f;
} // namespace

CPlayerManager::CPlayerManager() : kPlayer{}, kFruitClone(nullptr), kTurnMark(nullptr), iCurrentPlayer(0)
{
}

bool CPlayerManager::Init()
{
    kFruitClone = new CFruitClone();
    kFruitClone->Init();
    iCurrentPlayer = 0;
    kTurnMark = new CTurnMark();
    kTurnMark->Init();
    return true;
}

void CPlayerManager::AddPlayer(GeReal x, GeReal y, GeReal z, GeInt32 slot, GeReal yaw)
{
    // A second add to an occupied slot keeps the existing character.
    if (slot < 0 || slot >= PLAYER_SLOTS || kPlayer[slot])
    {
        return;
    }
    char model[64];
    // Each slot has its own model file, so slot 2 loads TreeFolk2.dff.
    snprintf(model, sizeof model, "./Image/Clump/TreeFolk%d.dff", (int)slot);
    CTreeFolk *character = new CTreeFolk();
    character->LoadAnimatedClump(model, CTreeFolk::ANIMATION_SLOTS);
    character->Init();
    character->SetPosition(x, y, z);
    character->SetYaw(yaw);
    // The base yaw keeps the side's facing, while the yaw itself may change later.
    character->SetBaseYaw(yaw);
    character->SetColor(PlayerColor(slot, 255));
    kPlayer[slot] = character;
}

CTreeFolk *CPlayerManager::GetCharacter(GeInt32 slot) const
{
    return slot >= 0 && slot < PLAYER_SLOTS ? kPlayer[slot] : nullptr;
}

bool CPlayerManager::Update()
{
    CTreeFolk *current = GetCharacter(iCurrentPlayer);
    if (current && kTurnMark)
    {
        GeV3d position;
        current->GetPosition(&position);
        kTurnMark->SetPosition(position.x, position.y + kMarkHeight, position.z);
    }
    if (kTurnMark)
    {
        kTurnMark->Update();
    }
    if (kFruitClone)
    {
        kFruitClone->Update();
    }
    for (CTreeFolk *character : kPlayer)
    {
        if (character)
        {
            character->Update();
        }
    }
    return true;
}

void CPlayerManager::Render()
{
    for (CTreeFolk *character : kPlayer)
    {
        if (character == nullptr)
        {
            continue;
        }
        character->Render();
        if (!character->HoldsFruit() || kFruitClone == nullptr)
        {
            continue;
        }
        // An empty slot, a model without a hand or a held model that could
        // not be read shows no fruit.
        bool shown = kFruitClone->SetKind(character->GetFruitSlot(character->GetSelectedSlot()));
        GeFrame *hand = character->GetHandFrame();
        GeFrame *held = kFruitClone->GetFrame();
        // The fruit is drawn only when its kind was set and both frames exist. Otherwise the
        // character is drawn empty-handed.
        if (shown && hand && held)
        {
            GeFrameAddChild(hand, held);
            kFruitClone->Render();
        }
    }
    if (kTurnMark)
    {
        kTurnMark->Render();
    }
}

void CPlayerManager::DeletePlayers()
{
    if (kFruitClone)
    {
        // The shared fruit is detached from every hand first, because the characters and their
        // hand frames are deleted next.
        kFruitClone->DetachAll();
    }
    for (CTreeFolk *&character : kPlayer)
    {
        if (character)
        {
            character->Destroy();
            delete character;
            character = nullptr;
        }
    }
}

void CPlayerManager::Destroy()
{
    // Characters go before the mark and the fruit model.
    DeletePlayers();
    if (kTurnMark)
    {
        kTurnMark->Destroy();
        delete kTurnMark;
        kTurnMark = nullptr;
    }
    if (kFruitClone)
    {
        kFruitClone->Destroy();
        delete kFruitClone;
        kFruitClone = nullptr;
    }
}

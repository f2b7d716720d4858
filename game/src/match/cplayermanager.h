// cplayermanager.h - the players of a match: up to four tree-folk characters
// (added by the match, deleted when it ends), the fruit the current
// character holds while aiming, and the turn mark above it. Updated and
// rendered in every scene.
#ifndef GAME_SRC_CPLAYERMANAGER_H
#define GAME_SRC_CPLAYERMANAGER_H

#include "base/playerslots.h"
#include "common/csingleton.h"
#include "plcore/getypes.h"

class CTreeFolk;
class CFruitClone;
class CTurnMark;

class CPlayerManager : public CSingleton<CPlayerManager>
{
public:
    CPlayerManager();
    ~CPlayerManager() override = default;

    bool Init();
    // A character of the slot's model and colour at the place, facing yaw;
    // nothing for an occupied slot or one outside 0..3.
    void AddPlayer(GeReal x, GeReal y, GeReal z, GeInt32 slot, GeReal yaw);
    CTreeFolk *GetCharacter(GeInt32 slot) const;
    void SetCurrentPlayer(GeInt32 slot) { iCurrentPlayer = slot; }
    GeInt32 GetCurrentPlayer() const { return iCurrentPlayer; }
    // The turn mark over the current character, the held model, the
    // characters.
    bool Update();
    // The characters, the held fruit in a holding character's hand, the
    // turn mark.
    void Render();
    void DeletePlayers();
    void Destroy();

    CFruitClone *GetFruitClone() const { return kFruitClone; }
    CTurnMark *GetTurnMark() const { return kTurnMark; }

private:
    CTreeFolk *kPlayer[PLAYER_SLOTS];
    CFruitClone *kFruitClone;
    CTurnMark *kTurnMark;
    GeInt32 iCurrentPlayer;
};

#endif

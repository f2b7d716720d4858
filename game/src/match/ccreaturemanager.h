// ccreaturemanager.h - the creatures of a match in 20 slots, created by type
// (1 the pig bat, 2 the mini dragon) into the first free slot.
#ifndef GAME_SRC_CCREATUREMANAGER_H
#define GAME_SRC_CCREATUREMANAGER_H

#include "common/csingleton.h"
#include "plcore/getypes.h"

class CCreature;

class CCreatureManager : public CSingleton<CCreatureManager>
{
public:
    enum
    {
        MAX_CREATURES = 20
    };

    CCreatureManager() : kCreature{} {}
    ~CCreatureManager() override = default;

    bool Init() { return true; }
    // Nothing when every slot is taken or the type is not 1 or 2.
    void Create(GeInt32 type, GeReal x, GeReal y, GeReal z);
    bool Update();
    void Render();
    void Destroy();
    // NULL for an empty slot or one outside 0..19.
    CCreature *GetCreature(GeInt32 slot) const;

private:
    CCreature *kCreature[MAX_CREATURES];
};

#endif

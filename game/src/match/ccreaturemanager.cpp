// ccreaturemanager.cpp - the creatures' slots.
#include "match/ccreaturemanager.h"

#include "match/ccreature.h"

void CCreatureManager::Create(GeInt32 type, GeReal x, GeReal y, GeReal z)
{
    // Takes the first empty slot; with all 20 taken nothing is made.
    for (CCreature *&slot : kCreature)
    {
        if (slot != nullptr)
        {
            continue;
        }
        // The type is checked only once a free slot is found; an unknown type leaves that slot
        // empty.
        CCreature *creature = type == 1 ? static_cast<CCreature *>(new CPigBat())
                              : type == 2 ? static_cast<CCreature *>(new CMiniDragon())
                                          : nullptr;
        if (creature == nullptr)
        {
            return;
        }
        creature->Init();
        // Each kind's Update calls Fly, which sets an absolute position on its circle, so this
        // position lasts only until the first step.
        creature->SetPosition(x, y, z);
        creature->SetType(type);
        slot = creature;
        return;
    }
}

bool CCreatureManager::Update()
{
    for (CCreature *creature : kCreature)
    {
        if (creature)
        {
            creature->Update();
        }
    }
    return true;
}

void CCreatureManager::Render()
{
    for (CCreature *creature : kCreature)
    {
        if (creature)
        {
            creature->Render();
        }
    }
}

void CCreatureManager::Destroy()
{
    // Each slot is cleared after deleting, so Create can reuse it.
    for (CCreature *&creature : kCreature)
    {
        if (creature)
        {
            creature->Destroy();
            delete creature;
            creature = nullptr;
        }
    }
}

CCreature *CCreatureManager::GetCreature(GeInt32 slot) const
{
    // Outside 0..19 gives null rather than reading past the array.
    return slot >= 0 && slot < MAX_CREATURES ? kCreature[slot] : nullptr;
}

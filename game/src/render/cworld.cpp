// cworld.cpp - the held level's world operations and the light table.
#include "render/cworld.h"

#include <cstdio>

#include "common/gameassert.h"
#include "common/ge/cgehelpers.h"
#include "world/baworobj.h"

namespace
{
// The world holder's level.
GpWorld *HeldWorld()
{
    // Without a world holder there is no level to hand back, so callers get NULL and the checks in
    // the methods below report and skip.
    CWorld *world = CSingleton<CWorld>::GetInstance();
    return world ? world->GetWorld() : nullptr;
}
} // namespace

void CWorld::AddClump(GpClump *clump)
{
    GpWorldAddClump(GetWorld(), clump);
}

void CWorld::RemoveClump(GpClump *clump)
{
    GpWorldRemoveClump(GetWorld(), clump);
}

void CWorld::AddLight(GpLight *light)
{
    // CheckWorld reports under this method's name when there is no held level, and the light is
    // then left out of any world.
    if (CheckWorld(GetWorld(), "CWorld::AddLight"))
    {
        GpWorldAddLight(GetWorld(), light);
    }
}

void CWorld::RemoveLight(GpLight *light)
{
    if (CheckWorld(GetWorld(), "CWorld::RemoveLight"))
    {
        GpWorldRemoveLight(GetWorld(), light);
    }
}

// The table starts with no lights and every slot NULL, which Destroy relies on to skip unused
// slots.
CLightManager::CLightManager() : m_iCount(0), m_pLights{}
{
}

bool CLightManager::Init()
{
    for (GpLight *&light : m_pLights)
    {
        light = nullptr;
    }
    // Only the slots and the count are reset here; no light is destroyed or taken out of a world.
    m_iCount = 0;
    return true;
}

void CLightManager::CreateLight(GeInt32 kind, GeRGBAReal colour, GeReal radius, GeReal coneAngle, GeUInt32 flags,
                                GeFrame *frame)
{
    // With 10 lights held the 11th is refused before anything is created, so the caller's frame is
    // not touched.
    if (m_iCount >= MAX_LIGHTS)
    {
        fprintf(stderr, "PiloTumbo: light refused: the light table holds %d lights\n", (int)MAX_LIGHTS);
        return;
    }
    GpLight *light = CreateLightWith(kind, colour, radius, coneAngle, flags, frame);
    // A light the engine could not create leaves the table and the count as they were.
    if (light == nullptr)
    {
        return;
    }
    // The light is kept in the table before the world check, so Destroy still destroys it even
    // when no level was there to take it.
    m_pLights[m_iCount++] = light;
    if (CheckWorld(HeldWorld(), "CLightManager::CreateLight"))
    {
        GpWorldAddLight(HeldWorld(), light);
    }
}

void CLightManager::Destroy()
{
    for (GpLight *&light : m_pLights)
    {
        if (light == nullptr)
        {
            continue;
        }
        // The light is taken out of whatever world the engine says holds it, not the held level,
        // then destroyed.
        if (GpWorld *world = GpLightGetWorld(light))
        {
            GpWorldRemoveLight(world, light);
        }
        GpLightDestroy(light);
        light = nullptr;
    }
}

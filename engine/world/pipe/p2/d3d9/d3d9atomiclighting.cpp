// d3d9atomiclighting.cpp - the atomic node's default lighting callback: the
// current world's global lights (directional ones only for geometry with
// normals, the others summed as ambient), then the local lights tied to the
// atomic's sectors and the world's wide lights near it, those whose range
// reaches its bounding sphere, each counted once however many of the
// atomic's sectors or tree nodes it is found through.
#include "driver/d3d9/d3d9rendstate.h"
#include "geframe.h"
#include "plcore/gedebug.h"
#include "world/baatomic.h"
#include "world/bageomet.h"
#include "world/balight.h"
#include "world/baworld.h"
#include "world/baworobj.h"
#include "world/pipe/p2/d3d9/D3D9lights.h"

namespace
{
BOOL GlobalLights(GpWorld *world, BOOL normals);
BOOL LocalLights(GpWorld *world, GpAtomic *atomic);
} // namespace

void _geD3D9AtomicDefaultLightingCallback(void *object)
{
    GpAtomic *atomic = (GpAtomic *)object;
    GECHECK(atomic && atomic->geometry, );
    const GeUInt32 flags = atomic->geometry->flags;
    GpWorld *world = GESRCGLOBAL(currentWorld);
    if (!(flags & gpGEOMETRYLIT) || !world)
    {
        _geD3D9LightsEnable(FALSE, 1);
        return;
    }
    _geD3D9AmbientLight = {0.0f, 0.0f, 0.0f, 1.0f};
    const BOOL normals = (flags & gpGEOMETRYVERTEXNORMALS) != 0;
    BOOL lit = GlobalLights(world, normals);
    if (!lit)
        GeD3D9SetRenderState(D3DRS_AMBIENT, 0);
    if (normals && LocalLights(world, atomic))
        lit = TRUE;
    _geD3D9LightsEnable(lit, 1);
}

// ---------------------------------------------------------------------------
// Internal helpers

namespace
{
BOOL GlobalLights(GpWorld *world, BOOL normals)
{
    BOOL used = FALSE;
    GeLinkList *globals = &world->directionalLightList;
    for (GpLight *light = _gpWorldFirstLight(globals); light; light = _gpWorldNextLight(globals, light))
    {
        if (!(GpLightGetFlags(light) & gpLIGHTLIGHTATOMICS))
            continue;
        if (GpLightGetType(light) == gpLIGHTDIRECTIONAL)
        {
            if (!normals)
                continue;
            _geD3D9LightDirectionalEnable(light);
        }
        else
            _geD3D9LightAddAmbient(light);
        used = TRUE;
    }
    return used;
}

// The local lights met so far for one atomic.
struct LocalLighting
{
    GeUInt16 lightFrame;
    const GeSphere *sphere;
    BOOL used;
};

// Enables the light once, when its range reaches the atomic's sphere.
GpLight *ConsiderLight(GpLight *light, void *lighting)
{
    LocalLighting *state = (LocalLighting *)lighting;
    if (!light || light->lightFrame == state->lightFrame || !(GpLightGetFlags(light) & gpLIGHTLIGHTATOMICS))
        return light;
    light->lightFrame = state->lightFrame;
    GeFrame *frame = GpLightGetFrame(light);
    if (!frame)
        return light;
    GeV3d offset;
    GeV3dSub(&offset, &GeFrameGetLTM(frame)->pos, &state->sphere->center);
    const GeReal reach = GpLightGetRadius(light) + state->sphere->radius;
    if (GeV3dDotProduct(&offset, &offset) < reach * reach && _geD3D9LightLocalEnable(light))
        state->used = TRUE;
    return light;
}

// The lights tied to the atomic's sectors, then the world's wide lights near it.
BOOL LocalLights(GpWorld *world, GpAtomic *atomic)
{
    LocalLighting lighting = {++GESRCGLOBAL(lightCounter), GpAtomicGetWorldBoundingSphere(atomic), FALSE};
    GeLinkList *sectors = &atomic->llWorldSectorsInAtomic;
    for (GeLink *s = GeLinkListGetFirstLLLink(sectors); s != GeLinkListGetTerminator(sectors); s = s->next)
    {
        GpWorldSector *sector = GELLLINKGETDATA(s, GpTie, atomicLink)->sector;
        GeLinkList *ties = &sector->lightsInWorldSector;
        for (GeLink *t = GeLinkListGetFirstLLLink(ties); t != GeLinkListGetTerminator(ties); t = t->next)
            ConsiderLight(GELLLINKGETDATA(t, GpLightTie, sectorLink)->light, &lighting);
    }
    _gpWorldForAllWideLightsNear(world, lighting.sphere, ConsiderLight, &lighting);
    return lighting.used;
}
} // namespace

// baclumpworld.cpp - clumps in worlds: the clump's world extension, and
// adding and removing a clump together with its atomics, lights and cameras.
#include "world/baworobj.h"

#include "world/baworlderr.h"
#include "world/baworobjimpl.h"

// The `!(x) ||` guards keep each type test from dereferencing a null world or clump, even when the
// preceding null assertion does not stop execution.
#define CLUMPWORLDASSERTS(world, clump)                                      \
    do {                                                                     \
        GEASSERT(worldObjModule.numInstances);                               \
        GEASSERT(world);                                                     \
        GEASSERT(!(world) || (world)->object.type == geOBJECTTYPEWORLD);     \
        GEASSERT(clump);                                                     \
        GEASSERT(!(clump) || (clump)->object.type == geOBJECTTYPECLUMP);     \
    } while (0)

// The member helpers are passed to the clump's for-all walks; each takes the world through the
// walk's untyped data pointer.
static GpAtomic *WorldAddClumpAtomic(GpAtomic *atomic, void *world);
static GpLight *WorldAddClumpLight(GpLight *light, void *world);
static GeCamera *WorldAddClumpCamera(GeCamera *camera, void *world);
static GpAtomic *WorldRemoveClumpAtomic(GpAtomic *atomic, void *world);
static GpLight *WorldRemoveClumpLight(GpLight *light, void *world);
static GeCamera *WorldRemoveClumpCamera(GeCamera *camera, void *world);
static void WorldUnlinkClump(GpWorld *world, GpClump *clump);

// ---------------------------------------------------------------------------
// Extension

void *WorldInitClumpExt(void *object, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    // A new clump starts outside any world, with its query value set from the current frustum
    // query.
    GpClumpWorldExt *ext = WORLDCLUMPEXT(object);
    ext->world = NULL;
    ext->queryValue = _gpWorldObjFrustumQuery();
    return object;
}

void *WorldDeInitClumpExt(void *object, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    GpClump *clump = (GpClump *)object;
    GpClumpWorldExt *ext = WORLDCLUMPEXT(clump);
    // Destroying a clump that is still in a world is flagged by the assertion and the message, and
    // then recovered from by unlinking the clump and clearing its world.
    if (ext->world)
    {
        GEASSERT(!ext->world);
        GEMESSAGE("Clump destroyed whilst still in a world");
        // Its members leave through their own destructors; the clump must not
        // stay listed in the world.
        WorldUnlinkClump(ext->world, clump);
        ext->world = NULL;
    }
    return object;
}

void *WorldCopyClumpExt(void *dst, const void *src, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    // A copy of a clump that is in a world joins the same world through GpWorldAddClump, together
    // with whatever atomics, lights and cameras the copy holds when this runs. A copy of a clump
    // outside any world stays outside too.
    GpWorld *world = WORLDCLUMPEXT(src)->world;
    if (world)
        GpWorldAddClump(world, (GpClump *)dst);
    return dst;
}

// ---------------------------------------------------------------------------
// Clumps in worlds

GpWorld *GpWorldAddClump(GpWorld *world, GpClump *clump)
{
    CLUMPWORLDASSERTS(world, clump);
    GECHECK(world && clump, NULL);
    GpClumpWorldExt *ext = WORLDCLUMPEXT(clump);
    GEASSERT(!ext->world);
    GeFrame *frame = GpClumpGetFrame(clump);
    // The clump is listed, counted and given its world before any member is added. Its members are
    // then added in the order atomics, lights, cameras.
    GeLinkListAddLLLink(&world->clumpList, &clump->inWorldLink);
    world->numClumpsInWorld++;
    ext->world = world;
    GpClumpForAllAtomics(clump, WorldAddClumpAtomic, world);
    GpClumpForAllLights(clump, WorldAddClumpLight, world);
    GpClumpForAllCameras(clump, WorldAddClumpCamera, world);
    // The frame update runs only after every member has joined the world. A clump without a frame
    // skips this step.
    if (frame)
    {
        GeMatrixOptimize(GeFrameGetMatrix(frame), NULL);
        GeFrameUpdateObjects(frame);
    }
    // The query value is refreshed on every add, in the same way as the extension's initializer
    // sets it.
    ext->queryValue = _gpWorldObjFrustumQuery();
    return world;
}

GpWorld *GpWorldRemoveClump(GpWorld *world, GpClump *clump)
{
    CLUMPWORLDASSERTS(world, clump);
    GECHECK(world && clump, NULL);
    GpClumpWorldExt *ext = WORLDCLUMPEXT(clump);
    // Removing a clump that is in no world is an error. It returns NULL without touching any
    // member.
    if (!ext->world)
    {
        GPWORLDERROR(E_GP_WORLD_CLUMPNOTINWORLD);
        return NULL;
    }
    GEASSERT(ext->world == world);
    // Unlinking and member removal use the world recorded in the clump's extension. The argument
    // is only asserted equal to it, and it is the value returned.
    GpWorld *inWorld = ext->world;
    WorldUnlinkClump(inWorld, clump);
    // The clump leaves the world's list first. The helpers below then remove only those members
    // that are still in this world.
    GpClumpForAllAtomics(clump, WorldRemoveClumpAtomic, inWorld);
    GpClumpForAllLights(clump, WorldRemoveClumpLight, inWorld);
    GpClumpForAllCameras(clump, WorldRemoveClumpCamera, inWorld);
    ext->world = NULL;
    return world;
}

GpWorld *GpClumpGetWorld(const GpClump *clump)
{
    GEASSERT(worldObjModule.numInstances);
    GECHECK(clump, NULL);
    // This is NULL while the clump is in no world.
    return WORLDCLUMPEXT(clump)->world;
}

// ---------------------------------------------------------------------------
// Internal helpers

static GpAtomic *WorldAddClumpAtomic(GpAtomic *atomic, void *world)
{
    GpWorldAddAtomic((GpWorld *)world, atomic);
    return atomic;
}

static GpLight *WorldAddClumpLight(GpLight *light, void *world)
{
    GpWorldAddLight((GpWorld *)world, light);
    return light;
}

static GeCamera *WorldAddClumpCamera(GeCamera *camera, void *world)
{
    GpWorldAddCamera((GpWorld *)world, camera);
    return camera;
}

// Members never added, or moved to another world, are left alone.
static GpAtomic *WorldRemoveClumpAtomic(GpAtomic *atomic, void *world)
{
    if (GpAtomicGetWorld(atomic) == world)
        GpWorldRemoveAtomic((GpWorld *)world, atomic);
    return atomic;
}

static GpLight *WorldRemoveClumpLight(GpLight *light, void *world)
{
    if (GpLightGetWorld(light) == world)
        GpWorldRemoveLight((GpWorld *)world, light);
    return light;
}

static GeCamera *WorldRemoveClumpCamera(GeCamera *camera, void *world)
{
    if (GeCameraGetWorld(camera) == world)
        GpWorldRemoveCamera((GpWorld *)world, camera);
    return camera;
}

// Takes the clump out of the world's list, moving an iteration cursor that
// stands on it to the next clump.
static void WorldUnlinkClump(GpWorld *world, GpClump *clump)
{
    world->numClumpsInWorld--;
    // Example: a walk over the world's clumps has its cursor on this clump. The cursor moves to
    // the next link, so the walk continues from the following clump instead of from an unlinked
    // one.
    if (world->currentClumpLink == &clump->inWorldLink)
        world->currentClumpLink = clump->inWorldLink.next;
    GeLLLinkRemove(&clump->inWorldLink);
    // The clump's own links are cleared, so it keeps no pointers into the world's list once it is
    // out of it.
    clump->inWorldLink.next = clump->inWorldLink.prev = NULL;
}

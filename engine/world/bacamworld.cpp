// bacamworld.cpp - cameras in worlds: the camera's world extension and its
// hooks (begin-update makes the camera's world current and advances the
// render frame; every sync rebuilds the list of sectors in the frustum),
// the walks over that list, and world rendering, which draws each listed
// sector and then its tied atomics once per camera update.
#include "world/baworobj.h"

#include <cmath>

#include "world/baworldplugin.h"
#include "world/baworlderr.h"
#include "world/baworobjimpl.h"

// The frustum list grows by this many entries.
#define gpFRUSTUMSECTORSGROWTH 50
#define gpFRUSTUMSECTORSHINT (geMEMHINTGROWABLE | geMEMHINTOBJECT | gpID_WORLDMODULE)

// Shared by adding and removing; the world's type is checked only when a world is given.
#define CAMERAWORLDASSERTS(world, camera)                                    \
    do {                                                                     \
        GEASSERT(worldObjModule.numInstances);                               \
        GEASSERT(world);                                                     \
        GEASSERT(!(world) || (world)->object.type == geOBJECTTYPEWORLD);     \
        GEASSERT(camera);                                                    \
    } while (0)

static void CameraGatherFrustumSectors(GeCamera *camera, GpCameraWorldExt *ext);
static BOOL SectorsInFrustumAddSpace(GpCameraWorldExt *ext);
static BOOL SectorOutsideFrustum(const GeCamera *camera, const GpWorldSector *sector);

// ---------------------------------------------------------------------------
// Extension and hooks

void *WorldInitCameraExt(void *object, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    GeCamera *camera = (GeCamera *)object;
    GpCameraWorldExt *ext = WORLDCAMERAEXT(camera);
    ext->frustumSectors = NULL;
    ext->space = 0;
    ext->numSectors = 0;
    ext->world = NULL;
    // The camera's previous begin, end and sync hooks are kept so the world hooks can chain to
    // them and deinit can put them back; the frustum list starts empty with no space and is first
    // grown by a sync in a world.
    ext->savedBeginUpdate = camera->beginUpdate;
    ext->savedEndUpdate = camera->endUpdate;
    ext->savedSync = camera->object.syncCallback;
    camera->beginUpdate = WorldCameraBeginUpdate;
    camera->endUpdate = WorldCameraEndUpdate;
    camera->object.syncCallback = WorldCameraSync;
    return object;
}

void *WorldDeInitCameraExt(void *object, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    GeCamera *camera = (GeCamera *)object;
    GpCameraWorldExt *ext = WORLDCAMERAEXT(camera);
    // A camera still in a world is taken out only if that world is still registered, so a world
    // already gone is not touched.
    if (ext->world)
    {
        GEMESSAGE("Camera destroyed whilst still in a world");
        if (_gpWorldIsRegistered(ext->world))
            GpWorldRemoveCamera(ext->world, camera);
        ext->world = NULL;
    }
    if (ext->frustumSectors)
        GeFree(ext->frustumSectors);
    ext->frustumSectors = NULL;
    ext->space = 0;
    ext->numSectors = 0;
    // The hooks are restored only after the list is freed and the world link is cleared.
    camera->beginUpdate = ext->savedBeginUpdate;
    camera->endUpdate = ext->savedEndUpdate;
    camera->object.syncCallback = ext->savedSync;
    return object;
}

void *WorldCopyCameraExt(void *dst, const void *src, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    // The copy gets its own empty list instead of the source's pointer, so the two cameras never
    // free the same array.
    GpCameraWorldExt *ext = WORLDCAMERAEXT(dst);
    ext->frustumSectors = NULL;
    ext->space = 0;
    ext->numSectors = 0;
    ext->world = NULL;
    GpWorld *world = WORLDCAMERAEXT(src)->world;
    // The copy joins the source's world; its list is built on its next sync.
    if (world)
        GpWorldAddCamera(world, (GeCamera *)dst);
    return dst;
}

// The bumped frame counter is what WorldSectorRender compares with each atomic's renderFrame, so a
// new update lets every atomic be drawn again.
GeCamera *WorldCameraBeginUpdate(GeCamera *camera)
{
    GpCameraWorldExt *ext = WORLDCAMERAEXT(camera);
    GESRCGLOBAL(currentWorld) = ext->world;
    GESRCGLOBAL(frameCounter)++;
    return ext->savedBeginUpdate(camera);
}

GeCamera *WorldCameraEndUpdate(GeCamera *camera)
{
    GESRCGLOBAL(currentWorld) = NULL;
    return WORLDCAMERAEXT(camera)->savedEndUpdate(camera);
}

// Runs the previous sync first and stops if it fails; a camera in no world keeps its list
// untouched, otherwise the list is rebuilt and the renderer told the world's order.
GeObjectHasFrame *WorldCameraSync(GeObjectHasFrame *object)
{
    GeCamera *camera = (GeCamera *)object;
    GpCameraWorldExt *ext = WORLDCAMERAEXT(camera);
    if (!ext->savedSync(object))
        return NULL;
    if (!ext->world)
        return object;
    GEASSERT(ext->world->object.type == geOBJECTTYPEWORLD);
    CameraGatherFrustumSectors(camera, ext);
    // The hint function may be absent; it gets TRUE only for front-to-back worlds.
    GeStandardFunc hint = GESRCGLOBAL(standardFunctions)[geSTANDARDHINTRENDERF2B];
    if (hint)
        hint(NULL, NULL, ext->world->renderOrder == gpWORLDRENDERFRONT2BACK);
    return object;
}

// ---------------------------------------------------------------------------
// Cameras in worlds

GpWorld *GpWorldAddCamera(GpWorld *world, GeCamera *camera)
{
    // Adding does not build the frustum list; that happens on the camera's next sync. The camera
    // must not already be in a world.
    CAMERAWORLDASSERTS(world, camera);
    GECHECK(camera, NULL);
    GpCameraWorldExt *ext = WORLDCAMERAEXT(camera);
    GEASSERT(!ext->world);
    if (GeCameraGetFrame(camera))
        GeFrameUpdateObjects(GeCameraGetFrame(camera));
    ext->world = world;
    return world;
}

GpWorld *GpWorldRemoveCamera(GpWorld *world, GeCamera *camera)
{
    CAMERAWORLDASSERTS(world, camera);
    GECHECK(camera, NULL);
    GpCameraWorldExt *ext = WORLDCAMERAEXT(camera);
    GEASSERT(ext->world == world);
    // A camera in no world gives NULL; otherwise the count is cleared so no stale list is walked,
    // while the array is kept for reuse.
    if (!ext->world)
        return NULL;
    ext->world = NULL;
    ext->numSectors = 0;
    return world;
}

GpWorld *GeCameraGetWorld(const GeCamera *camera)
{
    GECHECK(camera, NULL);
    return WORLDCAMERAEXT(camera)->world;
}

void _geCameraAssertWorld(const GeCamera *camera, const GpWorld *world)
{
    const GpCameraWorldExt *cameraExt = WORLDCAMERAEXT(camera);
    GEASSERT(cameraExt->world == world);
    (void)cameraExt;
}

// Walks the list built by the last sync, in its order; a callback returning NULL stops the walk.
GeCamera *GeCameraForAllSectorsInFrustum(GeCamera *camera, GpWorldSectorCallBack callback,
                                         void *data)
{
    GEASSERT(worldObjModule.numInstances);
    GECHECK(camera, NULL);
    GECHECK(callback, NULL);
    GpCameraWorldExt *ext = WORLDCAMERAEXT(camera);
    for (GeInt32 i = 0; i < ext->numSectors; i++)
    {
        GEASSERT(ext->frustumSectors[i]);
        if (!callback(ext->frustumSectors[i], data))
            break;
    }
    return camera;
}

// Calls each clump's own callback once for clumps with an atomic whose world bounding sphere is
// not outside the frustum. A clump spanning several sectors is met again, but its query value
// already matches and it is skipped.
GeCamera *GeCameraForAllClumpsInFrustum(GeCamera *camera, void *data)
{
    GEASSERT(worldObjModule.numInstances);
    GECHECK(camera, NULL);
    GpCameraWorldExt *ext = WORLDCAMERAEXT(camera);
    GEASSERT(ext->world);
    GeUInt32 query = _gpWorldObjNextFrustumQuery();
    // The placeholder is spliced after the current link so the callback may unlink the current
    // atomic; the walk then goes on from the placeholder's next link. Its null atomic makes any
    // walk that meets it skip it.
    GpTie placeholder = {{NULL, NULL}, NULL, {NULL, NULL}, NULL};
    for (GeInt32 i = 0; i < ext->numSectors; i++)
    {
        GeLinkList *list = &ext->frustumSectors[i]->collAtomicsInWorldSector;
        for (GeLink *link = GeLinkListGetFirstLLLink(list);
             link != GeLinkListGetTerminator(list);)
        {
            GpTie *tie = GELLLINKGETDATA(link, GpTie, sectorLink);
            // An atomic with no clump is skipped, as is a placeholder tie with no atomic.
            GpClump *clump = tie->atomic ? GpAtomicGetClump(tie->atomic) : NULL;
            if (!clump || WORLDCLUMPEXT(clump)->queryValue == query)
            {
                link = link->next;
                continue;
            }
            const GeSphere *sphere = GpAtomicGetWorldBoundingSphere(tie->atomic);
            if (!sphere || GeCameraFrustumTestSphere(camera, sphere) == geSPHEREOUTSIDE)
            {
                link = link->next;
                continue;
            }
            WORLDCLUMPEXT(clump)->queryValue = query;
            _gpWorldSplicePlaceholder(&placeholder.sectorLink, link);
            GpClump *result = clump->callback(clump, data);
            link = placeholder.sectorLink.next;
            GeLLLinkRemove(&placeholder.sectorLink);
            // A NULL result stops the whole walk, after the placeholder is unlinked.
            if (!result)
                return camera;
        }
    }
    return camera;
}

GeCamera *GeCameraForAllAtomicsInFrustum(GeCamera *camera, GpAtomicCallBack callback,
                                         void *data)
{
    GEASSERT(worldObjModule.numInstances);
    GECHECK(camera, NULL);
    GECHECK(callback, NULL);
    GpCameraWorldExt *ext = WORLDCAMERAEXT(camera);
    GEASSERT(ext->world);
    // renderFrame is 16 bits wide, so the query is cut to 16 bits to compare with it.
    GeUInt16 query = (GeUInt16)_gpWorldObjNextFrustumQuery();
    GpTie placeholder = {{NULL, NULL}, NULL, {NULL, NULL}, NULL};
    for (GeInt32 i = 0; i < ext->numSectors; i++)
    {
        GeLinkList *list = &ext->frustumSectors[i]->collAtomicsInWorldSector;
        for (GeLink *link = GeLinkListGetFirstLLLink(list);
             link != GeLinkListGetTerminator(list);)
        {
            GpAtomic *atomic = GELLLINKGETDATA(link, GpTie, sectorLink)->atomic;
            if (!atomic || atomic->renderFrame == query)
            {
                link = link->next;
                continue;
            }
            const GeSphere *sphere = GpAtomicGetWorldBoundingSphere(atomic);
            if (!sphere || GeCameraFrustumTestSphere(camera, sphere) == geSPHEREOUTSIDE)
            {
                link = link->next;
                continue;
            }
            atomic->renderFrame = query;
            _gpWorldSplicePlaceholder(&placeholder.sectorLink, link);
            GpAtomic *result = callback(atomic, data);
            link = placeholder.sectorLink.next;
            GeLLLinkRemove(&placeholder.sectorLink);
            if (!result)
                return camera;
        }
    }
    return camera;
}

// Draws with the current camera, which must be in this world, in the order of its frustum list,
// which follows the world's render order.
GpWorld *GpWorldRender(GpWorld *world)
{
    GEASSERT(worldObjModule.numInstances);
    GECHECK(world, NULL);
    GeCamera *camera = GESRCGLOBAL(curCamera);
    GECHECK(camera, NULL);
    _geCameraAssertWorld(camera, world);
    GeCameraForAllSectorsInFrustum(camera, WorldSectorRender, world);
    return world;
}

// If the sector itself fails to render its atomics are skipped, but the sector is still returned
// so the walk goes on.
GpWorldSector *WorldSectorRender(GpWorldSector *sector, void *data)
{
    (void)data;
    if (!GpWorldSectorRender(sector))
        return sector;
    // The count set by WorldCameraBeginUpdate for this update.
    GeUInt16 frame = GESRCGLOBAL(frameCounter);
    GeCamera *camera = GESRCGLOBAL(curCamera);
    GeLinkList *list = &sector->collAtomicsInWorldSector;
    for (GeLink *link = GeLinkListGetFirstLLLink(list); link != GeLinkListGetTerminator(list);
         link = link->next)
    {
        GpAtomic *atomic = GELLLINKGETDATA(link, GpTie, sectorLink)->atomic;
        // Atomics without the render flag, and those already handled this update, are passed over.
        if (!atomic || !(GpAtomicGetFlags(atomic) & gpATOMICRENDER) ||
            atomic->renderFrame == frame)
            continue;
        // Drawn at most once per update, and tested at most once.
        const GeSphere *sphere = GpAtomicGetWorldBoundingSphere(atomic);
        GEASSERT(sphere);
        if (sphere && GeCameraFrustumTestSphere(camera, sphere) != geSPHEREOUTSIDE)
            GpAtomicRender(atomic);
        atomic->renderFrame = frame;
    }
    return sector;
}

// ---------------------------------------------------------------------------
// Internal helpers

// Rebuilds the camera's list: plane sectors are tested against the frustum
// box on their axis, world sectors against the six planes.
static void CameraGatherFrustumSectors(GeCamera *camera, GpCameraWorldExt *ext)
{
    GpWorld *world = ext->world;
    GeFrame *frame = GeCameraGetFrame(camera);
    GeV3d position = {0.0f, 0.0f, 0.0f};
    // A camera with no frame counts as at the origin; the position only picks the near side of a
    // plane.
    if (frame)
        position = GeFrameGetLTM(frame)->pos;
    const GeBBox box = camera->frustumBoundBox;
    BOOL backToFront = world->renderOrder == gpWORLDRENDERBACK2FRONT;
    GpSector *pending[gpWORLDMAXTREEDEPTH];
    GeInt32 numPending = 0;
    GeInt32 found = 0;
    for (GpSector *sector = world->rootSector; sector;)
    {
        if (!GpSectorIsWorldSector(sector))
        {
            GpPlaneSector *plane = (GpPlaneSector *)sector;
            // A negative t1 sends the walk left, a negative t2 right. With leftValue 10,
            // rightValue 8 and the box spanning 5 to 12, t1 = -5 and t2 = -4, so both sides are
            // visited; spanning 11 to 12, t1 = 1 and only the right is taken. When neither is
            // negative the right side is taken.
            GeReal t1 = GpSectorAxis(&box.inf, plane->type) - plane->leftValue;
            GeReal t2 = plane->rightValue - GpSectorAxis(&box.sup, plane->type);
            // The sign bit decides, so that -0.0 reaches the side.
            BOOL reachesLeft = std::signbit(t1);
            BOOL reachesRight = std::signbit(t2);
            if (reachesLeft && reachesRight)
            {
                // A position exactly on the plane's value counts as the left side.
                BOOL nearIsRight = GpSectorAxis(&position, plane->type) > plane->value;
                GpSector *nearSide = nearIsRight ? plane->rightSubTree : plane->leftSubTree;
                GpSector *farSide = nearIsRight ? plane->leftSubTree : plane->rightSubTree;
                // A full pending stack ends the gather, keeping the sectors found so far.
                if (numPending >= gpWORLDMAXTREEDEPTH)
                {
                    GEASSERT(numPending < gpWORLDMAXTREEDEPTH);
                    break;
                }
                // Back-to-front visits the far side first and keeps the near side for later, any
                // other order the reverse, so the list comes out in render order.
                pending[numPending++] = backToFront ? nearSide : farSide;
                sector = backToFront ? farSide : nearSide;
            }
            else if (reachesLeft)
                sector = plane->leftSubTree;
            else
                sector = plane->rightSubTree;
            continue;
        }
        GpWorldSector *worldSector = (GpWorldSector *)sector;
        if (!SectorOutsideFrustum(camera, worldSector))
        {
            // The list grows by 50 when full; if that fails the gather stops with what it has.
            if (found == ext->space && !SectorsInFrustumAddSpace(ext))
                break;
            ext->frustumSectors[found++] = worldSector;
        }
        sector = numPending > 0 ? pending[--numPending] : NULL;
    }
    // The count is stored even when the gather stopped early.
    ext->numSectors = found;
}

// On failure ext is left unchanged; with space 50 the request is for 100 pointers.
static BOOL SectorsInFrustumAddSpace(GpCameraWorldExt *ext)
{
    size_t bytes = sizeof(GpWorldSector *) * (size_t)(ext->space + gpFRUSTUMSECTORSGROWTH);
    GpWorldSector **grown =
        ext->frustumSectors
            ? (GpWorldSector **)GeRealloc(ext->frustumSectors, bytes, gpFRUSTUMSECTORSHINT)
            : (GpWorldSector **)GeMalloc(bytes, gpFRUSTUMSECTORSHINT);
    if (!grown)
    {
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)bytes);
        return FALSE;
    }
    ext->frustumSectors = grown;
    ext->space += gpFRUSTUMSECTORSGROWTH;
    return TRUE;
}

// Wholly outside some plane: even the box corner nearest the inside lies
// beyond it. A corner exactly on the plane is inside.
static BOOL SectorOutsideFrustum(const GeCamera *camera, const GpWorldSector *sector)
{
    const GeBBox *box = &sector->boundingBox;
    for (const GeFrustumPlane &plane : camera->frustumPlanes)
    {
        GeV3d corner = {plane.selectX ? box->inf.x : box->sup.x,
                        plane.selectY ? box->inf.y : box->sup.y,
                        plane.selectZ ? box->inf.z : box->sup.z};
        // With normal (1, 0, 0) and distance 5, a chosen corner at x = 6 gives 1 and is outside;
        // at x = 5 it gives 0 and is not.
        if (GeV3dDotProduct(&plane.plane.normal, &corner) - plane.plane.distance > 0.0f)
            return TRUE;
    }
    return FALSE;
}

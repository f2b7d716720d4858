// bawidelight.cpp - the wide lights of a world: the choice of the tree nodes
// a wide light is tied to, the world's hash of the nodes that hold ties, and
// the walks that give a sector or an atomic the wide lights near it.
//
// A light's nodes start as the root; while it has fewer than
// gpWIDELIGHTMOSTNODES, the node whose region the box leaves the most of
// (by volume) is replaced by its two sides. Below a plane whose one side
// only the box reaches the walk goes straight on, and a node whose region
// the box covers is kept whole, so a light that reaches every sector keeps
// one tie. The nodes are disjoint subtrees: a sector's path meets at most
// one of a light's nodes.
#include "world/bawidelight.h"

#include "world/basectorwalk.h"
#include "world/baworldplugin.h"
#include "world/baworobjimpl.h"

GeUInt64 _gpWideLightTests = 0;

// A node chosen for a light's box: the subtree, its region, and the volume
// of the region the box leaves (0 for a world sector, which is not split).
struct WideChoice
{
    GpSector *sector;
    GeBBox region;
    double waste;
};

static GeInt32 ChooseNodes(const GpWorld *world, const GeBBox *box, WideChoice *chosen);
static BOOL Descend(const GeBBox *box, WideChoice *choice);
static double Waste(const GeBBox *box, const GeBBox *region);
static GpWideLightNode *FindNode(const GpWideLightIndex *index, const GpSector *sector);
static GpWideLightNode *AddNode(GpWideLightIndex *index, GpSector *sector);
static void ReleaseNode(GpWideLightIndex *index, GpWideLightNode *node);
static BOOL Rehash(GpWideLightIndex *index, GeUInt32 numBuckets);
static GeUInt32 Bucket(const GpWideLightIndex *index, const GpSector *sector);
static GeInt32 SectorPath(const GpWorld *world, const GpWorldSector *sector, GpSector **path);
static BOOL ForAllNodeLights(GpWideLightIndex *index, GpWideLightNode *node,
                             const GpWorldSector *sector, GpLightCallBack callback, void *data);
static BOOL BoxReachesSector(const GeBBox *box, const GpWorldSector *sector);

#define gpWIDELIGHTHASHHINT (geMEMHINTENGINE | gpID_WORLDMODULE)

// ---------------------------------------------------------------------------
// Ties

BOOL _gpWideLightTie(GpWorld *world, GpLight *light, const GeBBox *box)
{
    GECHECK(GPWORLDOBJGLOBAL(lightTieFreeList), FALSE);
    WideChoice chosen[gpWIDELIGHTMOSTNODES];
    const GeInt32 count = ChooseNodes(world, box, chosen);
    for (GeInt32 i = 0; i < count; i++)
    {
        GpWideLightNode *node = FindNode(&world->wideLights, chosen[i].sector);
        if (!node)
            node = AddNode(&world->wideLights, chosen[i].sector);
        if (!node)
            return FALSE;
        GpLightTie *tie =
            (GpLightTie *)GeFreeListAlloc(GPWORLDOBJGLOBAL(lightTieFreeList), gpTIEHINT);
        if (!tie)
        {
            if (GeLinkListEmpty(&node->ties))
                ReleaseNode(&world->wideLights, node);
            return FALSE;
        }
        tie->light = light;
        tie->sector = NULL;
        GeLinkListAddLLLink(&node->ties, &tie->sectorLink);
        GeLinkListAddLLLink(&light->WorldSectorsInLight, &tie->lightLink);
    }
    return TRUE;
}

void _gpWideLightUntie(GpWorld *world, GpLightTie *tie)
{
    // Alone in its node's list, the tie has the list's terminator on both
    // sides: the node goes with it. (A walk's placeholder beside it keeps the
    // node for the walk, which lets it go when it is done.)
    GeLink *terminator = tie->sectorLink.next == tie->sectorLink.prev ? tie->sectorLink.next : NULL;
    _gpLightTieDestroy(tie);
    if (terminator)
        ReleaseNode(&world->wideLights, GELLLINKGETDATA(terminator, GpWideLightNode, ties));
}

BOOL _gpLightGetBox(GpLight *light, GeBBox *box)
{
    GeFrame *frame = GpLightGetFrame(light);
    if (!frame)
        return FALSE;
    const GeV3d *position = &GeFrameGetLTM(frame)->pos;
    GeReal radius = light->radius;
    box->inf = {position->x - radius, position->y - radius, position->z - radius};
    box->sup = {position->x + radius, position->y + radius, position->z + radius};
    return TRUE;
}

// ---------------------------------------------------------------------------
// Walks

GpWorld *_gpWorldForAllWideLights(GpWorld *world, const GpWorldSector *sector,
                                  GpLightCallBack callback, void *data)
{
    if (!world->wideLights.numNodes)
        return world;
    GpSector *path[gpWORLDMAXTREEDEPTH + 1];
    const GeInt32 length = SectorPath(world, sector, path);
    // Each node is found again after the callbacks of the one before, which
    // may have taken it back.
    for (GeInt32 i = 0; i < length; i++)
    {
        GpWideLightNode *node = FindNode(&world->wideLights, path[i]);
        if (node && !ForAllNodeLights(&world->wideLights, node, sector, callback, data))
            return NULL;
    }
    return world;
}

void _gpWorldForAllWideLightsNear(GpWorld *world, const GeSphere *sphere,
                                  GpLightCallBack callback, void *data)
{
    if (!world->wideLights.numNodes || !world->rootSector)
        return;
    const GeV3d *c = &sphere->center;
    const GeReal r = sphere->radius;
    const GeBBox box = {{c->x + r, c->y + r, c->z + r}, {c->x - r, c->y - r, c->z - r}};
    // The tie walk's sides, with the planes on the way looked at too.
    GpSectorWalk walk;
    GpSectorWalkInit(&walk);
    for (GpSector *sector = world->rootSector; sector;)
    {
        GpWideLightNode *node = FindNode(&world->wideLights, sector);
        if (node && !ForAllNodeLights(&world->wideLights, node, NULL, callback, data))
            return;
        if (GpSectorIsWorldSector(sector))
        {
            sector = GpSectorWalkPop(&walk);
            continue;
        }
        GpPlaneSector *plane = (GpPlaneSector *)sector;
        const BOOL left = GpSectorAxis(&box.inf, plane->type) < plane->leftValue;
        const BOOL right = GpSectorAxis(&box.sup, plane->type) > plane->rightValue;
        if (left && right && !GpSectorWalkPush(&walk, plane->rightSubTree))
            return;
        sector = left ? plane->leftSubTree : right ? plane->rightSubTree : GpSectorWalkPop(&walk);
    }
}

// ---------------------------------------------------------------------------
// Internal helpers

// The nodes for the box (at most gpWIDELIGHTMOSTNODES), in chosen.
static GeInt32 ChooseNodes(const GpWorld *world, const GeBBox *box, WideChoice *chosen)
{
    GeInt32 count = 0;
    chosen[0] = {world->rootSector, world->boundingBox, 0.0};
    if (world->rootSector && Descend(box, &chosen[0]))
        count = 1;
    while (count < gpWIDELIGHTMOSTNODES)
    {
        GeInt32 widest = -1;
        for (GeInt32 i = 0; i < count; i++)
        {
            if (chosen[i].waste > 0.0 && (widest < 0 || chosen[i].waste > chosen[widest].waste))
                widest = i;
        }
        if (widest < 0)
            break;
        // The box reaches both sides of the node's plane.
        const GpPlaneSector *plane = (const GpPlaneSector *)chosen[widest].sector;
        WideChoice sides[2] = {chosen[widest], chosen[widest]};
        sides[0].sector = plane->leftSubTree;
        *GpSectorAxisRef(&sides[0].region.sup, plane->type) = plane->leftValue;
        sides[1].sector = plane->rightSubTree;
        *GpSectorAxisRef(&sides[1].region.inf, plane->type) = plane->rightValue;
        chosen[widest] = chosen[--count];
        for (WideChoice &side : sides)
        {
            if (Descend(box, &side))
                chosen[count++] = side;
        }
    }
    return count;
}

// From the choice's node down the one side the box reaches while it reaches
// one only, by the comparisons of the tie walk; then its waste. FALSE when
// the box reaches neither side of a plane (between sides that leave a gap).
static BOOL Descend(const GeBBox *box, WideChoice *choice)
{
    while (!GpSectorIsWorldSector(choice->sector))
    {
        const GpPlaneSector *plane = (const GpPlaneSector *)choice->sector;
        const BOOL left = GpSectorAxis(&box->inf, plane->type) < plane->leftValue;
        const BOOL right = GpSectorAxis(&box->sup, plane->type) > plane->rightValue;
        if (left && right)
        {
            choice->waste = Waste(box, &choice->region);
            return TRUE;
        }
        if (left)
        {
            *GpSectorAxisRef(&choice->region.sup, plane->type) = plane->leftValue;
            choice->sector = plane->leftSubTree;
        }
        else if (right)
        {
            *GpSectorAxisRef(&choice->region.inf, plane->type) = plane->rightValue;
            choice->sector = plane->rightSubTree;
        }
        else
            return FALSE;
    }
    choice->waste = 0.0;
    return TRUE;
}

// The volume of the region that the box leaves; an axis on which the region
// is flat counts for neither. Not a number (never split) for a region
// without bounds.
static double Waste(const GeBBox *box, const GeBBox *region)
{
    double whole = 1.0, reached = 1.0;
    for (GeInt32 axis = 0; axis < 12; axis += 4)
    {
        const double inf = GpSectorAxis(&region->inf, axis), sup = GpSectorAxis(&region->sup, axis);
        if (!(sup > inf))
            continue;
        const double from = inf > GpSectorAxis(&box->inf, axis) ? inf : GpSectorAxis(&box->inf, axis);
        const double to = sup < GpSectorAxis(&box->sup, axis) ? sup : GpSectorAxis(&box->sup, axis);
        whole *= sup - inf;
        reached *= to > from ? to - from : 0.0;
    }
    return whole - reached;
}

static GpWideLightNode *FindNode(const GpWideLightIndex *index, const GpSector *sector)
{
    if (!index->numNodes)
        return NULL;
    for (GpWideLightNode *node = index->buckets[Bucket(index, sector)]; node; node = node->next)
    {
        if (node->sector == sector)
            return node;
    }
    return NULL;
}

// A node without ties, in the hash; NULL when memory ran out.
static GpWideLightNode *AddNode(GpWideLightIndex *index, GpSector *sector)
{
    // The buckets grow with the nodes; a hash that cannot grow works on with
    // longer chains.
    if (index->numNodes >= index->numBuckets &&
        !Rehash(index, index->numBuckets ? index->numBuckets * 2 : 16) && !index->buckets)
        return NULL;
    GECHECK(GPWORLDOBJGLOBAL(wideLightNodeFreeList), NULL);
    GpWideLightNode *node = (GpWideLightNode *)GeFreeListAlloc(
        GPWORLDOBJGLOBAL(wideLightNodeFreeList), gpTIEHINT);
    if (!node)
    {
        if (!index->numNodes)
            Rehash(index, 0);
        return NULL;
    }
    GeLinkListInitialize(&node->ties);
    node->sector = sector;
    GpWideLightNode **bucket = &index->buckets[Bucket(index, sector)];
    node->next = *bucket;
    *bucket = node;
    index->numNodes++;
    return node;
}

// Takes the node (whose list is empty) out of the hash; the last node takes
// the buckets with it.
static void ReleaseNode(GpWideLightIndex *index, GpWideLightNode *node)
{
    GpWideLightNode **link = &index->buckets[Bucket(index, node->sector)];
    while (*link != node)
        link = &(*link)->next;
    *link = node->next;
    GeFreeListFree(GPWORLDOBJGLOBAL(wideLightNodeFreeList), node);
    if (!--index->numNodes)
        Rehash(index, 0);
}

// Spreads the nodes over numBuckets buckets (none: frees them). FALSE, the
// hash as it was, when memory ran out.
static BOOL Rehash(GpWideLightIndex *index, GeUInt32 numBuckets)
{
    GpWideLightNode **buckets = NULL;
    if (numBuckets)
    {
        buckets = (GpWideLightNode **)GeMalloc(numBuckets * sizeof(GpWideLightNode *),
                                               gpWIDELIGHTHASHHINT);
        if (!buckets)
            return FALSE;
        for (GeUInt32 b = 0; b < numBuckets; b++)
            buckets[b] = NULL;
    }
    GpWideLightNode **old = index->buckets;
    const GeUInt32 oldCount = index->numBuckets;
    index->buckets = buckets;
    index->numBuckets = numBuckets;
    for (GeUInt32 b = 0; b < oldCount; b++)
    {
        for (GpWideLightNode *node = old[b], *next; node; node = next)
        {
            next = node->next;
            GpWideLightNode **bucket = &buckets[Bucket(index, node->sector)];
            node->next = *bucket;
            *bucket = node;
        }
    }
    if (old)
        GeFree(old);
    return TRUE;
}

static GeUInt32 Bucket(const GpWideLightIndex *index, const GpSector *sector)
{
    const GeUInt64 hash = (GeUInt64)(uintptr_t)sector * 0x9E3779B97F4A7C15ull;
    return (GeUInt32)(hash >> 32) & (index->numBuckets - 1);
}

// The nodes from the root down to the sector, root first, in path; their
// count, 0 when the sector is not in the world's tree. The sector's region
// lies within the side of each plane above it, and so does its centre; the
// walk follows the sides the centre lies in, both where they overlap.
static GeInt32 SectorPath(const GpWorld *world, const GpWorldSector *sector, GpSector **path)
{
    const GeBBox *region = &sector->boundingBox;
    const GeV3d centre = {(region->inf.x + region->sup.x) / 2, (region->inf.y + region->sup.y) / 2,
                          (region->inf.z + region->sup.z) / 2};
    GpSector *pending[gpWORLDMAXTREEDEPTH];
    GeInt32 pendingDepth[gpWORLDMAXTREEDEPTH];
    GeInt32 numPending = 0;
    GpSector *node = world->rootSector;
    GeInt32 depth = 0;
    while (node)
    {
        path[depth] = node;
        if (node == (const GpSector *)sector)
            return depth + 1;
        GpSector *next = NULL;
        if (!GpSectorIsWorldSector(node) && depth < gpWORLDMAXTREEDEPTH)
        {
            const GpPlaneSector *plane = (const GpPlaneSector *)node;
            const GeReal at = GpSectorAxis(&centre, plane->type);
            const BOOL left = at <= plane->leftValue;
            const BOOL right = at >= plane->rightValue;
            if (left && right && numPending < gpWORLDMAXTREEDEPTH)
            {
                pendingDepth[numPending] = depth + 1;
                pending[numPending++] = plane->rightSubTree;
            }
            next = left ? plane->leftSubTree : right ? plane->rightSubTree : NULL;
        }
        if (next)
            depth++;
        else if (numPending)
        {
            next = pending[--numPending];
            depth = pendingDepth[numPending];
        }
        node = next;
    }
    return 0;
}

// The lights of the node's ties (for a sector, those whose box reaches it),
// through a placeholder after the current tie that keeps the walk valid
// whatever lights the callback removes. FALSE when the callback ended it.
static BOOL ForAllNodeLights(GpWideLightIndex *index, GpWideLightNode *node,
                             const GpWorldSector *sector, GpLightCallBack callback, void *data)
{
    GpLightTie placeholder = {{NULL, NULL}, NULL, {NULL, NULL}, NULL};
    BOOL going = TRUE;
    GeLinkList *list = &node->ties;
    for (GeLink *link = GeLinkListGetFirstLLLink(list); going && link != GeLinkListGetTerminator(list);)
    {
        GpLight *light = GELLLINKGETDATA(link, GpLightTie, sectorLink)->light;
        // No light: another walk's placeholder.
        if (light)
            _gpWideLightTests++;
        GeBBox box;
        if (!light || (sector && !(_gpLightGetBox(light, &box) && BoxReachesSector(&box, sector))))
        {
            link = link->next;
            continue;
        }
        _gpWorldSplicePlaceholder(&placeholder.sectorLink, link);
        going = callback(light, data) != NULL;
        link = placeholder.sectorLink.next;
        GeLLLinkRemove(&placeholder.sectorLink);
    }
    // The callbacks may have taken back every tie the node held.
    if (GeLinkListEmpty(list))
        ReleaseNode(index, node);
    return going;
}

// Whether the box reaches into the sector's region, by the strict
// comparisons of the tie walk.
static BOOL BoxReachesSector(const GeBBox *box, const GpWorldSector *sector)
{
    const GeBBox *region = &sector->boundingBox;
    return box->inf.x < region->sup.x && box->sup.x > region->inf.x && box->inf.y < region->sup.y &&
           box->sup.y > region->inf.y && box->inf.z < region->sup.z && box->sup.z > region->inf.z;
}

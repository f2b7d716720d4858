// collqueryworld.cpp - intersection queries on a world: the sectors a
// primitive reaches (through the sector tree), the static triangles of those
// sectors (through their collision trees; sectors without one contribute
// none) and the atomics tied to them, each atomic examined once per query
// thanks to the visit stamps.
#include "plugin/collis/collqueryimpl.h"

#include "world/baworobj.h"

// This forwards each triangle that the shared walks report to the user's world triangle callback,
// with the sector stored in the reporter.
static BOOL ReportToWorldCallback(const GpCollisionReporter *reporter,
                                  GpCollisionTriangle *triangle, GeReal distance);
static BOOL WorldQueryValid(GpIntersection *intersection);
static GeSphere QuerySphere(const GpIntersection *intersection);
static GeBBox SphereBBox(const GeSphere *sphere);
static void WorldForAllSectorsIntsecLine(GpWorld *world, GpIntersection *intersection,
                                         GpIntsecWorldSectorCallBack callback, void *data);
static void WorldForAllSectorsIntsecBBox(GpWorld *world, GpIntersection *intersection,
                                         const GeBBox *box, GpIntsecWorldSectorCallBack callback,
                                         void *data);
static void WorldForAllSectorsIntsecSphere(GpWorld *world, GpIntersection *intersection,
                                           const GeSphere *sphere,
                                           GpIntsecWorldSectorCallBack callback, void *data);
static void WorldForAllTriIntsecLine(GpWorld *world, GpCollisionReporter *reporter);
static void WorldForAllTriIntsecBBox(GpWorld *world, GpCollisionReporter *reporter);
static void WorldForAllTriIntsecSphere(GpWorld *world, const GeSphere *sphere,
                                       GpCollisionReporter *reporter);
static GpCollisionTriangleSet SectorSet(const GpWorldSector *sector);
static void WorldForAllAtomicsIntsecLine(GpWorld *world, GpIntersection *intersection,
                                         GpIntsecAtomicCallBack callback, void *data);
static void WorldForAllAtomicsIntsecSphere(GpWorld *world, GpIntersection *intersection,
                                           const GeSphere *sphere, const GpAtomic *skip,
                                           GpIntsecAtomicCallBack callback, void *data);
static void WorldForAllAtomicsIntsecBBox(GpWorld *world, GpIntersection *intersection,
                                         GpIntsecAtomicCallBack callback, void *data);

// The atomics of one sector that a primitive may touch, not yet examined by
// this query: the test gives the distance to report, or FALSE.
template <typename Test>
static BOOL SectorAtomics(GpWorldSector *sector, GeUInt32 stamp, const GpAtomic *skip,
                          GpIntersection *intersection, GpIntsecAtomicCallBack callback,
                          void *data, Test test)
{
    // An atomic that spans several sectors has a tie in each of them, which is why the visit stamp
    // is needed to examine it only once per query.
    GeLinkList *ties = &sector->collAtomicsInWorldSector;
    for (GeLink *link = GeLinkListGetFirstLLLink(ties); link != GeLinkListGetTerminator(ties);
         link = link->next)
    {
        GpAtomic *atomic = GELLLINKGETDATA(link, GpTie, sectorLink)->atomic;
        if (!atomic || atomic == skip)
            continue;
        // An atomic is stamped before its test, so one that misses in this sector is not tried
        // again in the next. Atomics without gpATOMICCOLLISIONTEST are skipped before stamping, so
        // their stamps stay unchanged.
        GeUInt32 *visited = _gpCollisionAtomicStamp(atomic);
        if (*visited == stamp || !(GpAtomicGetFlags(atomic) & gpATOMICCOLLISIONTEST))
            continue;
        *visited = stamp;
        GeReal distance;
        // FALSE from the user callback is passed back up as FALSE, and the caller then abandons
        // the whole sector walk.
        if (test(GpAtomicGetWorldBoundingSphere(atomic), &distance) &&
            !callback(intersection, sector, atomic, distance, data))
            return FALSE;
    }
    return TRUE;
}

GpWorld *GpWorldForAllWorldSectorIntersections(GpWorld *world, GpIntersection *intersection,
                                               GpIntsecWorldSectorCallBack callback, void *data)
{
    GECHECK(_gpCollisionNumInstances, world);
    GECHECK(world, NULL);
    GECHECK(intersection, world);
    GECHECK(callback, world);
    // An invalid query returns the world without calling the callback at all.
    if (!WorldQueryValid(intersection))
        return world;
    switch (intersection->type)
    {
    case gpINTSECLINE:
        WorldForAllSectorsIntsecLine(world, intersection, callback, data);
        break;
    case gpINTSECPOINT:
    {
        // A point is walked as a degenerate box whose two corners are both the point.
        const GeBBox box = {intersection->t.point, intersection->t.point};
        WorldForAllSectorsIntsecBBox(world, intersection, &box, callback, data);
        break;
    }
    case gpINTSECBOX:
        WorldForAllSectorsIntsecBBox(world, intersection, &intersection->t.box, callback, data);
        break;
    case gpINTSECSPHERE:
    // The atomic kind uses the named atomic's world bounding sphere; the sectors that sphere
    // reaches are reported.
    case gpINTSECATOMIC:
    {
        const GeSphere sphere = QuerySphere(intersection);
        WorldForAllSectorsIntsecSphere(world, intersection, &sphere, callback, data);
        break;
    }
    default:
        _gpCollisionUnsupportedType();
        break;
    }
    return world;
}

GpWorld *GpCollisionWorldForAllIntersections(GpWorld *world, GpIntersection *intersection,
                                             GpIntsecWorldTriangleCallBack callback, void *data)
{
    GECHECK(_gpCollisionNumInstances, world);
    GECHECK(world, NULL);
    GECHECK(intersection, world);
    GECHECK(callback, world);
    if (!WorldQueryValid(intersection))
        return world;
    // The sector field starts NULL and is set by each walk before it hands a sector's triangles to
    // the reporter.
    GpCollisionReporter reporter = {ReportToWorldCallback, intersection, (void *)callback, data,
                                    NULL};
    // There is no point case here, so gpINTSECPOINT falls to the unsupported-type path.
    switch (intersection->type)
    {
    case gpINTSECLINE:
        WorldForAllTriIntsecLine(world, &reporter);
        break;
    case gpINTSECBOX:
        WorldForAllTriIntsecBBox(world, &reporter);
        break;
    case gpINTSECSPHERE:
    case gpINTSECATOMIC:
    {
        const GeSphere sphere = QuerySphere(intersection);
        WorldForAllTriIntsecSphere(world, &sphere, &reporter);
        break;
    }
    default:
        _gpCollisionUnsupportedType();
        break;
    }
    return world;
}

GpWorld *GpWorldForAllAtomicIntersections(GpWorld *world, GpIntersection *intersection,
                                          GpIntsecAtomicCallBack callback, void *data)
{
    GECHECK(_gpCollisionNumInstances, world);
    GECHECK(world, NULL);
    GECHECK(intersection, world);
    GECHECK(callback, world);
    if (!WorldQueryValid(intersection))
        return world;
    // World spheres and sector ties follow the frames: bring them up to date.
    _geFrameSyncDirty();
    switch (intersection->type)
    {
    case gpINTSECLINE:
        WorldForAllAtomicsIntsecLine(world, intersection, callback, data);
        break;
    case gpINTSECPOINT:
    {
        // A point is a zero-radius sphere, so an atomic is reported when the point lies within its
        // bounding sphere.
        const GeSphere point = {intersection->t.point, 0.0f};
        WorldForAllAtomicsIntsecSphere(world, intersection, &point, NULL, callback, data);
        break;
    }
    case gpINTSECSPHERE:
        WorldForAllAtomicsIntsecSphere(world, intersection, &intersection->t.sphere, NULL,
                                       callback, data);
        break;
    case gpINTSECATOMIC:
    {
        const GeSphere sphere = QuerySphere(intersection);
        // The named atomic is passed as skip so that its own bounding sphere is not reported
        // against itself.
        WorldForAllAtomicsIntsecSphere(world, intersection, &sphere,
                                       (const GpAtomic *)intersection->t.object, callback,
                                       data);
        break;
    }
    case gpINTSECBOX:
        WorldForAllAtomicsIntsecBBox(world, intersection, callback, data);
        break;
    default:
        _gpCollisionUnsupportedType();
        break;
    }
    return world;
}

// ---------------------------------------------------------------------------
// Internal helpers

static BOOL ReportToWorldCallback(const GpCollisionReporter *reporter,
                                  GpCollisionTriangle *triangle, GeReal distance)
{
    // The callback is kept as void * in the reporter and cast back here; a NULL return from it
    // stops the walk.
    GpIntsecWorldTriangleCallBack callback = (GpIntsecWorldTriangleCallBack)reporter->callback;
    return callback(reporter->intersection, reporter->sector, triangle, distance,
                    reporter->data) != NULL;
}

// A line must have length; an atomic kind must name an atomic.
static BOOL WorldQueryValid(GpIntersection *intersection)
{
    // A line of zero length is rejected. This also keeps l > 0 in the atomic line test, which
    // divides by it.
    if (intersection->type == gpINTSECLINE)
        GECHECK(LineStartNotEqualToEnd(&intersection->t.line), FALSE);
    if (intersection->type == gpINTSECATOMIC)
        GECHECK(intersection->t.object &&
                    geObjectGetType(intersection->t.object) == geOBJECTTYPEATOMIC,
                FALSE);
    return TRUE;
}

// The sphere of a sphere kind, or the named atomic's world bounding sphere.
static GeSphere QuerySphere(const GpIntersection *intersection)
{
    // The atomic kind was checked by WorldQueryValid to name an atomic, so the cast is only
    // reached for such objects.
    if (intersection->type == gpINTSECATOMIC)
        return *GpAtomicGetWorldBoundingSphere((GpAtomic *)intersection->t.object);
    return intersection->t.sphere;
}

static GeBBox SphereBBox(const GeSphere *sphere)
{
    const GeV3d *c = &sphere->center;
    const GeReal r = sphere->radius;
    // This gives the cube that bounds the sphere, e.g. centre (0, 0, 0) with r 2 spans -2 to 2 on
    // each axis.
    return {{c->x + r, c->y + r, c->z + r}, {c->x - r, c->y - r, c->z - r}};
}

static void WorldForAllSectorsIntsecLine(GpWorld *world, GpIntersection *intersection,
                                         GpIntsecWorldSectorCallBack callback, void *data)
{
    GpSectorLineIt it;
    GpSectorLineItInit(&it, world, &intersection->t.line, NULL);
    while (!GpSectorLineItFinished(&it))
    {
        // A NULL sector ends the walk, and so does FALSE from the callback.
        GpWorldSector *sector = GpSectorLineItFindNextWorldSector(&it);
        if (!sector || !callback(intersection, sector, data))
            return;
    }
}

static void WorldForAllSectorsIntsecBBox(GpWorld *world, GpIntersection *intersection,
                                         const GeBBox *box, GpIntsecWorldSectorCallBack callback,
                                         void *data)
{
    GpSectorBBoxIt it;
    GpSectorBBoxItInit(&it, world, box);
    while (!GpSectorBBoxItFinished(&it))
    {
        GpWorldSector *sector = GpSectorBBoxItFindNextWorldSector(&it);
        if (!sector || !callback(intersection, sector, data))
            return;
    }
}

static void WorldForAllSectorsIntsecSphere(GpWorld *world, GpIntersection *intersection,
                                           const GeSphere *sphere,
                                           GpIntsecWorldSectorCallBack callback, void *data)
{
    const GeBBox box = SphereBBox(sphere);
    const GeReal r2 = sphere->radius * sphere->radius;
    GpSectorBBoxIt it;
    GpSectorBBoxItInit(&it, world, &box);
    while (!GpSectorBBoxItFinished(&it))
    {
        GpWorldSector *sector = GpSectorBBoxItFindNextWorldSector(&it);
        if (!sector)
            return;
        // The cube lets through sectors that only the cube reaches; the exact distance test drops
        // them. For the unit sphere at the origin, a sector box whose inf is (0.8, 0.8, 0.8) is
        // 1.92 away squared, which is > 1, so it is skipped.
        if (_gpCollisionBBoxDistanceSquared(GpWorldSectorGetBBox(sector), &sphere->center) <= r2 &&
            !callback(intersection, sector, data))
            return;
    }
}

static void WorldForAllTriIntsecLine(GpWorld *world, GpCollisionReporter *reporter)
{
    const GeLine *line = &reporter->intersection->t.line;
    GpSectorLineIt it;
    GpSectorLineItInit(&it, world, line, NULL);
    while (!GpSectorLineItFinished(&it))
    {
        GpWorldSector *sector = GpSectorLineItFindNextWorldSector(&it);
        if (!sector)
            return;
        const GpCollisionTriangleSet set = SectorSet(sector);
        // Sectors without a collision tree are skipped: world queries never test every triangle of
        // a sector.
        if (!set.tree)
            continue;
        // The reporter's sector must be set before the walk, since ReportToWorldCallback passes it
        // to the user.
        reporter->sector = sector;
        GpCollSectorLineIt treeIt;
        // The tree iterator is set up from the sector iterator's current state, so it has to
        // follow the FindNextWorldSector call that produced this sector.
        GpCollSectorLineItInitFromSectorIt(&treeIt, set.tree, &it);
        if (!_gpCollisionLineTriangles(&set, line, &treeIt, reporter))
            return;
    }
}

static void WorldForAllTriIntsecBBox(GpWorld *world, GpCollisionReporter *reporter)
{
    const GeBBox *box = &reporter->intersection->t.box;
    GpSectorBBoxIt it;
    GpSectorBBoxItInit(&it, world, box);
    while (!GpSectorBBoxItFinished(&it))
    {
        GpWorldSector *sector = GpSectorBBoxItFindNextWorldSector(&it);
        if (!sector)
            return;
        const GpCollisionTriangleSet set = SectorSet(sector);
        if (!set.tree)
            continue;
        reporter->sector = sector;
        if (!_gpCollisionBBoxTriangles(&set, box, reporter))
            return;
    }
}

static void WorldForAllTriIntsecSphere(GpWorld *world, const GeSphere *sphere,
                                       GpCollisionReporter *reporter)
{
    // Sectors are chosen by the sphere's cube alone here; _gpCollisionSphereTriangles then rejects
    // any sector whose tree box the sphere does not reach.
    const GeBBox box = SphereBBox(sphere);
    GpSectorBBoxIt it;
    GpSectorBBoxItInit(&it, world, &box);
    while (!GpSectorBBoxItFinished(&it))
    {
        GpWorldSector *sector = GpSectorBBoxItFindNextWorldSector(&it);
        if (!sector)
            return;
        const GpCollisionTriangleSet set = SectorSet(sector);
        if (!set.tree)
            continue;
        reporter->sector = sector;
        if (!_gpCollisionSphereTriangles(&set, sphere, reporter))
            return;
    }
}

// A sector's triangles; a sector without a tree (or, refused by its reader,
// without triangles) contributes none.
static GpCollisionTriangleSet SectorSet(const GpWorldSector *sector)
{
    GpCollisionTriangleSet set = {sector->vertices, sector->triangles, sector->numTriangles,
                                  GpCollisionWorldSectorGetCollTree(sector)};
    // A tree with no triangles or vertices trips the assertion, and the tree is then dropped so
    // that the sector is skipped rather than read.
    if (set.tree)
        GEASSERT(sector->triangles && sector->vertices);
    if (!sector->triangles || !sector->vertices)
        set.tree = NULL;
    return set;
}

static void WorldForAllAtomicsIntsecLine(GpWorld *world, GpIntersection *intersection,
                                         GpIntsecAtomicCallBack callback, void *data)
{
    const GeLine *line = &intersection->t.line;
    GeV3d d;
    GeV3dSub(&d, &line->end, &line->start);
    const GeReal l = GeV3dDotProduct(&d, &d);
    // Each query takes a fresh stamp from the shared counter, so stamps left on atomics by earlier
    // queries never match it.
    const GeUInt32 stamp = ++*_gpCollisionQueryStamp();
    auto test = [&](const GeSphere *sphere, GeReal *distance) {
        GeV3d v;
        GeV3dSub(&v, &sphere->center, &line->start);
        const GeReal b = GeV3dDotProduct(&v, &d);
        // With v the offset from start to centre, q = |v|^2 l - b^2 equals l times the squared
        // distance from the centre to the infinite line, so disc = l(r^2 - that distance). The
        // reported distance b / l is the closest point's place along the segment, 0 at start and 1
        // at end.
        const GeReal q = GeV3dDotProduct(&v, &v) * l - b * b;
        const GeReal disc = sphere->radius * sphere->radius * l - q;
        *distance = b / l;
        if (disc < 0.0f)
            return false;
        // The segment meets the sphere, also through an end inside it.
        return b >= 0.0f ? (b <= l || (b - l) * (b - l) <= disc) : b * b <= disc;
    };
    GpSectorLineIt it;
    GpSectorLineItInit(&it, world, line, NULL);
    while (!GpSectorLineItFinished(&it))
    {
        GpWorldSector *sector = GpSectorLineItFindNextWorldSector(&it);
        if (!sector ||
            !SectorAtomics(sector, stamp, NULL, intersection, callback, data, test))
            return;
    }
}

static void WorldForAllAtomicsIntsecSphere(GpWorld *world, GpIntersection *intersection,
                                           const GeSphere *sphere, const GpAtomic *skip,
                                           GpIntsecAtomicCallBack callback, void *data)
{
    const GeUInt32 stamp = ++*_gpCollisionQueryStamp();
    auto test = [&](const GeSphere *other, GeReal *distance) {
        GeV3d offset;
        GeV3dSub(&offset, &sphere->center, &other->center);
        const GeReal q = GeV3dDotProduct(&offset, &offset);
        const GeReal reach = other->radius + sphere->radius;
        // The spheres touch when the distance between their centres is no more than the sum of
        // their radii. The reported distance is that centre distance over the sum: radii 2 and 4
        // with centres 3 apart give sqrt(9 / 36) = 0.5.
        const GeReal s = reach * reach;
        if (q > s)
            return false;
        *distance = s > 0.0f ? _geSqrt(q / s) : 0.0f;
        return true;
    };
    const GeBBox box = SphereBBox(sphere);
    const GeReal r2 = sphere->radius * sphere->radius;
    GpSectorBBoxIt it;
    GpSectorBBoxItInit(&it, world, &box);
    while (!GpSectorBBoxItFinished(&it))
    {
        GpWorldSector *sector = GpSectorBBoxItFindNextWorldSector(&it);
        if (!sector)
            return;
        // As in the sector query, sectors inside the cube but beyond the sphere are passed over.
        if (_gpCollisionBBoxDistanceSquared(GpWorldSectorGetBBox(sector), &sphere->center) > r2)
            continue;
        if (!SectorAtomics(sector, stamp, skip, intersection, callback, data, test))
            return;
    }
}

static void WorldForAllAtomicsIntsecBBox(GpWorld *world, GpIntersection *intersection,
                                         GpIntsecAtomicCallBack callback, void *data)
{
    const GeBBox *box = &intersection->t.box;
    const GeUInt32 stamp = ++*_gpCollisionQueryStamp();
    auto test = [&](const GeSphere *sphere, GeReal *distance) {
        *distance = 0.0f;
        // An atomic counts when its bounding sphere's centre lies within one radius of the box,
        // and it always reports distance 0.
        return _gpCollisionBBoxDistanceSquared(box, &sphere->center) <=
               sphere->radius * sphere->radius;
    };
    GpSectorBBoxIt it;
    GpSectorBBoxItInit(&it, world, box);
    while (!GpSectorBBoxItFinished(&it))
    {
        GpWorldSector *sector = GpSectorBBoxItFindNextWorldSector(&it);
        if (!sector ||
            !SectorAtomics(sector, stamp, NULL, intersection, callback, data, test))
            return;
    }
}

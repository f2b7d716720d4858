// collquerytri.cpp - the walks over one set of triangles that every
// triangle query runs: through the collision tree's runs when the set has a
// tree, over every triangle otherwise; runs that lie wholly inside a
// sphere's inner cube or a box are reported without a test.
#include "plugin/collis/collqueryimpl.h"

#include "tool/intsec/gtintsec.h"

// Half the side of the cube inside a sphere of radius 1 (0.57 x sqrt(3) < 1).
#define SPHEREINNERBOXSCALE 0.57f

static GeInt32 EntryTriangle(const GpCollisionTriangleSet *set, GeInt32 entry);
static void TriangleVertices(const GpCollisionTriangleSet *set, GeInt32 index, GeV3d **a,
                             GeV3d **b, GeV3d **c);
static BOOL LineTriangle(const GpCollisionTriangleSet *set, GeInt32 index, const GeLine *line,
                         const GeV3d *delta, const GpCollisionReporter *reporter);
static BOOL SphereTriangle(const GpCollisionTriangleSet *set, GeInt32 index,
                           const GeSphere *sphere, GeReal recipRadius, BOOL test,
                           const GpCollisionReporter *reporter);
static BOOL BBoxTriangle(const GpCollisionTriangleSet *set, GeInt32 index, const GeBBox *box,
                         BOOL test, const GpCollisionReporter *reporter);

BOOL _gpCollisionLineTriangles(const GpCollisionTriangleSet *set, const GeLine *line,
                               GpCollSectorLineIt *lineIt, const GpCollisionReporter *reporter)
{
    // The line's direction vector, end minus start, is computed once and shared by every triangle
    // test; each hit reports the t that GtIntersectionLineTriangle returns.
    const GeV3d delta = {line->end.x - line->start.x, line->end.y - line->start.y,
                         line->end.z - line->start.z};
    // Without an iterator, every triangle of the set is tested in index order and set->tree is not
    // read; the first FALSE from the reporter ends the walk.
    if (!lineIt)
    {
        for (GeInt32 i = 0; i < set->numTriangles; i++)
            if (!LineTriangle(set, i, line, &delta, reporter))
                return FALSE;
        return TRUE;
    }
    // The iterator yields runs of entries [start, start + count); the bounds are promoted to
    // GeInt32, so the sum cannot wrap even when start + count exceeds 65535.
    while (!GpCollSectorLineItFinished(lineIt))
    {
        GeUInt16 start, count;
        GpCollSectorLineItFindNextEntries(lineIt, &start, &count);
        for (GeInt32 e = start; e < start + count; e++)
            if (!LineTriangle(set, EntryTriangle(set, e), line, &delta, reporter))
                return FALSE;
    }
    return TRUE;
}

BOOL _gpCollisionSphereTriangles(const GpCollisionTriangleSet *set, const GeSphere *sphere,
                                 const GpCollisionReporter *reporter)
{
    const GeReal r = sphere->radius;
    // The reciprocal is taken once so that each tested hit reports its distance scaled by 1/r,
    // e.g. 2 with radius 4 reports 0.5.
    const GeReal recipRadius = 1.0f / r;
    // Without a tree, every triangle is tested, with test TRUE.
    if (!set->tree)
    {
        for (GeInt32 i = 0; i < set->numTriangles; i++)
            if (!SphereTriangle(set, i, sphere, recipRadius, TRUE, reporter))
                return FALSE;
        return TRUE;
    }
    const GeV3d *c = &sphere->center;
    // The sphere misses the tree's box, so it cannot touch any triangle. For example, a box
    // spanning x 0 to 10 with the centre at x 13 and r 2 gives 3 squared, which is 9 > 4, and the
    // walk returns TRUE with nothing reported.
    if (_gpCollisionBBoxDistanceSquared(&set->tree->bbox, c) > r * r)
        return TRUE;
    // The inner cube's corner lies 0.57 x sqrt(3) x r, about 0.987r, from the centre, so anything
    // inside it lies inside the sphere; for r 10 the cube's half side is 5.7.
    const GeReal inner = SPHEREINNERBOXSCALE * r;
    const GeBBox outerBox = {{c->x + r, c->y + r, c->z + r}, {c->x - r, c->y - r, c->z - r}};
    const GeBBox innerBox = {{c->x + inner, c->y + inner, c->z + inner},
                             {c->x - inner, c->y - inner, c->z - inner}};
    GpCollSectorBBoxIt it;
    // The iterator clips against the outer box, the sphere's bounding cube. A run comes back with
    // clipFlags 0 only when it lies wholly inside the inner box, and its triangles then skip the
    // exact sphere test.
    GpCollSectorBBoxItInit(&it, set->tree, &outerBox, &innerBox);
    while (!GpCollSectorBBoxItFinished(&it))
    {
        GeUInt16 start, count;
        GeUInt32 clipFlags;
        GpCollSectorBBoxItFindNextEntries(&it, &start, &count, &clipFlags);
        for (GeInt32 e = start; e < start + count; e++)
            if (!SphereTriangle(set, EntryTriangle(set, e), sphere, recipRadius, clipFlags != 0,
                                reporter))
                return FALSE;
    }
    return TRUE;
}

BOOL _gpCollisionBBoxTriangles(const GpCollisionTriangleSet *set, const GeBBox *box,
                               const GpCollisionReporter *reporter)
{
    if (!set->tree)
    {
        for (GeInt32 i = 0; i < set->numTriangles; i++)
            if (!BBoxTriangle(set, i, box, TRUE, reporter))
                return FALSE;
        return TRUE;
    }
    GpCollSectorBBoxIt it;
    // The query box serves as both the clipping box and the inner box, so runs lying wholly inside
    // it are reported without a triangle test.
    GpCollSectorBBoxItInit(&it, set->tree, box, box);
    while (!GpCollSectorBBoxItFinished(&it))
    {
        GeUInt16 start, count;
        GeUInt32 clipFlags;
        GpCollSectorBBoxItFindNextEntries(&it, &start, &count, &clipFlags);
        for (GeInt32 e = start; e < start + count; e++)
            if (!BBoxTriangle(set, EntryTriangle(set, e), box, clipFlags != 0, reporter))
                return FALSE;
    }
    return TRUE;
}

GeReal _gpCollisionBBoxDistanceSquared(const GeBBox *box, const GeV3d *point)
{
    GeReal sum = 0.0f;
    // The axis values 0, 4 and 8 are the three that GpSectorAxis is given, one for each
    // coordinate. On each axis the point is clamped to [inf, sup] and the gap is squared; the box
    // from 0 to 1 with the point (2, 0.5, -1) gives 1 + 0 + 1 = 2.
    for (GeInt32 axis = 0; axis <= 8; axis += 4)
    {
        const GeReal c = GpSectorAxis(point, axis);
        GeReal d = 0.0f;
        if (c < GpSectorAxis(&box->inf, axis))
            d = GpSectorAxis(&box->inf, axis) - c;
        else if (c > GpSectorAxis(&box->sup, axis))
            d = c - GpSectorAxis(&box->sup, axis);
        sum += d * d;
    }
    return sum;
}

void _gpCollisionTriangleFill(GpCollisionTriangle *triangle, GeInt32 index, GeV3d *a, GeV3d *b,
                              GeV3d *c)
{
    GeV3d e1, e2;
    // The normal is (b - a) x (c - a), scaled to unit length; a degenerate triangle has
    // lengthSquared 0 and keeps the zero vector rather than dividing by zero.
    GeV3dSub(&e1, b, a);
    GeV3dSub(&e2, c, a);
    GeV3dCrossProduct(&triangle->normal, &e1, &e2);
    const GeReal lengthSquared = GeV3dDotProduct(&triangle->normal, &triangle->normal);
    if (lengthSquared > 0.0f)
        GeV3dScale(&triangle->normal, &triangle->normal, _geInvSqrt(lengthSquared));
    triangle->point = *a;
    triangle->index = index;
    // The vertex records point into the set's vertex array rather than holding copies, so they
    // stay valid only while that array does.
    triangle->vertices[0] = a;
    triangle->vertices[1] = b;
    triangle->vertices[2] = c;
}

BOOL LineStartNotEqualToEnd(const GeLine *line)
{
    // The coordinates are compared exactly, so a line whose ends differ in any one coordinate by
    // any amount passes.
    return line->start.x != line->end.x || line->start.y != line->end.y ||
           line->start.z != line->end.z;
}

void _gpCollisionUnsupportedType(void)
{
    // The condition is a named constant that is always FALSE, so the assertion always fails
    // wherever GEASSERT is active, and the message follows.
    const BOOL typeAccepted = FALSE;
    GEASSERT(typeAccepted);
    GEMESSAGE("Unsupported or invalid intersection type.");
}

// ---------------------------------------------------------------------------
// Internal helpers

static GeInt32 EntryTriangle(const GpCollisionTriangleSet *set, GeInt32 entry)
{
    // With a map, a tree entry is translated to its triangle index; without one, entries are
    // triangle indices in the same order. A tree is required here.
    return set->tree->map ? set->tree->map[entry] : entry;
}

static void TriangleVertices(const GpCollisionTriangleSet *set, GeInt32 index, GeV3d **a,
                             GeV3d **b, GeV3d **c)
{
    const GpTriangle *triangle = &set->triangles[index];
    *a = &set->vertices[triangle->vertIndex[0]];
    *b = &set->vertices[triangle->vertIndex[1]];
    *c = &set->vertices[triangle->vertIndex[2]];
}

static BOOL LineTriangle(const GpCollisionTriangleSet *set, GeInt32 index, const GeLine *line,
                         const GeV3d *delta, const GpCollisionReporter *reporter)
{
    GeV3d *a, *b, *c;
    TriangleVertices(set, index, &a, &b, &c);
    GeReal t;
    // A miss returns TRUE so that the walk goes on; only the reporter can stop it.
    if (!GtIntersectionLineTriangle(&line->start, delta, a, b, c, &t))
        return TRUE;
    GpCollisionTriangle triangle;
    _gpCollisionTriangleFill(&triangle, index, a, b, c);
    return reporter->report(reporter, &triangle, t);
}

// test FALSE: the triangle lies inside the sphere's inner cube.
static BOOL SphereTriangle(const GpCollisionTriangleSet *set, GeInt32 index,
                           const GeSphere *sphere, GeReal recipRadius, BOOL test,
                           const GpCollisionReporter *reporter)
{
    GeV3d *a, *b, *c;
    TriangleVertices(set, index, &a, &b, &c);
    GpCollisionTriangle triangle;
    GeReal distance;
    // A tested triangle reports the distance from GtIntersectionSphereTriangle times 1/r, and
    // nothing when it is missed.
    if (test)
    {
        GeV3d normal;
        if (!GtIntersectionSphereTriangle(sphere, a, b, c, &normal, &distance))
            return TRUE;
        _gpCollisionTriangleFill(&triangle, index, a, b, c);
        return reporter->report(reporter, &triangle, distance * recipRadius);
    }
    // An untested triangle lies inside the inner cube, so its distance is the centre's signed
    // offset from the triangle's plane along its normal, over r. For example, a centre 3 in front
    // with r 10 gives 0.3, and a degenerate triangle gives 0.
    _gpCollisionTriangleFill(&triangle, index, a, b, c);
    GeV3d offset;
    GeV3dSub(&offset, &sphere->center, a);
    distance = GeV3dDotProduct(&offset, &triangle.normal) / sphere->radius;
    return reporter->report(reporter, &triangle, distance);
}

// test FALSE: the triangle lies inside the box.
static BOOL BBoxTriangle(const GpCollisionTriangleSet *set, GeInt32 index, const GeBBox *box,
                         BOOL test, const GpCollisionReporter *reporter)
{
    GeV3d *a, *b, *c;
    TriangleVertices(set, index, &a, &b, &c);
    // Every box hit reports distance 0, whether tested or not.
    if (test && !GtIntersectionBBoxTriangle(box, a, b, c))
        return TRUE;
    GpCollisionTriangle triangle;
    _gpCollisionTriangleFill(&triangle, index, a, b, c);
    return reporter->report(reporter, &triangle, 0.0f);
}

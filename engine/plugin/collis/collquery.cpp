// collquery.cpp - intersection queries on one geometry in its model space
// and on an atomic placed by its frame: the primitive is brought into model
// space, then the geometry's triangles are walked through its collision tree,
// or one by one without a tree (said once per primitive kind), or blended
// between two morph targets.
#include "plugin/collis/collqueryimpl.h"

#include <cfloat>

#include "tool/intsec/gtintsec.h"

// Module state: whether the missing-tree message is still to be sent, per
// primitive kind.
static BOOL lineTreeMessagePending = TRUE;
// Each flag is shared by every geometry, so the missing-tree message appears at most once per
// primitive kind while the program runs.
static BOOL sphereTreeMessagePending = TRUE;
static BOOL boxTreeMessagePending = TRUE;

static BOOL ReportToCallback(const GpCollisionReporter *reporter, GpCollisionTriangle *triangle,
                             GeReal distance);
static GpCollisionTriangleSet GeometrySet(const GpGeometry *geometry, BOOL *messagePending);
static BOOL GeometryForAllTriIntsecLine(GpGeometry *geometry, const GeLine *line,
                                        const GpCollisionReporter *reporter);
static BOOL GeometryForAllTriIntsecSphere(GpGeometry *geometry, const GeSphere *sphere,
                                          const GpCollisionReporter *reporter);
static BOOL GeometryForAllTriIntsecBBox(GpGeometry *geometry, const GeBBox *box,
                                        const GpCollisionReporter *reporter);
static void AtomicForAllTriIntsecLine(GpAtomic *atomic, const GeLine *line,
                                      const GpCollisionReporter *reporter);
static void AtomicForAllTriIntsecSphere(GpAtomic *atomic, const GeSphere *sphere,
                                        const GpCollisionReporter *reporter);
static void MorphGeomForAllTriIntsec(GpGeometry *geometry, const GpInterpolator *interpolator,
                                     const GeLine *line, const GeSphere *sphere,
                                     const GpCollisionReporter *reporter);
static BOOL WorldToModel(GpAtomic *atomic, GeMatrix *inverse);

GpGeometry *GpCollisionGeometryForAllIntersections(GpGeometry *geometry,
                                                   GpIntersection *intersection,
                                                   GpIntsecTriangleCallBack callback,
                                                   void *data)
{
    // With no open engine instance the query returns the geometry unchanged and reports nothing.
    GECHECK(_gpCollisionNumInstances, geometry);
    GECHECK(geometry, NULL);
    GECHECK(intersection, geometry);
    GECHECK(callback, geometry);
    // ReportToCallback receives this reporter and forwards each hit with the caller's data.
    const GpCollisionReporter reporter = {ReportToCallback, intersection, (void *)callback, data,
                                          NULL};
    switch (intersection->type)
    {
    case gpINTSECLINE:
        // A line whose start equals its end has no direction and is refused.
        GECHECK(LineStartNotEqualToEnd(&intersection->t.line), geometry);
        GeometryForAllTriIntsecLine(geometry, &intersection->t.line, &reporter);
        break;
    case gpINTSECSPHERE:
        GeometryForAllTriIntsecSphere(geometry, &intersection->t.sphere, &reporter);
        break;
    case gpINTSECBOX:
        GeometryForAllTriIntsecBBox(geometry, &intersection->t.box, &reporter);
        break;
    // The other atomic's world bounding sphere is tested as it is against this geometry's
    // model-space triangles.
    case gpINTSECATOMIC:
    {
        GpAtomic *other = (GpAtomic *)intersection->t.object;
        GECHECK(other && geObjectGetType(other) == geOBJECTTYPEATOMIC, geometry);
        GeometryForAllTriIntsecSphere(geometry, GpAtomicGetWorldBoundingSphere(other),
                                      &reporter);
        break;
    }
    default:
        // Points, and any type not listed, end up here.
        _gpCollisionUnsupportedType();
        break;
    }
    return geometry;
}

GpAtomic *GpAtomicForAllIntersections(GpAtomic *atomic, GpIntersection *intersection,
                                      GpIntsecTriangleCallBack callback, void *data)
{
    GECHECK(_gpCollisionNumInstances, atomic);
    GECHECK(atomic, NULL);
    GECHECK(intersection, atomic);
    GECHECK(callback, atomic);
    // An atomic needs both a geometry to test and a frame to map the primitive into model space.
    GECHECK(GpAtomicGetGeometry(atomic), atomic);
    GECHECK(GpAtomicGetFrame(atomic), atomic);
    const GpCollisionReporter reporter = {ReportToCallback, intersection, (void *)callback, data,
                                          NULL};
    switch (intersection->type)
    {
    case gpINTSECLINE:
        GECHECK(LineStartNotEqualToEnd(&intersection->t.line), atomic);
        AtomicForAllTriIntsecLine(atomic, &intersection->t.line, &reporter);
        break;
    case gpINTSECSPHERE:
        AtomicForAllTriIntsecSphere(atomic, &intersection->t.sphere, &reporter);
        break;
    // Boxes are not handled for atomics and fall to the default case.
    case gpINTSECATOMIC:
    {
        GpAtomic *other = (GpAtomic *)intersection->t.object;
        GECHECK(other && geObjectGetType(other) == geOBJECTTYPEATOMIC, atomic);
        AtomicForAllTriIntsecSphere(atomic, GpAtomicGetWorldBoundingSphere(other), &reporter);
        break;
    }
    default:
        _gpCollisionUnsupportedType();
        break;
    }
    return atomic;
}

// ---------------------------------------------------------------------------
// Internal helpers

static BOOL ReportToCallback(const GpCollisionReporter *reporter, GpCollisionTriangle *triangle,
                             GeReal distance)
{
    GpIntsecTriangleCallBack callback = (GpIntsecTriangleCallBack)reporter->callback;
    // A NULL from the callback becomes FALSE, which ends the walk.
    return callback(reporter->intersection, triangle, distance, reporter->data) != NULL;
}

// The geometry's triangles over its first morph target; without a tree the
// walk tests every triangle, which is said once per primitive kind.
static GpCollisionTriangleSet GeometrySet(const GpGeometry *geometry, BOOL *messagePending)
{
    GpCollisionTriangleSet set = {NULL, geometry->triangles, geometry->numTriangles,
                                  GpCollisionGeometryGetCollTree(geometry)};
    // Only the first morph target's positions are used; with none, numTriangles is set to zero so
    // the walk tests nothing.
    if (geometry->numMorphTargets > 0 && geometry->morphTargets[0].verts)
        set.vertices = geometry->morphTargets[0].verts;
    else
        set.numTriangles = 0; // nothing to test without vertices
    // The flag belongs to the caller's primitive kind, so a line query and a sphere query can each
    // print the message once.
    if (!set.tree && *messagePending)
    {
        GEMESSAGE("Geometry has no collision tree, so every triangle will be tested. "
                  "GpCollisionGeometryBuildData can be used to improve performance. This "
                  "message will not be repeated.");
        *messagePending = FALSE;
    }
    return set;
}

static BOOL GeometryForAllTriIntsecLine(GpGeometry *geometry, const GeLine *line,
                                        const GpCollisionReporter *reporter)
{
    // A geometry that claims triangles but has no array reports nothing and lets the query
    // continue.
    GECHECK(geometry->triangles || geometry->numTriangles == 0, TRUE);
    GpCollisionTriangleSet set = GeometrySet(geometry, &lineTreeMessagePending);
    // With no tree or nothing to test, a NULL iterator makes the walk go through the triangles in
    // order.
    if (!set.tree || set.numTriangles == 0)
        return _gpCollisionLineTriangles(&set, line, NULL, reporter);
    GpCollSectorLineIt it;
    GpCollSectorLineItInit(&it, set.tree, line, NULL);
    return _gpCollisionLineTriangles(&set, line, &it, reporter);
}

static BOOL GeometryForAllTriIntsecSphere(GpGeometry *geometry, const GeSphere *sphere,
                                          const GpCollisionReporter *reporter)
{
    GECHECK(geometry->triangles || geometry->numTriangles == 0, TRUE);
    GpCollisionTriangleSet set = GeometrySet(geometry, &sphereTreeMessagePending);
    // The set carries the tree or NULL, and the sphere walk picks the walk from that.
    return _gpCollisionSphereTriangles(&set, sphere, reporter);
}

static BOOL GeometryForAllTriIntsecBBox(GpGeometry *geometry, const GeBBox *box,
                                        const GpCollisionReporter *reporter)
{
    GECHECK(geometry->triangles || geometry->numTriangles == 0, TRUE);
    GpCollisionTriangleSet set = GeometrySet(geometry, &boxTreeMessagePending);
    return _gpCollisionBBoxTriangles(&set, box, reporter);
}

static void AtomicForAllTriIntsecLine(GpAtomic *atomic, const GeLine *line,
                                      const GpCollisionReporter *reporter)
{
    GeMatrix inverse;
    if (!WorldToModel(atomic, &inverse))
        return;
    GeLine local;
    // Start and end are transformed as two consecutive points, so both land in model space
    // together.
    GeV3dTransformPoints(&local.start, &line->start, 2, &inverse);
    GpGeometry *geometry = GpAtomicGetGeometry(atomic);
    // More than one morph target means the shape is blended, which the tree does not describe.
    if (geometry->numMorphTargets > 1)
        MorphGeomForAllTriIntsec(geometry, GpAtomicGetInterpolator(atomic), &local, NULL,
                                 reporter);
    else
        GeometryForAllTriIntsecLine(geometry, &local, reporter);
}

static void AtomicForAllTriIntsecSphere(GpAtomic *atomic, const GeSphere *sphere,
                                        const GpCollisionReporter *reporter)
{
    GeMatrix inverse;
    if (!WorldToModel(atomic, &inverse))
        return;
    // Frames that shrink a model to almost a point, or multiply into
    // infinities that cancel, give an inverse whose scale is no finite
    // number: nothing of the model is placed against the sphere.
    const GeReal scale = GeV3dDotProduct(&inverse.at, &inverse.at);
    // Written as a negation so that a NaN scale also returns.
    if (!(scale <= FLT_MAX))
        return;
    GeSphere local;
    GeV3dTransformPoint(&local.center, &sphere->center, &inverse);
    local.radius = sphere->radius * _geSqrt(scale);
    GpGeometry *geometry = GpAtomicGetGeometry(atomic);
    if (geometry->numMorphTargets < 2)
        GeometryForAllTriIntsecSphere(geometry, &local, reporter);
    else
        MorphGeomForAllTriIntsec(geometry, GpAtomicGetInterpolator(atomic), NULL, &local,
                                 reporter);
}

// Every triangle between the interpolator's two morph targets, against the
// line or the sphere; no tree fits the blended shape.
static void MorphGeomForAllTriIntsec(GpGeometry *geometry, const GpInterpolator *interpolator,
                                     const GeLine *line, const GeSphere *sphere,
                                     const GpCollisionReporter *reporter)
{
    GECHECK(interpolator, );
    GECHECK(interpolator->startMorphTarget >= 0 &&
                interpolator->startMorphTarget < geometry->numMorphTargets, );
    GECHECK(interpolator->endMorphTarget >= 0 &&
                interpolator->endMorphTarget < geometry->numMorphTargets, );
    GeV3d *from = geometry->morphTargets[interpolator->startMorphTarget].verts;
    GeV3d *to = geometry->morphTargets[interpolator->endMorphTarget].verts;
    GECHECK(from && to, );
    // f is the blend factor: at 0.25 a vertex moving from (0, 0, 0) to (4, 0, 0) is tested at (1,
    // 0, 0).
    const GeReal f = interpolator->value * interpolator->recipScale;
    GeV3d delta = {0, 0, 0};
    // The line is passed as start plus delta, so the distance found is the parameter along the
    // line.
    if (line)
        GeV3dSub(&delta, &line->end, &line->start);
    // The reciprocal is taken once; for a line it is zero and never used.
    const GeReal recipRadius = sphere ? 1.0f / sphere->radius : 0.0f;
    for (GeInt32 i = 0; i < geometry->numTriangles; i++)
    {
        const GpTriangle *triangle = &geometry->triangles[i];
        GeV3d blended[3];
        GeV3d *v[3];
        for (int k = 0; k < 3; k++)
        {
            const GeUInt16 vertex = triangle->vertIndex[k];
            // When both targets are the same, the stored vertices are tested directly with no
            // blended copy.
            if (from == to)
            {
                v[k] = &from[vertex];
                continue;
            }
            GeV3d step;
            GeV3dSub(&step, &to[vertex], &from[vertex]);
            // The step is scaled in place and added to the start vertex.
            GeV3dAdd(&blended[k], &from[vertex], GeV3dScale(&step, &step, f));
            v[k] = &blended[k];
        }
        GeReal distance;
        GeV3d normal;
        BOOL hit = line ? GtIntersectionLineTriangle(&line->start, &delta, v[0], v[1], v[2],
                                                     &distance)
                        : GtIntersectionSphereTriangle(sphere, v[0], v[1], v[2], &normal,
                                                       &distance);
        if (!hit)
            continue;
        // Sphere distances are divided by the radius: 1 with radius 2 reports 0.5.
        if (sphere)
            distance *= recipRadius;
        GpCollisionTriangle record;
        // Blended vertices live on the stack, so the record's pointers are valid only during the
        // report.
        _gpCollisionTriangleFill(&record, i, v[0], v[1], v[2]);
        if (!reporter->report(reporter, &record, distance))
            return;
    }
}

// The inverse of the atomic's local-to-world matrix.
static BOOL WorldToModel(GpAtomic *atomic, GeMatrix *inverse)
{
    const GeMatrix *ltm = GeFrameGetLTM(GpAtomicGetFrame(atomic));
    // A frame without a matrix, or a matrix that cannot be inverted, gives FALSE and the query
    // reports nothing.
    return ltm && GeMatrixInvert(inverse, ltm) != NULL;
}

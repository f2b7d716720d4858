// collqueryimpl.h - what the geometry and world halves of the queries share:
// walks over one set of triangles (a geometry's or a world sector's) with a
// line, a sphere or a box, through its collision tree when it has one, that
// hand each touched triangle to a reporter.
#ifndef COLLQUERYIMPL_H
#define COLLQUERYIMPL_H

#include "plugin/collis/collquery.h"
#include "plugin/collis/ctquery.h"

struct GpCollisionTriangleSet
{
    GeV3d *vertices;
    const GpTriangle *triangles;
    GeInt32 numTriangles;
    const GpCollTree *tree; // NULL: every triangle is tested
};

// FALSE stops the walk.
struct GpCollisionReporter
{
    BOOL (*report)(const GpCollisionReporter *reporter, GpCollisionTriangle *triangle,
                   GeReal distance);
    GpIntersection *intersection;
    void *callback;
    void *data;
    GpWorldSector *sector; // world queries only
};

// The line's triangles hit from the front: through lineIt when given (set
// up over set.tree), else every triangle. FALSE when the reporter stopped.
BOOL _gpCollisionLineTriangles(const GpCollisionTriangleSet *set, const GeLine *line,
                               GpCollSectorLineIt *lineIt, const GpCollisionReporter *reporter);
BOOL _gpCollisionSphereTriangles(const GpCollisionTriangleSet *set, const GeSphere *sphere,
                                 const GpCollisionReporter *reporter);
BOOL _gpCollisionBBoxTriangles(const GpCollisionTriangleSet *set, const GeBBox *box,
                               const GpCollisionReporter *reporter);

// Squared distance from a point to a box (0 inside).
GeReal _gpCollisionBBoxDistanceSquared(const GeBBox *box, const GeV3d *point);
// Fills the record of triangle index with the vertices as tested.
void _gpCollisionTriangleFill(GpCollisionTriangle *triangle, GeInt32 index, GeV3d *a, GeV3d *b,
                              GeV3d *c);
BOOL LineStartNotEqualToEnd(const GeLine *line);
// The assertion and message of a primitive kind a query does not accept.
void _gpCollisionUnsupportedType(void);

#endif

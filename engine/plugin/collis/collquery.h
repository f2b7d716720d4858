// collquery.h - intersection queries: the triangles of a geometry or an
// atomic, and the world sectors, static triangles and atomics of a world,
// that a line, point, sphere, box or atomic touches, each handed to a
// callback. Collision trees narrow the triangles tested; a NULL from a
// callback stops the query at once.
//
//   GpIntersection sphere;
//   sphere.type = gpINTSECSPHERE;
//   sphere.t.sphere = {{0, 10, 0}, 2};
//   GpAtomicForAllIntersections(atomic, &sphere, OnTriangle, &hit);
#ifndef COLLQUERY_H
#define COLLQUERY_H

#include "plcore/geshape.h"
#include "plugin/collis/colldata.h"

enum GpIntersectionType : GeInt32
{
    gpINTSECLINE = 1,
    gpINTSECPOINT = 2,
    gpINTSECSPHERE = 3,
    gpINTSECBOX = 4,
    gpINTSECATOMIC = 5 // the atomic's world bounding sphere
};

union GpIntersectionData
{
    GeLine line;
    GeV3d point;
    GeSphere sphere;
    GeBBox box; // maximum corner first
    void *object;
};

struct GpIntersection
{
    GpIntersectionData t;
    GpIntersectionType type;
};

// What a callback gets for each touched triangle.
struct GpCollisionTriangle
{
    GeV3d normal; // unit (B - A) x (C - A)
    GeV3d point;  // A
    GeInt32 index;
    GeV3d *vertices[3]; // as tested; blended copies live only during the call
};

// distance: a line's parameter at the hit; a sphere centre's signed distance
// from the plane over the radius; 0 for a box.
typedef GpCollisionTriangle *(*GpIntsecTriangleCallBack)(GpIntersection *intersection,
                                                         GpCollisionTriangle *triangle,
                                                         GeReal distance, void *data);
typedef GpWorldSector *(*GpIntsecWorldSectorCallBack)(GpIntersection *intersection,
                                                       GpWorldSector *sector, void *data);
typedef GpCollisionTriangle *(*GpIntsecWorldTriangleCallBack)(GpIntersection *intersection,
                                                              GpWorldSector *sector,
                                                              GpCollisionTriangle *triangle,
                                                              GeReal distance, void *data);
typedef GpAtomic *(*GpIntsecAtomicCallBack)(GpIntersection *intersection, GpWorldSector *sector,
                                            GpAtomic *atomic, GeReal distance, void *data);

// In the geometry's model space: lines, spheres, boxes and atomics.
GpGeometry *GpCollisionGeometryForAllIntersections(GpGeometry *geometry,
                                                   GpIntersection *intersection,
                                                   GpIntsecTriangleCallBack callback,
                                                   void *data);
// In world space, the triangles reported in model space: lines, spheres and
// atomics.
GpAtomic *GpAtomicForAllIntersections(GpAtomic *atomic, GpIntersection *intersection,
                                      GpIntsecTriangleCallBack callback, void *data);

GpWorld *GpWorldForAllWorldSectorIntersections(GpWorld *world, GpIntersection *intersection,
                                               GpIntsecWorldSectorCallBack callback,
                                               void *data);
// Only sectors with collision trees contribute triangles.
GpWorld *GpCollisionWorldForAllIntersections(GpWorld *world, GpIntersection *intersection,
                                             GpIntsecWorldTriangleCallBack callback,
                                             void *data);
// Each atomic with gpATOMICCOLLISIONTEST once per query.
GpWorld *GpWorldForAllAtomicIntersections(GpWorld *world, GpIntersection *intersection,
                                          GpIntsecAtomicCallBack callback, void *data);

#endif

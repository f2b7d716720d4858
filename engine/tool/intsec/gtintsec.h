// gtintsec.h - stateless tests of one triangle against a line segment, a
// sphere and an axis-aligned box, for the collision queries and any caller.
// A triangle's front side is the side (v1 - v0) x (v2 - v0) points to.
//
//   GeReal t;
//   if (GtIntersectionLineTriangle(&start, &delta, &a, &b, &c, &t))
//       hit = start + t * delta;
#ifndef GTINTSEC_H
#define GTINTSEC_H

#include "geengine.h"
#include "plcore/gebbox.h"
#include "plcore/geshape.h"
#include "plcore/gevector.h"

// Whether the segment lineStart .. lineStart + lineDelta passes through the
// triangle from its front side; distance is then the segment parameter of
// the hit (0 .. 1, with a small tolerance either side).
BOOL GtIntersectionLineTriangle(const GeV3d *lineStart, const GeV3d *lineDelta, const GeV3d *v0,
                                const GeV3d *v1, const GeV3d *v2, GeReal *distance);
// Whether the sphere may touch the triangle (conservative: a sphere just
// outside an edge or corner may pass). On TRUE normal is the unit triangle
// normal and distance the signed distance of the centre from its plane.
BOOL GtIntersectionSphereTriangle(const GeSphere *sphere, const GeV3d *v0, const GeV3d *v1,
                                  const GeV3d *v2, GeV3d *normal, GeReal *distance);
// Whether the triangle and the box overlap; a point on the box surface is in.
BOOL GtIntersectionBBoxTriangle(const GeBBox *box, const GeV3d *v0, const GeV3d *v1,
                                const GeV3d *v2);

#endif

// gtintsec.cpp - triangle tests against a segment (Moller-Trumbore, front
// faces only, with a tolerance relative to the determinant), a sphere
// (separating planes, branch-early) and a box (outcodes, edge crossings of the
// faces and one box diagonal, without divisions).
#include "tool/intsec/gtintsec.h"

#include <cmath>

// A determinant at or below this is a parallel line or a back face.
#define LINEMINDET 1e-8f
// Scaled barycentric and line parameters may pass 0 and 1 by this fraction
// of the determinant, so that hits on an edge or a segment end count.
#define LINETOLERANCE -1e-5f

// Outcode bits of a point against a box.
#define OUTXSUP 0x01
#define OUTXINF 0x02
#define OUTYSUP 0x04
#define OUTYINF 0x08
#define OUTZSUP 0x10
#define OUTZINF 0x20

static GeUInt32 OutCode(const GeBBox *box, const GeV3d *point);
static BOOL EdgeCrossesBox(const GeBBox *box, const GeV3d *a, const GeV3d *b, GeUInt32 faces);
static BOOL DiagonalCrossesTriangle(const GeBBox *box, const GeV3d *v0, const GeV3d *v1,
                                    const GeV3d *v2);

BOOL GtIntersectionLineTriangle(const GeV3d *lineStart, const GeV3d *lineDelta, const GeV3d *v0,
                                const GeV3d *v1, const GeV3d *v2, GeReal *distance)
{
    GECHECK(lineStart, FALSE);
    GECHECK(lineDelta, FALSE);
    GECHECK(v0, FALSE);
    GECHECK(v1, FALSE);
    GECHECK(v2, FALSE);
    GECHECK(distance, FALSE);
    GeV3d e1, e2, p, t, q;
    GeV3dSub(&e1, v1, v0);
    GeV3dSub(&e2, v2, v0);
    GeV3dCrossProduct(&p, lineDelta, &e2);
    GeReal det = GeV3dDotProduct(&p, &e1);
    if (!(det > LINEMINDET))
        return FALSE;
    GeReal lo = det * LINETOLERANCE;
    GeReal hi = det - lo;
    GeV3dSub(&t, lineStart, v0);
    GeReal u = GeV3dDotProduct(&t, &p);
    if (u < lo || u > hi)
        return FALSE;
    GeV3dCrossProduct(&q, &t, &e1);
    GeReal v = GeV3dDotProduct(lineDelta, &q);
    if (v < lo || u + v > hi)
        return FALSE;
    GeReal d = GeV3dDotProduct(&e2, &q);
    if (d < lo || d > hi)
        return FALSE;
    *distance = d / det;
    return TRUE;
}

BOOL GtIntersectionSphereTriangle(const GeSphere *sphere, const GeV3d *v0, const GeV3d *v1,
                                  const GeV3d *v2, GeV3d *normal, GeReal *distance)
{
    GECHECK(sphere, FALSE);
    GECHECK(normal, FALSE);
    GECHECK(v0, FALSE);
    GECHECK(v1, FALSE);
    GECHECK(v2, FALSE);
    GECHECK(distance, FALSE);
    const GeReal r = sphere->radius;
    GeV3d d[3];
    GeV3dSub(&d[0], v0, &sphere->center);
    GeV3dSub(&d[1], v1, &sphere->center);
    GeV3dSub(&d[2], v2, &sphere->center);

    // The six half-spaces of the sphere's box; an offset of exactly r is
    // outside, one of exactly -r inside.
    if ((d[0].x >= r && d[1].x >= r && d[2].x >= r) || (d[0].x < -r && d[1].x < -r && d[2].x < -r))
        return FALSE;
    if ((d[0].y >= r && d[1].y >= r && d[2].y >= r) || (d[0].y < -r && d[1].y < -r && d[2].y < -r))
        return FALSE;
    if ((d[0].z >= r && d[1].z >= r && d[2].z >= r) || (d[0].z < -r && d[1].z < -r && d[2].z < -r))
        return FALSE;

    GeV3d e1, e2;
    GeV3dSub(&e1, v1, v0);
    GeV3dSub(&e2, v2, v0);
    GeV3dCrossProduct(normal, &e1, &e2);
    GeReal lengthSquared = GeV3dDotProduct(normal, normal);
    if (!(lengthSquared > 0.0f))
        return FALSE;
    GeV3dScale(normal, normal, _geInvSqrt(lengthSquared));

    GeReal s = GeV3dDotProduct(&d[0], normal);
    if (s < -r || s > r)
        return FALSE;
    *distance = -s;

    const GeReal r2 = r * r;
    GeReal squared[3];
    for (GeInt32 i = 0; i < 3; i++)
    {
        squared[i] = GeV3dDotProduct(&d[i], &d[i]);
        if (squared[i] <= r2)
            return TRUE;
    }

    // Both other corners beyond the plane through the nearest corner,
    // perpendicular to the offset of that corner.
    GeInt32 k;
    if (squared[0] < squared[1])
        k = squared[2] < squared[0] ? 2 : 0;
    else
        k = squared[2] < squared[1] ? 2 : 1;
    GeInt32 j1 = (k + 1) % 3, j2 = (k + 2) % 3;
    if (GeV3dDotProduct(&d[k], &d[j1]) > squared[k] &&
        GeV3dDotProduct(&d[k], &d[j2]) > squared[k])
        return FALSE;

    // The whole triangle beyond the plane through an edge's line,
    // perpendicular to the centre's offset from that line.
    for (GeInt32 i = 0; i < 3; i++)
    {
        const GeV3d *ds = &d[i];
        const GeV3d *dopp = &d[(i + 2) % 3];
        GeV3d e, q;
        GeV3dSub(&e, &d[(i + 1) % 3], ds);
        GeReal t = GeV3dDotProduct(&e, ds) / GeV3dDotProduct(&e, &e);
        q.x = ds->x - t * e.x;
        q.y = ds->y - t * e.y;
        q.z = ds->z - t * e.z;
        GeReal qq = GeV3dDotProduct(&q, &q);
        if (qq > r2 && GeV3dDotProduct(&q, dopp) > qq)
            return FALSE;
    }
    return TRUE;
}

BOOL GtIntersectionBBoxTriangle(const GeBBox *box, const GeV3d *v0, const GeV3d *v1,
                                const GeV3d *v2)
{
    GeUInt32 c0 = OutCode(box, v0);
    if (!c0)
        return TRUE;
    GeUInt32 c1 = OutCode(box, v1);
    if (!c1)
        return TRUE;
    GeUInt32 c2 = OutCode(box, v2);
    if (!c2)
        return TRUE;
    if (c0 & c1 & c2)
        return FALSE;
    if (!(c0 & c1) && EdgeCrossesBox(box, v0, v1, c0 ^ c1))
        return TRUE;
    if (!(c0 & c2) && EdgeCrossesBox(box, v0, v2, c0 ^ c2))
        return TRUE;
    if (!(c1 & c2) && EdgeCrossesBox(box, v1, v2, c1 ^ c2))
        return TRUE;
    return DiagonalCrossesTriangle(box, v0, v1, v2);
}

static GeUInt32 OutCode(const GeBBox *box, const GeV3d *point)
{
    GeUInt32 code = 0;
    if (point->x > box->sup.x)
        code |= OUTXSUP;
    if (point->x < box->inf.x)
        code |= OUTXINF;
    if (point->y > box->sup.y)
        code |= OUTYSUP;
    if (point->y < box->inf.y)
        code |= OUTYINF;
    if (point->z > box->sup.z)
        code |= OUTZSUP;
    if (point->z < box->inf.z)
        code |= OUTZINF;
    return code;
}

static GeReal Component(const GeV3d *v, GeInt32 axis)
{
    return axis == 0 ? v->x : axis == 1 ? v->y : v->z;
}

// Whether the edge a + t e crosses the open face rectangle on axis i whose
// plane offset from a is p; a and b are the box offsets a - inf and a - sup.
// Multiplied through by e.i, so the comparisons flip when e.i is negative.
static BOOL CrossesFace(const GeV3d *e, const GeV3d *aInf, const GeV3d *aSup, GeInt32 i,
                        GeReal p)
{
    GeReal ei = Component(e, i);
    for (GeInt32 step = 1; step <= 2; step++)
    {
        GeInt32 j = (i + step) % 3;
        GeReal pj = Component(e, j) * p;
        GeReal lowEnd = Component(aSup, j) * ei;
        GeReal highEnd = Component(aInf, j) * ei;
        if (ei >= 0.0f ? !(pj > lowEnd && pj < highEnd) : !(pj < lowEnd && pj > highEnd))
            return FALSE;
    }
    return TRUE;
}

static BOOL EdgeCrossesBox(const GeBBox *box, const GeV3d *a, const GeV3d *b, GeUInt32 faces)
{
    GeV3d e, aInf, aSup;
    GeV3dSub(&e, b, a);
    GeV3dSub(&aInf, a, &box->inf);
    GeV3dSub(&aSup, a, &box->sup);
    for (GeInt32 axis = 0; axis < 3; axis++)
    {
        if ((faces & (OUTXSUP << (2 * axis))) &&
            CrossesFace(&e, &aInf, &aSup, axis, Component(&aSup, axis)))
            return TRUE;
        if ((faces & (OUTXINF << (2 * axis))) &&
            CrossesFace(&e, &aInf, &aSup, axis, Component(&aInf, axis)))
            return TRUE;
    }
    return FALSE;
}

// The box diagonal most aligned with the triangle normal, tested against the
// triangle with every ratio kept as a numerator and a shared denominator.
static BOOL DiagonalCrossesTriangle(const GeBBox *box, const GeV3d *v0, const GeV3d *v1,
                                    const GeV3d *v2)
{
    GeV3d e1, e2, n, corner, dir, s, w;
    GeV3dSub(&e1, v1, v0);
    GeV3dSub(&e2, v2, v0);
    GeV3dCrossProduct(&n, &e1, &e2);
    const bool xNegative = std::signbit(n.x);
    corner.x = box->inf.x;
    dir.x = box->sup.x - box->inf.x;
    if (std::signbit(n.y) == xNegative)
    {
        corner.y = box->inf.y;
        dir.y = box->sup.y - box->inf.y;
    }
    else
    {
        corner.y = box->sup.y;
        dir.y = box->inf.y - box->sup.y;
    }
    if (std::signbit(n.z) == xNegative)
    {
        corner.z = box->inf.z;
        dir.z = box->sup.z - box->inf.z;
    }
    else
    {
        corner.z = box->sup.z;
        dir.z = box->inf.z - box->sup.z;
    }
    GeV3dSub(&s, &corner, v0);
    GeReal num = GeV3dDotProduct(&s, &n);
    GeReal den = -GeV3dDotProduct(&dir, &n);
    GeV3dCrossProduct(&w, &s, &dir);
    GeReal s1 = GeV3dDotProduct(&e2, &w);
    GeReal s2 = -GeV3dDotProduct(&e1, &w);
    if (den >= 0.0f)
        return num > 0.0f && num < den && s1 > 0.0f && s1 < den && s2 > 0.0f && s1 + s2 < den
                   ? TRUE
                   : FALSE;
    return num < 0.0f && num > den && s1 < 0.0f && s1 > den && s2 < 0.0f && s1 + s2 > den
               ? TRUE
               : FALSE;
}

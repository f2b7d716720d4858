// geomhelpers.cpp - point in triangle by the even-odd crossing test on the
// two axes the normal leaves, the nearest point of a segment, and a ray's
// distance to a plane.
#include "common/geomhelpers.h"

#include <cmath>

namespace
{
// Axis picks a component by index (0 x, 1 y, any other z) so that PointInTriangle can project onto
// any two axes; the segment and ray helpers use the engine's vector calls, and CallObjectCallBack
// forwards a free-function callback to an object.
GeReal Axis(const GeV3d *v, int axis)
{
    return axis == 0 ? v->x : (axis == 1 ? v->y : v->z);
}
} // namespace

BOOL PointInTriangle(const GeV3d *point, const GeV3d *triangle, const GeV3d *normal)
{
    GeReal ax = std::fabs(normal->x);
    GeReal ay = std::fabs(normal->y);
    GeReal az = std::fabs(normal->z);
    int u;
    int v;
    // Dropping the normal's largest component keeps the projected triangle from flattening to a
    // line.
    if (az > ay && az > ax)
    {
        u = 1; // drop z: y, then x
        v = 0;
    }
    else if (ay > ax)
    {
        u = 2; // drop y: z, then x
        v = 0;
    }
    else
    {
        u = 1; // drop x: y, then z
        v = 2;
    }
    GeReal pu = Axis(point, u);
    GeReal pv = Axis(point, v);
    BOOL inside = FALSE;
    static const int edges[3][2] = {{2, 0}, {0, 1}, {1, 2}};
    for (const auto &edge : edges)
    {
        GeReal iu = Axis(&triangle[edge[0]], u);
        GeReal iv = Axis(&triangle[edge[0]], v);
        GeReal ju = Axis(&triangle[edge[1]], u);
        GeReal jv = Axis(&triangle[edge[1]], v);
        // The half-open range counts a vertex shared by two edges once, and an edge with iu equal
        // to ju never passes, so the division below never divides by zero. E.g. triangle
        // (0,0),(2,0),(0,2) and point (0.5,0.5): only edge (2,0)-(0,2) crosses, at v 1.5 above pv,
        // so one toggle gives inside.
        if ((iu <= pu && pu < ju) || (ju <= pu && pu < iu))
        {
            if (iv + (jv - iv) * (pu - iu) / (ju - iu) > pv)
            {
                inside = !inside;
            }
        }
    }
    return inside;
}

GeV3d *ClosestPointOnSegment(GeV3d *out, const GeV3d *point, const GeV3d *a, const GeV3d *b)
{
    GeV3d d;
    GeV3d toPoint;
    GeV3dSub(&d, b, a);
    GeV3dSub(&toPoint, point, a);
    GeReal s = GeV3dDotProduct(&toPoint, &d);
    GeReal lengthSquared = GeV3dDotProduct(&d, &d);
    // s is compared with lengthSquared, so no square root is needed; a zero-length segment gives s
    // 0 and returns a.
    if (s <= 0.0f)
    {
        *out = *a;
    }
    else if (s < lengthSquared)
    {
        GeV3d along;
        GeV3dScale(&along, &d, s / lengthSquared);
        GeV3dAdd(out, a, &along);
    }
    else
    {
        *out = *b;
    }
    return out;
}

BOOL RayPlaneDistance(const GeV3d *origin, const GeV3d *direction, const GeV3d *planePoint,
                      const GeV3d *planeNormal, GeReal *distance)
{
    *distance = 0.0f;
    GeReal denominator = GeV3dDotProduct(planeNormal, direction);
    if (denominator == 0.0f)
    {
        return FALSE;
    }
    *distance = (GeV3dDotProduct(planeNormal, planePoint) - GeV3dDotProduct(planeNormal, origin)) /
                denominator;
    return TRUE;
}

void *CallObjectCallBack(void *value, void *object)
{
    static_cast<CCallBackObject *>(object)->OnCallBack(value);
    return value;
}

// geomhelpers.h - small geometric tests on engine vectors, and an adaptor
// that lets an engine walk call an object.
#ifndef GAME_COMMON_GEOMHELPERS_H
#define GAME_COMMON_GEOMHELPERS_H

#include "plcore/gevector.h"

// TRUE when the point, projected along the normal's largest axis, lies
// inside the triangle (three consecutive vectors).
BOOL PointInTriangle(const GeV3d *point, const GeV3d *triangle, const GeV3d *normal);
// The point of segment a-b nearest to the point, written to out.
GeV3d *ClosestPointOnSegment(GeV3d *out, const GeV3d *point, const GeV3d *a, const GeV3d *b);
// The distance along the ray to the plane, in units of the direction's
// length; FALSE (distance 0) when the ray runs parallel to the plane.
BOOL RayPlaneDistance(const GeV3d *origin, const GeV3d *direction, const GeV3d *planePoint,
                      const GeV3d *planeNormal, GeReal *distance);

// An object an engine walk can call through CallObjectCallBack.
class CCallBackObject
{
public:
    virtual void *OnCallBack(void *value) = 0;

protected:
    ~CCallBackObject() = default;
};

// Calls the object's callback with the value and returns the value, so that
// a walk whose callback must be a free function goes on.
void *CallObjectCallBack(void *value, void *object);

#endif

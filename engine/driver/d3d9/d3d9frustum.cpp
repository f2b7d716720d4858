// d3d9frustum.cpp - whether a sphere or a box lies wholly inside a camera's
// frustum, tested against its six planes in their stored order.
#include "driver/d3d9/d3d9cache.h"

#include "gecamera.h"
#include "plcore/gebbox.h"
#include "plcore/geshape.h"

// The planes' normals point out of the frustum. A sphere is fully inside only when n·c - distance
// ≤ -radius for every plane. With radius 2, a distance of -3 passes and -1 fails. It returns FALSE
// at the first failing plane, and for a NULL argument.
BOOL GeD3D9CameraIsSphereFullyInsideFrustum(const GeCamera *camera, const GeSphere *sphere)
{
    GEASSERT(camera);
    GEASSERT(sphere);
    if (camera == NULL || sphere == NULL)
    {
        return FALSE;
    }
    GEASSERT((((const GeObject *)(camera))->type)==(4));
    for (const GeFrustumPlane &frustumPlane : camera->frustumPlanes)
    {
        const GePlane *plane = &frustumPlane.plane;
        const GeReal distance = plane->normal.x * sphere->center.x + plane->normal.y * sphere->center.y +
                                plane->normal.z * sphere->center.z - plane->distance;
        if (distance > -sphere->radius)
        {
            return FALSE;
        }
    }
    return TRUE;
}

// The select flags pick the box corner farthest along each normal. If even that corner is beyond
// the plane, the box pokes out. Example: a normal of (1,0,0), distance 10 and sup.x of 12 gives 12
// > 10, so FALSE.
BOOL GeD3D9CameraIsBBoxFullyInsideFrustum(const GeCamera *camera, const GeBBox *boundingBox)
{
    GEASSERT(camera);
    GEASSERT(boundingBox);
    if (camera == NULL || boundingBox == NULL)
    {
        return FALSE;
    }
    GEASSERT((((const GeObject *)(camera))->type)==(4));
    for (const GeFrustumPlane &frustumPlane : camera->frustumPlanes)
    {
        // The corner farthest along the plane's normal.
        const GeV3d corner = {frustumPlane.selectX ? boundingBox->sup.x : boundingBox->inf.x,
                              frustumPlane.selectY ? boundingBox->sup.y : boundingBox->inf.y,
                              frustumPlane.selectZ ? boundingBox->sup.z : boundingBox->inf.z};
        const GePlane *plane = &frustumPlane.plane;
        if (plane->normal.x * corner.x + plane->normal.y * corner.y + plane->normal.z * corner.z > plane->distance)
        {
            return FALSE;
        }
    }
    return TRUE;
}

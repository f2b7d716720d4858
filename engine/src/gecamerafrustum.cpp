// gecamerafrustum.cpp - what a camera derives from its settings and its
// frame: the screen-Z mapping, the view matrix (world to normalised screen,
// 0..1 across the view window), the six frustum planes with their box-corner
// selectors, the eight frustum corners and their bounding box, and the
// frustum test of a sphere.
#include "gecameraimpl.h"

#include <cmath>

static void CameraBuildPerspViewMatrix(GeMatrix *view, const GeMatrix *ltm,
                                       const GeCamera *camera);
static void CameraBuildParallelViewMatrix(GeMatrix *view, const GeMatrix *ltm,
                                          const GeCamera *camera);
static void CameraBuildViewMatrix(GeMatrix *view, const GeMatrix *ltm, GeReal hx, GeReal sx,
                                  GeReal hy, GeReal sy);
static void CameraBuildPerspClipPlanes(GeCamera *camera, const GeMatrix *ltm);
static void CameraBuildParallelClipPlanes(GeCamera *camera, const GeMatrix *ltm);
static void CameraBuildSidePlanes(GeCamera *camera);
static void CameraSetPlane(GeFrustumPlane *plane, const GeV3d *normal, const GeV3d *point);
static void CameraUnitNormal(GeV3d *normal, const GeV3d *origin, const GeV3d *a,
                             const GeV3d *b);

// Rebuilds everything the camera derives from its frame's LTM. One projection test picks both the
// view-matrix builder and the clip-plane builder, so the two always follow the same projection.
GeObjectHasFrame *CameraSync(GeObjectHasFrame *object)
{
    GeCamera *camera = (GeCamera *)object;
    GeFrame *frame = GeCameraGetFrame(camera);
    GEASSERT(frame);
    // Without a frame the function returns before writing anything, so the view matrix, planes,
    // corners and bounding box keep their previous values.
    if (!frame)
        return object;

    const GeMatrix *ltm = GeFrameGetLTM(frame);
    if (camera->projection == geCAMERAPROJPARALLEL)
    {
        CameraBuildParallelViewMatrix(&camera->viewMatrix, ltm, camera);
        CameraBuildParallelClipPlanes(camera, ltm);
    }
    else
    {
        CameraBuildPerspViewMatrix(&camera->viewMatrix, ltm, camera);
        CameraBuildPerspClipPlanes(camera, ltm);
    }
    // This must come after the plane builders, because they write the eight frustumCorners that
    // the box is fitted around.
    GeBBoxCalculate(&camera->frustumBoundBox, camera->frustumCorners, geCAMERAFRUSTUMCORNERS);
    return object;
}

// The near and far normals point away from the frustum: at through a far corner, and -at through a
// near one. So d is how far the centre lies beyond a plane. One d above the radius ends the test
// as outside. A d within ±radius marks the sphere as crossing, but the loop goes on, since a later
// plane may still reject it. Example, radius 2: d = 3 is outside, d = 1 is boundary, and d = -3
// leaves the result alone.
GeFrustumTestResult GeCameraFrustumTestSphere(const GeCamera *camera, const GeSphere *sphere)
{
    GEASSERT(cameraModule.numInstances);
    GEASSERT(camera);
    GEASSERT(sphere);
    GeFrustumTestResult result = geSPHEREINSIDE;
    for (int i = 0; i < geCAMERAFRUSTUMPLANES; i++)
    {
        const GePlane *plane = &camera->frustumPlanes[i].plane;
        GeReal d = GeV3dDotProduct(&plane->normal, &sphere->center) - plane->distance;
        if (d > sphere->radius)
            return geSPHEREOUTSIDE;
        if (d > -sphere->radius)
            result = geSPHEREBOUNDARY;
    }
    return result;
}

void _geCameraUpdateZShiftScale(GeCamera *camera)
{
    // The device's screen-Z range, pulled in by a ten-thousandth at each end.
    GeReal nz = GESRCGLOBAL(dOpenDevice).nearScreenZ;
    GeReal fz = GESRCGLOBAL(dOpenDevice).farScreenZ;
    GeReal d = (fz - nz) * 0.0001f;
    fz -= d;
    nz += d;

    GeReal a, b;
    // a is the far-side value and b the near-side one. Perspective takes reciprocals, so its
    // screen Z is linear in 1/z, while parallel's is linear in z.
    if (camera->projection == geCAMERAPROJPARALLEL)
    {
        a = camera->farPlane;
        b = camera->nearPlane;
    }
    else
    {
        a = 1.0f / camera->farPlane;
        b = 1.0f / camera->nearPlane;
    }
    GeReal zInWid = a - b;
    GEASSERT(0 != zInWid);
    if (zInWid == 0)
        return; // near and far coincide; the setters refuse this
    // With these, zShift + zScale * a gives fz and zShift + zScale * b gives nz. Example, device
    // 0..1 (pulled in to 0.0001..0.9999), perspective near 1, far 10: a = 0.1, b = 1, zScale =
    // 0.9998 / -0.9 ≈ -1.11089, zShift ≈ 1.11099. Then 1/z = 1 gives 0.0001 and 1/z = 0.1 gives
    // 0.9999.
    camera->zScale = (fz - nz) / zInWid;
    camera->zShift = (fz + nz - (a + b) * camera->zScale) * 0.5f;
}

// ---------------------------------------------------------------------------
// Internal helpers

static void CameraBuildPerspViewMatrix(GeMatrix *view, const GeMatrix *ltm,
                                       const GeCamera *camera)
{
    // In perspective, sx and sy carry the 0.5 centre as well as the offset term, because they
    // scale the at axis and so survive the divide by Z. The y offset enters with the sign opposite
    // to x, as in the clip planes' eye shift. Example, viewWindow.x = 0.5 (reciprocal 2), offset.x
    // = 0.1: hx = -1, sx = 0.6.
    GeReal hx = -0.5f * camera->viewWindowReciprocal.x;
    GeReal sx = 0.5f - camera->viewOffset.x * hx;
    GeReal hy = -0.5f * camera->viewWindowReciprocal.y;
    GeReal sy = 0.5f + camera->viewOffset.y * hy;
    CameraBuildViewMatrix(view, ltm, hx, sx, hy, sy);
}

static void CameraBuildParallelViewMatrix(GeMatrix *view, const GeMatrix *ltm,
                                          const GeCamera *camera)
{
    // In parallel, sx and sy hold only the offset shear. The 0.5 centre comes in through the
    // translation instead. With the same numbers as in the perspective case: hx = -1, sx = 0.1.
    GeReal hx = -0.5f * camera->viewWindowReciprocal.x;
    GeReal sx = -camera->viewOffset.x * hx;
    GeReal hy = -0.5f * camera->viewWindowReciprocal.y;
    GeReal sy = camera->viewOffset.y * hy;
    CameraBuildViewMatrix(view, ltm, hx, sx, hy, sy);
}

// Columns x and y mix the frame's right (up) with its at axis; column z is
// at, so a perspective divide by Z gives the 0..1 screen position.
static void CameraBuildViewMatrix(GeMatrix *view, const GeMatrix *ltm, GeReal hx, GeReal sx,
                                  GeReal hy, GeReal sy)
{
    GeV3d columnX, columnY, scaled;
    GeV3dScale(&columnX, &ltm->right, hx);
    GeV3dScale(&scaled, &ltm->at, sx);
    GeV3dAdd(&columnX, &columnX, &scaled);
    GeV3dScale(&columnY, &ltm->up, hy);
    GeV3dScale(&scaled, &ltm->at, sy);
    GeV3dAdd(&columnY, &columnY, &scaled);
    const GeV3d &columnZ = ltm->at;

    view->right.x = columnX.x;
    view->up.x = columnX.y;
    view->at.x = columnX.z;
    // The translation is 0.5 - sx, minus the frame position taken through columnX. That constant
    // is offset.x * hx in perspective and 0.5 + offset.x * hx in parallel.
    view->pos.x = 0.5f - (GeV3dDotProduct(&ltm->pos, &columnX) + sx);

    view->right.y = columnY.x;
    view->up.y = columnY.y;
    view->at.y = columnY.z;
    view->pos.y = 0.5f - (GeV3dDotProduct(&ltm->pos, &columnY) + sy);

    view->right.z = columnZ.x;
    view->up.z = columnZ.y;
    view->at.z = columnZ.z;
    view->pos.z = -GeV3dDotProduct(&ltm->pos, &columnZ);

    GeMatrixOptimize(view, NULL);
}

static void CameraBuildPerspClipPlanes(GeCamera *camera, const GeMatrix *ltm)
{
    GeV3d R, U, e, scaled;
    GeV3dScale(&R, &ltm->right, camera->viewWindow.x);
    GeV3dScale(&U, &ltm->up, camera->viewWindow.y);
    // The view offset moves the eye; the window at distance 1 stays put.
    GeV3dScale(&e, &ltm->right, -camera->viewOffset.x);
    GeV3dScale(&scaled, &ltm->up, camera->viewOffset.y);
    GeV3dAdd(&e, &e, &scaled);

    const GeReal signsX[4] = {1.0f, -1.0f, -1.0f, 1.0f};
    const GeReal signsY[4] = {1.0f, 1.0f, -1.0f, -1.0f};
    GeV3d eye;
    GeV3dAdd(&eye, &ltm->pos, &e);
    // Corner i takes signs (+,+), (-,+), (-,-), (+,-) on right and up: 0..3 lie on the near plane,
    // and i + 4 is the same corner on the far plane. eye + direction equals pos + at ± R ± U, so
    // every ray from the shifted eye passes through the fixed window.
    for (int i = 0; i < 4; i++)
    {
        GeV3d direction = ltm->at;
        GeV3dIncrementScaled(&direction, &R, signsX[i]);
        GeV3dIncrementScaled(&direction, &U, signsY[i]);
        GeV3dSub(&direction, &direction, &e);
        camera->frustumCorners[i] = eye;
        GeV3dIncrementScaled(&camera->frustumCorners[i], &direction, camera->nearPlane);
        camera->frustumCorners[i + 4] = eye;
        GeV3dIncrementScaled(&camera->frustumCorners[i + 4], &direction, camera->farPlane);
    }

    GeV3d normal = ltm->at;
    // Plane 0 is the far plane (normal at, through far corner 4); plane 1 is the near plane
    // (normal -at, through near corner 0).
    CameraSetPlane(&camera->frustumPlanes[0], &normal, &camera->frustumCorners[4]);
    GeV3dNegate(&normal, &ltm->at);
    CameraSetPlane(&camera->frustumPlanes[1], &normal, &camera->frustumCorners[0]);
    CameraBuildSidePlanes(camera);
}

static void CameraBuildParallelClipPlanes(GeCamera *camera, const GeMatrix *ltm)
{
    const GeReal signsX[4] = {1.0f, -1.0f, -1.0f, 1.0f};
    const GeReal signsY[4] = {1.0f, 1.0f, -1.0f, -1.0f};
    GeV3d local[geCAMERAFRUSTUMCORNERS];
    for (int i = 0; i < 4; i++)
    {
        for (int far = 0; far < 2; far++)
        {
            GeReal z = far ? camera->farPlane : camera->nearPlane;
            GeV3d *corner = &local[i + 4 * far];
            // The offset shear vanishes at z = 1. Example, viewWindow.x = 1, offset.x = 0.5, near
            // 0.1: the near corners get x = 0.55 and -1.45. These are frame-local points; the next
            // call moves all eight through the LTM.
            corner->x = signsX[i] * camera->viewWindow.x - (1.0f - z) * camera->viewOffset.x;
            corner->y = signsY[i] * camera->viewWindow.y + (1.0f - z) * camera->viewOffset.y;
            corner->z = z;
        }
    }
    GeV3dTransformPoints(camera->frustumCorners, local, geCAMERAFRUSTUMCORNERS, ltm);

    GeV3d normal = ltm->at;
    CameraSetPlane(&camera->frustumPlanes[0], &normal, &camera->frustumCorners[4]);
    GeV3dNegate(&normal, &ltm->at);
    CameraSetPlane(&camera->frustumPlanes[1], &normal, &camera->frustumCorners[0]);

    // Opposite sides of a parallel frustum are parallel planes.
    GeV3d *c = camera->frustumCorners;
    // Planes 2 and 3 use the same corners as the perspective side planes. Planes 4 and 5 negate
    // those normals and pass through corner 3, which lies on both opposite sides.
    CameraUnitNormal(&normal, &c[5], &c[1], &c[6]);
    CameraSetPlane(&camera->frustumPlanes[2], &normal, &c[1]);
    GeV3dNegate(&normal, &normal);
    CameraSetPlane(&camera->frustumPlanes[4], &normal, &c[3]);
    CameraUnitNormal(&normal, &c[5], &c[4], &c[1]);
    CameraSetPlane(&camera->frustumPlanes[3], &normal, &c[1]);
    GeV3dNegate(&normal, &normal);
    CameraSetPlane(&camera->frustumPlanes[5], &normal, &c[3]);
}

// The four side planes of a perspective frustum, from its corners.
static void CameraBuildSidePlanes(GeCamera *camera)
{
    const GeV3d *c = camera->frustumCorners;
    GeV3d normal;
    // Each normal is the cross product of two edges from a far corner. Planes 2..5 are the -right,
    // +up, +right and -up sides. Each passes through a near corner lying on it: corner 1 for
    // planes 2 and 3, corner 3 for planes 4 and 5.
    CameraUnitNormal(&normal, &c[5], &c[1], &c[6]);
    CameraSetPlane(&camera->frustumPlanes[2], &normal, &c[1]);
    CameraUnitNormal(&normal, &c[5], &c[4], &c[1]);
    CameraSetPlane(&camera->frustumPlanes[3], &normal, &c[1]);
    CameraUnitNormal(&normal, &c[7], &c[3], &c[4]);
    CameraSetPlane(&camera->frustumPlanes[4], &normal, &c[3]);
    CameraUnitNormal(&normal, &c[7], &c[6], &c[3]);
    CameraSetPlane(&camera->frustumPlanes[5], &normal, &c[3]);
}

// The plane through point with the given normal, and its corner selectors.
static void CameraSetPlane(GeFrustumPlane *plane, const GeV3d *normal, const GeV3d *point)
{
    plane->plane.normal = *normal;
    plane->plane.distance = GeV3dDotProduct(normal, point);
    // A component whose sign bit is set, -0.0 included, selects 0; any other component selects 1.
    plane->selectX = std::signbit(normal->x) ? 0 : 1;
    plane->selectY = std::signbit(normal->y) ? 0 : 1;
    plane->selectZ = std::signbit(normal->z) ? 0 : 1;
}

// unit((a - origin) x (b - origin)), through the table inverse square root.
// A degenerate frame (a matrix from a file may hold anything) gives corners
// without a direction, or not numbers: their planes get a zero normal.
static void CameraUnitNormal(GeV3d *normal, const GeV3d *origin, const GeV3d *a,
                             const GeV3d *b)
{
    GeV3d edgeA, edgeB, cross;
    GeV3dSub(&edgeA, a, origin);
    GeV3dSub(&edgeB, b, origin);
    GeV3dCrossProduct(&cross, &edgeA, &edgeB);
    const GeReal lengthSquared = GeV3dDotProduct(&cross, &cross);
    // The negated > also catches a NaN length, and isfinite catches one that overflowed. With a
    // finite point, a zero normal gives distance 0, so the sphere test sees d = 0 for that plane.
    // Such a plane never rejects a sphere, and it marks any sphere of positive radius as boundary.
    if (!(lengthSquared > (GeReal)0) || !std::isfinite(lengthSquared))
    {
        *normal = {(GeReal)0, (GeReal)0, (GeReal)0};
        return;
    }
    _geV3dNormalize(normal, &cross);
}

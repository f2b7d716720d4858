// Cameras: defaults and setters, the screen-Z mapping, the view matrix's
// 0..1 screen mapping, frustum planes, corners and box selectors for both
// projections, the sphere test, begin and end of an update, clearing,
// showing and cloning.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gecamera.h"
#include "support/enginefixture.h"
#include "support/null_driver_raster.h"

namespace {

// For each of the six frustum planes, the indices of the four frustum corners that lie on it. The
// identity test below shows plane 0 is the far plane (corners 4 to 7) and plane 1 the near plane
// (corners 0 to 3).
const int cornersOfPlane[geCAMERAFRUSTUMPLANES][4] = {
    {4, 5, 6, 7}, {0, 1, 2, 3}, {1, 2, 5, 6}, {0, 1, 4, 5}, {0, 3, 4, 7}, {2, 3, 6, 7}};

// Signed distance, positive on the side the normal points to. With the identity camera the far
// plane has normal +z and distance 10, so a point at z = 12 gives +2, outside; the normals
// therefore point out of the frustum.
GeReal PlaneDistance(const GeFrustumPlane &plane, const GeV3d &p)
{
    return plane.plane.normal.x * p.x + plane.plane.normal.y * p.y +
           plane.plane.normal.z * p.z - plane.plane.distance;
}

class CameraTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The null driver is installed before the raster is created, so raster creation and every
        // camera driver call go to it and are recorded for the tests.
        NullDriverInstallRasterFunctions();
        camera = GeCameraCreate();
        frame = GeFrameCreate();
        raster = GeRasterCreate(64, 48, 0, geRASTERTYPECAMERA);
        ASSERT_NE(camera, nullptr);
    }

    void TearDown() override
    {
        // The camera is destroyed while the frame and raster it may still refer to are alive.
        GeCameraDestroy(camera);
        GeFrameDestroy(frame);
        GeRasterDestroy(raster);
        EngineTest::TearDown();
    }

    // Camera at pos looking along at, with up (orthonormal frame).
    void Place(GeV3d right, GeV3d up, GeV3d at, GeV3d pos)
    {
        // The axes are written straight into the frame's matrix. GeMatrixOptimize then sets the
        // matrix flags from this content, and the sync at the end rebuilds the camera's planes and
        // corners from it.
        GeMatrix *m = GeFrameGetMatrix(frame);
        m->right = right;
        m->up = up;
        m->at = at;
        m->pos = pos;
        GeMatrixOptimize(m, nullptr);
        GeFrameUpdateObjects(frame);
        GeCameraSetFrame(camera, frame);
        // Without this sync the camera keeps the frustum built for its previous frame.
        _geFrameSyncDirty();
    }

    // Normalised screen position of a world point through the view matrix.
    void Screen(const GeV3d &p, GeReal *u, GeReal *v, GeReal *z)
    {
        GeV3d s;
        const GeMatrix *m = GeCameraGetViewMatrix(camera);
        // The view matrix is applied with right, up and at as its rows, so each screen component
        // mixes one component of each axis. Perspective then divides by depth; for example, a
        // point straight ahead at depth 5 gives u = v = 0.5.
        s.x = p.x * m->right.x + p.y * m->up.x + p.z * m->at.x + m->pos.x;
        s.y = p.x * m->right.y + p.y * m->up.y + p.z * m->at.y + m->pos.y;
        s.z = p.x * m->right.z + p.y * m->up.z + p.z * m->at.z + m->pos.z;
        bool perspective = GeCameraGetProjection(camera) == geCAMERAPROJPERSPECTIVE;
        *u = perspective ? s.x / s.z : s.x;
        *v = perspective ? s.y / s.z : s.y;
        *z = s.z;
    }

    void ExpectFrustumConsistent()
    {
        for (int plane = 0; plane < geCAMERAFRUSTUMPLANES; plane++)
        {
            // Each plane must pass within 2e-2 of its four corners. The tolerance is loose because
            // the far corners lie 50 units out in some cases.
            const GeFrustumPlane &fp = camera->frustumPlanes[plane];
            for (int corner : cornersOfPlane[plane])
                EXPECT_NEAR(PlaneDistance(fp, camera->frustumCorners[corner]), 0.0f, 2e-2f)
                    << "plane " << plane << " corner " << corner;
            // A unit normal is what makes PlaneDistance a true distance and keeps the sphere test
            // comparing like with like.
            GeReal length = std::sqrt(fp.plane.normal.x * fp.plane.normal.x +
                                      fp.plane.normal.y * fp.plane.normal.y +
                                      fp.plane.normal.z * fp.plane.normal.z);
            EXPECT_NEAR(length, 1.0f, 1e-3f);
        }
        // The centre of the corners is inside every plane.
        GeV3d centre = {0, 0, 0};
        for (const GeV3d &c : camera->frustumCorners)
        {
            centre.x += c.x / 8;
            centre.y += c.y / 8;
            centre.z += c.z / 8;
        }
        // A tiny sphere at the corners' average has to come back inside; a plane whose normal
        // pointed the wrong way would give outside here.
        GeSphere sphere = {centre, 0.001f};
        EXPECT_EQ(GeCameraFrustumTestSphere(camera, &sphere), geSPHEREINSIDE);
        for (const GeV3d &c : camera->frustumCorners)
            EXPECT_TRUE(GeBBoxContainsPoint(&camera->frustumBoundBox, &c));
    }

    GeCamera *camera = nullptr;
    GeFrame *frame = nullptr;
    GeRaster *raster = nullptr;
};

TEST_F(CameraTest, NewCameraHasTheDefaults)
{
    EXPECT_EQ(GeCameraGetViewWindow(camera)->x, 1.0f);
    EXPECT_EQ(GeCameraGetViewWindow(camera)->y, 1.0f);
    EXPECT_EQ(GeCameraGetViewOffset(camera)->x, 0.0f);
    EXPECT_EQ(GeCameraGetViewOffset(camera)->y, 0.0f);
    EXPECT_EQ(GeCameraGetNearClipPlane(camera), 0.05f);
    EXPECT_EQ(GeCameraGetFarClipPlane(camera), 10.0f);
    EXPECT_EQ(GeCameraGetFogDistance(camera), 5.0f);
    EXPECT_EQ(GeCameraGetProjection(camera), geCAMERAPROJPERSPECTIVE);
    EXPECT_EQ(GeCameraGetRaster(camera), nullptr);
    EXPECT_EQ(GeCameraGetZRaster(camera), nullptr);
    EXPECT_EQ(GeCameraGetFrame(camera), nullptr);
    EXPECT_EQ(geObjectGetType(camera), geOBJECTTYPECAMERA);
}

TEST_F(CameraTest, ScreenZMapsNearAndFarInsideTheDeviceRange)
{
    // Perspective through 1/z, parallel through z.
    EXPECT_NEAR(camera->zShift + camera->zScale / 0.05f, 0.0001f, 1e-6f);
    EXPECT_NEAR(camera->zShift + camera->zScale / 10.0f, 0.9999f, 1e-6f);
    // No sync follows, so changing the projection must recompute zScale and zShift at once.
    GeCameraSetProjection(camera, geCAMERAPROJPARALLEL);
    EXPECT_NEAR(camera->zShift + camera->zScale * 0.05f, 0.0001f, 1e-6f);
    EXPECT_NEAR(camera->zShift + camera->zScale * 10.0f, 0.9999f, 1e-5f);
}

TEST_F(CameraTest, IdentityFrameGivesTheTextbookFrustum)
{
    Place({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0});
    // With the camera at the origin looking along +z and the default far clip of 10, the far plane
    // is z = 10 with an outward normal.
    EXPECT_EQ(camera->frustumPlanes[0].plane.normal.z, 1.0f);
    EXPECT_NEAR(camera->frustumPlanes[0].plane.distance, 10.0f, 1e-5f);
    EXPECT_EQ(camera->frustumPlanes[1].plane.normal.z, -1.0f);
    EXPECT_NEAR(camera->frustumPlanes[1].plane.distance, -0.05f, 1e-6f);
    // The default window of 1 scaled by the near distance puts near corner 0 at (0.05, 0.05,
    // 0.05); the far corner 4 lies at x = 10 because the window scales with distance.
    EXPECT_NEAR(camera->frustumCorners[0].x, 0.05f, 1e-6f);
    EXPECT_NEAR(camera->frustumCorners[0].y, 0.05f, 1e-6f);
    EXPECT_NEAR(camera->frustumCorners[0].z, 0.05f, 1e-6f);
    EXPECT_NEAR(camera->frustumCorners[4].x, 10.0f, 1e-5f);
    EXPECT_NEAR(camera->frustumCorners[4].z, 10.0f, 1e-5f);
    EXPECT_NEAR(camera->frustumBoundBox.sup.x, 10.0f, 1e-5f);
    EXPECT_NEAR(camera->frustumBoundBox.inf.z, 0.05f, 1e-6f);
    ExpectFrustumConsistent();

    struct Case
    {
        GeSphere sphere;
        GeFrustumTestResult result;
    } cases[] = {
        {{{0, 0, 5}, 1}, geSPHEREINSIDE},   {{{0, 0, 10}, 1}, geSPHEREBOUNDARY},
        {{{0, 0, 12}, 1}, geSPHEREOUTSIDE}, {{{0, 0, -2}, 1}, geSPHEREOUTSIDE},
        {{{20, 0, 5}, 1}, geSPHEREOUTSIDE}, {{{5, 0, 5}, 1}, geSPHEREBOUNDARY},
        {{{0, -4, 5}, 0.5f}, geSPHEREINSIDE},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GeCameraFrustumTestSphere(camera, &c.sphere), c.result)
            << c.sphere.center.x << "," << c.sphere.center.y << "," << c.sphere.center.z;
}

TEST_F(CameraTest, FrustumIsConsistentForBothProjectionsAndOffsets)
{
    struct Case
    {
        GeCameraProjection projection;
        GeV2d window;
        GeV2d offset;
    } cases[] = {
        {geCAMERAPROJPERSPECTIVE, {1, 0.75f}, {0, 0}},
        {geCAMERAPROJPERSPECTIVE, {0.5f, 0.5f}, {0.2f, -0.1f}},
        {geCAMERAPROJPARALLEL, {3, 2}, {0, 0}},
        {geCAMERAPROJPARALLEL, {3, 2}, {0.5f, 0.25f}},
    };
    const GeReal s = std::sqrt(0.5f);
    for (const Case &c : cases)
    {
        GeCameraSetProjection(camera, c.projection);
        GeCameraSetViewWindow(camera, &c.window);
        GeCameraSetViewOffset(camera, &c.offset);
        GeCameraSetFarClipPlane(camera, 50.0f);
        // Looking along (1,0,1)/sqrt2 from (3,4,5).
        Place({s, 0, -s}, {0, 1, 0}, {s, 0, s}, {3, 4, 5});
        ExpectFrustumConsistent();
    }
}

TEST_F(CameraTest, ViewMatrixMapsTheViewWindowOntoZeroToOne)
{
    const GeReal s = std::sqrt(0.5f);
    GeV2d window = {2, 1};
    GeCameraSetViewWindow(camera, &window);
    Place({s, 0, -s}, {0, 1, 0}, {s, 0, s}, {3, 4, 5});
    GeV3d eye = {3, 4, 5};
    auto along = [&](GeReal x, GeReal y, GeReal z) {
        // eye + x*right + y*up + z*at
        return GeV3d{eye.x + x * s + z * s, eye.y + y, eye.z - x * s + z * s};
    };
    struct Case
    {
        GeReal x, y, z; // camera-space point
        GeReal u, v;
    } cases[] = {
        {0, 0, 5, 0.5f, 0.5f},  {10, 0, 5, 0.0f, 0.5f}, {-10, 0, 5, 1.0f, 0.5f},
        {0, 5, 5, 0.5f, 0.0f},  {0, -5, 5, 0.5f, 1.0f}, {4, 2, 8, 0.375f, 0.375f},
    };
    for (const Case &c : cases)
    {
        GeReal u, v, z;
        Screen(along(c.x, c.y, c.z), &u, &v, &z);
        EXPECT_NEAR(u, c.u, 1e-4f);
        EXPECT_NEAR(v, c.v, 1e-4f);
        EXPECT_NEAR(z, c.z, 1e-4f);
    }

    GeCameraSetProjection(camera, geCAMERAPROJPARALLEL);
    // The view matrix for the new projection is read only after this sync, so Screen then sees the
    // parallel mapping without the depth divide.
    _geFrameSyncDirty();
    GeReal u, v, z;
    Screen(along(2, -1, 7), &u, &v, &z);
    // Parallel: u = 0.5 - 0.5*x/windowX, so x = 2 with a window of 2 gives 0; v = 0.5 -
    // 0.5*y/windowY, so y = -1 gives 1.
    EXPECT_NEAR(u, 0.5f - 0.5f * 2 / 2, 1e-4f);
    EXPECT_NEAR(v, 0.5f + 0.5f * 1 / 1, 1e-4f);
}

TEST_F(CameraTest, SelectorsPickTheBoxCornerFarthestAlongEachNormal)
{
    const GeReal s = std::sqrt(0.5f);
    // A 45 degree turn about z gives the side normals mixed x and y signs, so the selectors cannot
    // all pick the same corner.
    Place({s, -s, 0}, {s, s, 0}, {0, 0, 1}, {1, 2, 3});
    GeBBox box = {{4, 5, 6}, {-1, -2, -3}};
    for (const GeFrustumPlane &plane : camera->frustumPlanes)
    {
        // The select flags choose sup or inf on each axis. The loop then checks this corner lies
        // at least as far along the normal as all eight corners, which it enumerates through the
        // bits of i.
        GeV3d chosen = {plane.selectX ? box.sup.x : box.inf.x,
                        plane.selectY ? box.sup.y : box.inf.y,
                        plane.selectZ ? box.sup.z : box.inf.z};
        GeReal best = PlaneDistance(plane, chosen);
        for (int i = 0; i < 8; i++)
        {
            GeV3d corner = {i & 1 ? box.sup.x : box.inf.x, i & 2 ? box.sup.y : box.inf.y,
                            i & 4 ? box.sup.z : box.inf.z};
            EXPECT_LE(PlaneDistance(plane, corner), best + 1e-5f);
        }
    }
}

TEST_F(CameraTest, SettersMarkTheFrameAndTheNextPassRebuilds)
{
    GeV2d window = {2, 1};
    GeCameraSetViewWindow(camera, &window);
    EXPECT_EQ(GeCameraGetViewWindow(camera)->x, 2.0f);
    // The reciprocal is stored by the setter itself, 1/2 = 0.5.
    EXPECT_EQ(camera->viewWindowReciprocal.x, 0.5f);

    GeCameraSetFrame(camera, frame);
    EXPECT_NE(GeFrameDirty(frame), 0u);
    _geFrameSyncDirty();
    // Far corner x = window 2 times far clip 10 = 20, which shows the window set before the frame
    // was attached took effect at the sync.
    EXPECT_NEAR(camera->frustumCorners[4].x, 20.0f, 1e-4f);

    GeCameraSetNearClipPlane(camera, 1.0f);
    EXPECT_NE(GeFrameDirty(frame), 0u);
    _geFrameSyncDirty();
    EXPECT_NEAR(camera->frustumCorners[0].z, 1.0f, 1e-5f);
    GeCameraSetFogDistance(camera, 3.0f);
    // Fog distance does not change the frustum, so setting it leaves the frame clean.
    EXPECT_EQ(GeFrameDirty(frame), 0u);
}

TEST_F(CameraTest, DegenerateSettingsAreRefused)
{
    struct Case
    {
        GeCamera *(*apply)(GeCamera *);
        GeInt32 error;
    } cases[] = {
        {[](GeCamera *c) { GeV2d w = {0, 1}; return GeCameraSetViewWindow(c, &w); },
         E_GE_BADWINDOW},
        {[](GeCamera *c) { GeV2d w = {1, -2}; return GeCameraSetViewWindow(c, &w); },
         E_GE_BADWINDOW},
        {[](GeCamera *c) { return GeCameraSetNearClipPlane(c, 0.0f); }, E_GE_NEGCLIPPLANE},
        {[](GeCamera *c) { return GeCameraSetNearClipPlane(c, 10.0f); }, E_GE_BADPARAM},
        {[](GeCamera *c) { return GeCameraSetFarClipPlane(c, 0.05f); }, E_GE_BADPARAM},
        {[](GeCamera *c) { return GeCameraSetProjection(c, (GeCameraProjection)3); },
         E_GE_BADPARAM},
    };
    for (const Case &c : cases)
    {
        // Besides returning null and recording its error, each refused setter must leave the z
        // mapping as it was, so nothing has been partly applied.
        GeReal zScale = camera->zScale;
        EXPECT_EQ(c.apply(camera), nullptr);
        EXPECT_EQ(TakeError().errorCode, c.error);
        EXPECT_EQ(camera->zScale, zScale);
    }
    EXPECT_EQ(GeCameraGetViewWindow(camera)->x, 1.0f);
    EXPECT_EQ(GeCameraGetNearClipPlane(camera), 0.05f);
    EXPECT_EQ(GeCameraGetFarClipPlane(camera), 10.0f);
    EXPECT_EQ(GeCameraGetProjection(camera), geCAMERAPROJPERSPECTIVE);
    // Only the projection case is checked for its message text; the other cases are checked
    // through their error codes alone.
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "GeCameraSetProjection",
                            "E_GE_BADPARAM : Invalid Parameter passed. Invalid projection type "
                            "specified"));
}

TEST_F(CameraTest, BeginSynchronisesAndEndReleasesTheCurrentCamera)
{
    GeCameraSetRaster(camera, raster);
    Place({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0});
    GeV3d move = {0, 0, 100};
    GeFrameTranslate(frame, &move, geCOMBINEREPLACE);
    NullRasterCalls().clear();

    // Begin brings the frame up to date: after the translation to z = 100, the far plane sits at
    // 100 + 10 = 110.
    EXPECT_EQ(GeCameraBeginUpdate(camera), camera);
    EXPECT_EQ(GeCameraGetCurrentCamera(), camera);
    EXPECT_EQ(GeFrameDirty(frame), 0u);
    EXPECT_NEAR(camera->frustumPlanes[0].plane.distance, 110.0f, 1e-3f);
    // Exactly one driver call, the begin slot, with the camera passed as inOut.
    ASSERT_EQ(NullRasterSlots(), std::vector<GeInt32>{geSTANDARDCAMERABEGINUPDATE});
    EXPECT_EQ(NullRasterCalls()[0].inOut, camera);

    EXPECT_EQ(GeCameraEndUpdate(camera), camera);
    EXPECT_EQ(GeCameraGetCurrentCamera(), nullptr);
    EXPECT_EQ(NullRasterSlots().back(), geSTANDARDCAMERAENDUPDATE);

    NullRasterConfig().failBeginUpdate = true;
    // A failed begin returns null but leaves the camera recorded as current, and a failed end
    // below does the same; only a successful end releases it.
    EXPECT_EQ(GeCameraBeginUpdate(camera), nullptr);
    EXPECT_EQ(GeCameraGetCurrentCamera(), camera); // stays current
    NullRasterConfig().failEndUpdate = true;
    EXPECT_EQ(GeCameraEndUpdate(camera), nullptr);
    EXPECT_EQ(GeCameraGetCurrentCamera(), camera);
    NullRasterConfig().failEndUpdate = false;
    GeCameraEndUpdate(camera);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

TEST_F(CameraTest, UnflaggedOrthonormalFrameIsReportedOnce)
{
    GeCameraSetRaster(camera, raster);
    Place({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0});
    // The flags are cleared while the content stays orthonormal. Two begin and end passes then
    // give a single message, so it is reported once rather than on every pass.
    GeMatrixUpdate(GeFrameGetMatrix(frame)); // flags cleared, content orthonormal
    GeFrameUpdateObjects(frame);
    for (int i = 0; i < 2; i++)
    {
        ASSERT_EQ(GeCameraBeginUpdate(camera), camera);
        GeCameraEndUpdate(camera);
    }
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEMESSAGE).size(), 1u);

    // A frame that is not orthonormal is asserted.
    GeV3d scale = {2, 2, 2};
    // A scale of 2 makes the axes non-unit, which is asserted rather than only reported.
    GeFrameScale(frame, &scale, geCOMBINEREPLACE);
    GeCameraBeginUpdate(camera);
    GeCameraEndUpdate(camera);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "CameraBeginUpdate",
                            "TRUE == CameraFrameIsOrthonormal"));
}

// A frame read from a file may be degenerate: the sync builds planes without
// a direction rather than asserting.
TEST_F(CameraTest, DegenerateFramesSyncWithoutAnAssertion)
{
    const GeReal nan = std::numeric_limits<GeReal>::quiet_NaN();
    const GeV3d zero = {0, 0, 0};
    struct Case
    {
        const char *what;
        GeV3d right, up, at;
    } cases[] = {
        {"all zero", zero, zero, zero},
        {"not a number", {nan, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"overflowing", {3e38f, 3e38f, 0}, {0, 3e38f, 3e38f}, {3e38f, 0, 3e38f}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        reports.Clear();
        Place(c.right, c.up, c.at, zero);
        EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
    }
}

TEST_F(CameraTest, ClearAndShowGoThroughTheDriver)
{
    GeCameraSetRaster(camera, raster);
    GeRGBA black = {0, 0, 0, 255};
    NullRasterCalls().clear();
    EXPECT_EQ(GeCameraClear(camera, &black, geCAMERACLEARIMAGE | geCAMERACLEARZ), camera);
    ASSERT_EQ(NullRasterCalls().size(), 1u);
    EXPECT_EQ(NullRasterCalls()[0].slot, geSTANDARDCAMERACLEAR);
    // The clear call carries the camera as out, the colour pointer as inOut and the clear flags as
    // in.
    EXPECT_EQ(NullRasterCalls()[0].out, camera);
    EXPECT_EQ(NullRasterCalls()[0].inOut, &black);
    EXPECT_EQ(NullRasterCalls()[0].in, geCAMERACLEARIMAGE | geCAMERACLEARZ);
    NullRasterConfig().failCameraClear = true;
    // With the driver failing the clear, the camera call returns null.
    EXPECT_EQ(GeCameraClear(camera, &black, geCAMERACLEARZ), nullptr);

    int window = 0;
    EXPECT_EQ(GeCameraShowRaster(camera, &window, 0), camera);
    // Show passes the camera's own raster to the driver.
    EXPECT_EQ(NullRasterCalls().back().out, raster);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

TEST_F(CameraTest, CloneSharesFrameRastersAndSettings)
{
    GeCameraSetRaster(camera, raster);
    GeCameraSetFrame(camera, frame);
    GeV2d window = {0.5f, 0.25f}, offset = {0.1f, 0.2f};
    GeCameraSetViewWindow(camera, &window);
    GeCameraSetViewOffset(camera, &offset);
    // The far clip is set before the near clip, so near 2 is checked against 300.
    GeCameraSetFarClipPlane(camera, 300.0f);
    GeCameraSetNearClipPlane(camera, 2.0f);
    GeCameraSetFogDistance(camera, 150.0f);
    GeCameraSetProjection(camera, geCAMERAPROJPARALLEL);

    GeCamera *clone = GeCameraClone(camera);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(GeCameraGetFrame(clone), frame);
    EXPECT_EQ(GeCameraGetRaster(clone), raster);
    EXPECT_EQ(GeCameraGetViewWindow(clone)->y, 0.25f);
    // The clone holds the reciprocal of the copied window, 1/0.25 = 4.
    EXPECT_EQ(clone->viewWindowReciprocal.y, 4.0f);
    EXPECT_EQ(GeCameraGetViewOffset(clone)->x, 0.1f);
    EXPECT_EQ(GeCameraGetNearClipPlane(clone), 2.0f);
    EXPECT_EQ(GeCameraGetFarClipPlane(clone), 300.0f);
    EXPECT_EQ(GeCameraGetFogDistance(clone), 150.0f);
    EXPECT_EQ(GeCameraGetProjection(clone), geCAMERAPROJPARALLEL);
    EXPECT_EQ(clone->zScale, camera->zScale);
    EXPECT_EQ(clone->zShift, camera->zShift);
    GeCameraDestroy(clone);
}

} // namespace

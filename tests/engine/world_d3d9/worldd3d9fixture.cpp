// worldd3d9fixture.cpp - the world on the software device, its texture and
// its models.
#include "worldd3d9fixture.h"

#include "geraster.h"
#include "gecamera.h"
#include "world/baworldplugin.h"

void WorldD3D9Test::RegisterPlugins()
{
    ASSERT_TRUE(GpWorldPluginAttach());
}

// The base SetUp runs first and provides the camera; if it failed or skipped, the camera can't be
// used, so nothing more is built.
void WorldD3D9Test::SetUp()
{
    ImCameraTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
        return;
    // With the root at z = 5 and the boxes about a unit across, the scene sits well inside the 0.5
    // to 50 clip range.
    GeCameraSetNearClipPlane(camera, 0.5f);
    GeCameraSetFarClipPlane(camera, 50.0f);
    // A 0.5 by 0.375 view window gives a 4:3 ratio.
    const GeV2d window = {0.5f, 0.375f};
    GeCameraSetViewWindow(camera, &window);

    // An 8 x 8 texture raster, 32 bits per pixel.
    GeRaster *raster = GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE | geRASTERFORMAT8888);
    ASSERT_NE(raster, nullptr);
    GeUInt8 *pixels = GeRasterLock(raster, 0, geRASTERLOCKWRITE);
    // Each row starts at y times the raster's stride, not at y * 32 bytes. (x / 2 + y / 2) & 1
    // alternates the two colours in 2 x 2 squares: (0,0) gets the second colour and (2,0) gets
    // white.
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            ((GeUInt32 *)(pixels + y * GeRasterGetStride(raster)))[x] =
                ((x / 2 + y / 2) & 1) ? 0xFFFFFFFFu : 0xFF3050C0u;
    GeRasterUnlock(raster);
    checker = GeTextureCreate(raster);
    GeTextureSetName(checker, "checker");
    // Making this dictionary current is paired with TearDown, which clears the current dictionary
    // before destroying it.
    dictionary = GeTexDictionaryCreate();
    GeTexDictionaryAddTexture(dictionary, checker);
    GeTexDictionarySetCurrent(dictionary);
}

void WorldD3D9Test::TearDown()
{
    // The dictionary is null when SetUp returned early, and then only the base TearDown runs. The
    // base is torn down last, the reverse of SetUp.
    if (dictionary)
    {
        GeTexDictionarySetCurrent(NULL);
        GeTexDictionaryDestroy(dictionary);
    }
    ImCameraTest::TearDown();
}

GpGeometry *WorldD3D9Test::BuildBox(GeUInt32 flags)
{
    // There are four vertices per face, so each face keeps its own normal and UVs, and two
    // triangles per face.
    GpGeometry *box = GpGeometryCreate(24, 12, flags);
    GpMorphTarget *target = GpGeometryGetMorphTarget(box, 0);
    GeV3d *verts = GpMorphTargetGetVertices(target);
    GeV3d *normals = GpMorphTargetGetVertexNormals(target);
    GpTexCoords *uv = GpGeometryGetVertexTexCoords(box, 1);
    // This is null when the flags ask for no prelit colours, which is why the loop tests it.
    GeRGBA *colours = GpGeometryGetPreLightColors(box);
    // Each face: its normal axis, its sign and its colour.
    static const struct
    {
        int axis;
        GeReal sign;
        GeRGBA colour;
    } faces[6] = {{2, -1, {255, 255, 255, 255}}, {2, 1, {200, 200, 255, 255}}, {1, 1, {255, 255, 200, 255}},
                  {0, -1, {255, 220, 180, 255}},  {0, 1, {160, 160, 160, 255}},  {1, -1, {120, 120, 120, 255}}};
    GpMaterial *textured = GpMaterialCreate();
    GpMaterialSetTexture(textured, checker);
    GpMaterial *plain = GpMaterialCreate();
    const GeRGBA orange = {255, 160, 64, 255};
    GpMaterialSetColor(plain, &orange);
    for (int f = 0; f < 6; f++)
    {
        // u and v are the other two axes in cyclic order. For example, a = 2 (z) gives u = 0 (x)
        // and v = 1 (y).
        const int a = faces[f].axis, u = (a + 1) % 3, v = (a + 2) % 3;
        for (int corner = 0; corner < 4; corner++)
        {
            GeReal p[3];
            p[a] = 0.5f * faces[f].sign;
            // Bit 0 of the corner picks the u side and bit 1 picks the v side. For face 0, corner
            // 0 is (-0.5, -0.5, -0.5) and corner 3 is (0.5, 0.5, -0.5).
            p[u] = (corner & 1) ? 0.5f : -0.5f;
            p[v] = (corner & 2) ? 0.5f : -0.5f;
            GeReal n[3] = {0, 0, 0};
            n[a] = faces[f].sign;
            const int i = f * 4 + corner;
            verts[i] = {p[0], p[1], p[2]};
            normals[i] = {n[0], n[1], n[2]};
            // The UVs follow the same corner bits, so the checker spans each face exactly once.
            uv[i] = {(corner & 1) ? 1.0f : 0.0f, (corner & 2) ? 1.0f : 0.0f};
            if (colours)
                colours[i] = faces[f].colour;
        }
        // The file keeps each material's vertices together.
        GpMaterial *material = f < 3 ? textured : plain;
        // Face f owns triangles 2f and 2f + 1, and vertices 4f to 4f + 3. The highest index, 23,
        // fits a GeUInt16.
        GpTriangle *triangles = GpGeometryGetTriangles(box) + f * 2;
        const GeUInt16 base = (GeUInt16)(f * 4);
        // Outward winding whatever the face's sign.
        if (faces[f].sign > 0)
        {
            // Both triangles share the edge from base + 1 to base + 2.
            GpGeometryTriangleSetVertexIndices(box, &triangles[0], base, base + 1, base + 2);
            GpGeometryTriangleSetVertexIndices(box, &triangles[1], base + 1, base + 3, base + 2);
        }
        else
        {
            GpGeometryTriangleSetVertexIndices(box, &triangles[0], base, base + 2, base + 1);
            GpGeometryTriangleSetVertexIndices(box, &triangles[1], base + 1, base + 2, base + 3);
        }
        GpGeometryTriangleSetMaterial(box, &triangles[0], material);
        GpGeometryTriangleSetMaterial(box, &triangles[1], material);
    }
    GpMaterialDestroy(textured);
    GpMaterialDestroy(plain);
    GeSphere sphere;
    // The bounding sphere is computed only after every vertex has been written.
    GpMorphTargetCalcBoundingSphere(target, &sphere);
    GpMorphTargetSetBoundingSphere(target, &sphere);
    // The value returned by the unlock is what callers get, not box itself.
    return GpGeometryUnlock(box);
}

GpClump *WorldD3D9Test::BuildBoxClump(GeUInt32 flags)
{
    GpClump *clump = GpClumpCreate();
    GeFrame *root = GeFrameCreate();
    const GeV3d place = {0.0f, 0.0f, 5.0f};
    GeFrameTranslate(root, &place, geCOMBINEREPLACE);
    GpClumpSetFrame(clump, root);
    // Both atomics are given this one geometry. The local handle is destroyed after the loop.
    GpGeometry *box = BuildBox(flags);
    const GeV3d xAxis = {1, 0, 0}, yAxis = {0, 1, 0};
    for (int i = 0; i < 2; i++)
    {
        GeFrame *frame = GeFrameCreate();
        // The replace drops any earlier transform. Each post-concatenation then applies after what
        // came before: first a yaw of 30 or -35 degrees, then a -25 degree pitch, then the ±0.8
        // shift in x.
        GeFrameRotate(frame, &yAxis, i ? -35.0f : 30.0f, geCOMBINEREPLACE);
        GeFrameRotate(frame, &xAxis, -25.0f, geCOMBINEPOSTCONCAT);
        const GeV3d offset = {i ? 0.8f : -0.8f, 0.0f, 0.0f};
        GeFrameTranslate(frame, &offset, geCOMBINEPOSTCONCAT);
        GeFrameAddChild(root, frame);
        GpAtomic *atomic = GpAtomicCreate();
        GpAtomicSetGeometry(atomic, box, 0);
        GpAtomicSetFrame(atomic, frame);
        GpClumpAddAtomic(clump, atomic);
    }
    GpGeometryDestroy(box);
    return clump;
}

void WorldD3D9Test::DrawFrame(GpClump *clump)
{
    Begin({40, 40, 60, 255});
    // The render call returns the clump itself when it succeeds.
    EXPECT_EQ(GpClumpRender(clump), clump);
    Show();
}

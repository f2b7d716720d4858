// matfxdraw.cpp - the effect drawing fixture and its shapes.
#include "matfxdraw.h"

#include <cmath>

#include "world/baworldplugin.h"

void MatFXDrawTest::RegisterPlugins()
{
    // ASSERT_TRUE returns from this void method on failure, so the effect plugin is not attached
    // when the world plugin fails.
    ASSERT_TRUE(GpWorldPluginAttach());
    ASSERT_TRUE(GpMatFXPluginAttach());
}

void MatFXDrawTest::SetUp()
{
    ImCameraTest::SetUp();
    // Returning here leaves the clump and dictionary null, which TearDown checks before destroying
    // them.
    if (HasFatalFailure() || IsSkipped())
        return;
    // Panels placed at z 5 or 8 lie between the near plane at 0.5 and the far plane at 50.
    GeCameraSetNearClipPlane(camera, 0.5f);
    GeCameraSetFarClipPlane(camera, 50.0f);
    // A 0.5 by 0.375 window gives a 4:3 view.
    const GeV2d window = {0.5f, 0.375f};
    GeCameraSetViewWindow(camera, &window);
    dictionary = GeTexDictionaryCreate();
    GeTexDictionarySetCurrent(dictionary);
    clump = GpClumpCreate();
    GpClumpSetFrame(clump, GeFrameCreate());
}

void MatFXDrawTest::TearDown()
{
    if (clump)
        GpClumpDestroy(clump);
    if (dictionary)
        GeTexDictionaryDestroy(dictionary);
    ImCameraTest::TearDown();
}

namespace
{
// Adds triangle a, b, c wound so that it faces along outward.
void AddTriangle(GpGeometry *geometry, GpTriangle *triangle, const GeV3d *verts, GeUInt16 a,
                 GeUInt16 b, GeUInt16 c, GeV3d outward, GpMaterial *material)
{
    // The normal n is e1 × e2; only its sign against outward matters, so outward need not be unit
    // length.
    const GeV3d e1 = {verts[b].x - verts[a].x, verts[b].y - verts[a].y, verts[b].z - verts[a].z};
    const GeV3d e2 = {verts[c].x - verts[a].x, verts[c].y - verts[a].y, verts[c].z - verts[a].z};
    const GeV3d n = {e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    // A zero-area triangle gives n = 0 and a dot of 0, so it keeps the order a, b, c.
    if (n.x * outward.x + n.y * outward.y + n.z * outward.z >= 0)
        GpGeometryTriangleSetVertexIndices(geometry, triangle, a, b, c);
    else
        GpGeometryTriangleSetVertexIndices(geometry, triangle, a, c, b);
    GpGeometryTriangleSetMaterial(geometry, triangle, material);
}

GpGeometry *Finish(GpGeometry *geometry)
{
    // The bounding sphere is computed from the vertices written while the geometry was locked,
    // before unlocking it.
    GpMorphTarget *target = GpGeometryGetMorphTarget(geometry, 0);
    GeSphere sphere;
    GpMorphTargetCalcBoundingSphere(target, &sphere);
    GpMorphTargetSetBoundingSphere(target, &sphere);
    return GpGeometryUnlock(geometry);
}
} // namespace

GpGeometry *MatFXDrawTest::BuildPanel(GpMaterial *material, bool normals)
{
    GeUInt32 flags = gpGEOMETRYPRELITCOLOURS | gpWORLDTEXTURED2 | 0x20000;
    if (normals)
        flags |= gpGEOMETRYVERTEXNORMALS;
    GpGeometry *panel = GpGeometryCreate(4, 2, flags);
    GpMorphTarget *target = GpGeometryGetMorphTarget(panel, 0);
    GeV3d *verts = GpMorphTargetGetVertices(target);
    // This is null when the geometry was created without vertex normals, hence the check in the
    // loop.
    GeV3d *normalArray = GpMorphTargetGetVertexNormals(target);
    GpTexCoords *uv0 = GpGeometryGetVertexTexCoords(panel, 1);
    GpTexCoords *uv1 = GpGeometryGetVertexTexCoords(panel, 2);
    GeRGBA *colours = GpGeometryGetPreLightColors(panel);
    for (int corner = 0; corner < 4; corner++)
    {
        // Bit 0 picks u and bit 1 picks v: corner 0 is u 0, v 1, placed at (-0.7, -0.7), so v
        // grows downward on screen.
        const GeReal u = (corner & 1) ? 1.0f : 0.0f, v = (corner & 2) ? 0.0f : 1.0f;
        verts[corner] = {(u - 0.5f) * 1.4f, (0.5f - v) * 1.4f, 0.0f};
        if (normalArray)
            normalArray[corner] = {0.0f, 0.0f, -1.0f};
        uv0[corner] = {u, v};
        // The second set is the first turned a quarter: (u, v) becomes (v, 1 - u), so corner 0
        // gets (1, 1).
        uv1[corner] = {v, 1.0f - u};
        colours[corner] = {255, 255, 255, 255};
    }
    GpTriangle *triangles = GpGeometryGetTriangles(panel);
    const GeV3d toCamera = {0.0f, 0.0f, -1.0f};
    // For 0, 1, 2 the edges are (1.4, 0, 0) and (0, 1.4, 0), giving n = (0, 0, 1.96); its dot with
    // toCamera is -1.96, so the triangle is stored as 0, 2, 1.
    AddTriangle(panel, &triangles[0], verts, 0, 1, 2, toCamera, material);
    AddTriangle(panel, &triangles[1], verts, 1, 3, 2, toCamera, material);
    return Finish(panel);
}

GpGeometry *MatFXDrawTest::BuildSphere(GpMaterial *material, GeRGBA prelit)
{
    const int rings = 12, segments = 16;
    // 13 × 17 = 221 vertices: the seam column and every pole vertex are repeated, which keeps u
    // running from 0 to 1 and all indices within GeUInt16.
    const int numVerts = (rings + 1) * (segments + 1);
    GpGeometry *sphere =
        GpGeometryCreate(numVerts, rings * segments * 2,
                         gpGEOMETRYPRELITCOLOURS | gpWORLDTEXTURED | gpGEOMETRYVERTEXNORMALS | 0x10000);
    GpMorphTarget *target = GpGeometryGetMorphTarget(sphere, 0);
    GeV3d *verts = GpMorphTargetGetVertices(target);
    GeV3d *normals = GpMorphTargetGetVertexNormals(target);
    GpTexCoords *uv = GpGeometryGetVertexTexCoords(sphere, 1);
    GeRGBA *colours = GpGeometryGetPreLightColors(sphere);
    for (int r = 0; r <= rings; r++)
        for (int s = 0; s <= segments; s++)
        {
            // theta runs from the +y pole (r = 0) to the -y pole, and phi runs once around y.
            const double theta = M_PI * r / rings, phi = 2.0 * M_PI * s / segments;
            const GeV3d n = {(GeReal)(std::sin(theta) * std::cos(phi)), (GeReal)std::cos(theta),
                             (GeReal)(std::sin(theta) * std::sin(phi))};
            const int i = r * (segments + 1) + s;
            normals[i] = n;
            verts[i] = {n.x * 0.9f, n.y * 0.9f, n.z * 0.9f};
            uv[i] = {(GeReal)s / segments, (GeReal)r / rings};
            colours[i] = prelit;
        }
    GpTriangle *triangle = GpGeometryGetTriangles(sphere);
    for (int r = 0; r < rings; r++)
        for (int s = 0; s < segments; s++)
        {
            // a and b are neighbours on ring r; c and d lie below them on ring r + 1.
            const GeUInt16 a = (GeUInt16)(r * (segments + 1) + s), b = (GeUInt16)(a + 1),
                           c = (GeUInt16)(a + segments + 1), d = (GeUInt16)(c + 1);
            // Outward from the centre, through the middle of the cell.
            const GeV3d out = {verts[a].x + verts[d].x, verts[a].y + verts[d].y, verts[a].z + verts[d].z};
            // On the top ring a and b both sit at the pole, so a, c, b has zero area and keeps its
            // order; the same holds for b, c, d on the bottom ring, where c and d coincide.
            AddTriangle(sphere, triangle++, verts, a, c, b, out, material);
            AddTriangle(sphere, triangle++, verts, b, c, d, out, material);
        }
    return Finish(sphere);
}

void MatFXDrawTest::Place(GpGeometry *geometry, GeV3d position)
{
    // Each atomic gets its own frame under the clump's frame, so the position is relative to the
    // clump.
    GeFrame *frame = GeFrameCreate();
    GeFrameTranslate(frame, &position, geCOMBINEREPLACE);
    GeFrameAddChild(GpClumpGetFrame(clump), frame);
    GpAtomic *atomic = GpAtomicCreate();
    GpAtomicSetGeometry(atomic, geometry, 0);
    GpAtomicSetFrame(atomic, frame);
    GpClumpAddAtomic(clump, atomic);
    EXPECT_EQ(GpMatFXAtomicEnableEffects(atomic), atomic);
}

void MatFXDrawTest::DrawFrame()
{
    // The clear colour is a dark blue-grey, so uncovered pixels differ from the prelit-white
    // panels.
    Begin({40, 40, 60, 255});
    EXPECT_EQ(GpClumpRender(clump), clump);
    Show();
}

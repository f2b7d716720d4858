// meshop_test.cpp - the mesh optimiser: method selection, the material
// order, triangle lists and their reorder, the trivial method, and every
// strip method's worked examples and its output over a table of meshes.
#include <gtest/gtest.h>

#include <string>

#include "support/failalloc.h"
#include "meshmethods.h"
#include "support/allocwatch.h"
#include "support/null_driver_raster.h"
#include "worldtest.h"
#include "world/bameshop.h"
#include "world/batrigraph.h"
#include "world/batristrip.h"

namespace {

// Every test has one opaque red material. The strip method is a global setting, so each test that
// relies on one sets it before optimising.
class MeshOptimiserTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        material = MakeMaterial(255, 0, 0);
    }
    void TearDown() override
    {
        GpMaterialDestroy(material);
        WorldTest::TearDown();
    }

    // Optimises and checks that a header came back.
    GpMeshHeader *Optimise(GpBuildMesh *buildMesh, GeUInt32 flags)
    {
        // When a header comes back the tests do not destroy the build mesh themselves. Only on a
        // null result do they take it back, as in AFailingMethodLeavesTheBuildMeshToTheCaller.
        GpMeshHeader *header = _gpMeshOptimise(buildMesh, flags);
        EXPECT_NE(header, nullptr);
        return header;
    }

    // The indices of the only mesh of a strip method's header.
    std::vector<GeUInt16> StripOf(GpTriStripMeshCallBack method, const std::vector<Tri> &tris)
    {
        // With one material, the strip methods are expected to give a single mesh.
        GpMeshSetTriStripMethod(method, nullptr);
        GpMeshHeader *header = Optimise(MakeBuildMesh(tris, material), gpMESHOPTIMISESTRIPS);
        if (!header)
            return {};
        EXPECT_EQ(header->meshCount, 1);
        std::vector<GeUInt16> indices = MeshIndices(GpMeshHeaderGetMeshes(header)[0]);
        _gpMeshDestroy(header);
        return indices;
    }

    GpMaterial *material = nullptr;
};

// Counts the calls, then delegates to the list generator, so the optimiser still gets a header.
int methodCalls = 0;
GpMeshHeader *CountingMethod(GpBuildMesh *buildMesh, void *data)
{
    methodCalls++;
    return _gpTriListMeshGenerate(buildMesh, data);
}

TEST_F(MeshOptimiserTest, AnEmptyBuildMeshGivesTheSharedEmptyHeaderWithEitherFlag)
{
    // Flags 0 and 1 both map an empty build mesh to the shared empty header, which is then
    // destroyed like any other.
    for (GeUInt32 flags : {0u, 1u})
    {
        GpMeshHeader *header = _gpMeshOptimise(_gpBuildMeshCreate(0), flags);
        EXPECT_EQ(header, &gpMeshEmptyHeader);
        EXPECT_TRUE(_gpMeshDestroy(header));
    }
}

TEST_F(MeshOptimiserTest, NoBuildMeshIsReportedAndGivesNoHeader)
{
    // A null build mesh gives a failed-assertion report naming the parameter, and no header.
    EXPECT_EQ(_gpMeshOptimise(nullptr, 1), nullptr);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "_gpMeshOptimise", "buildMesh"));
}

// Setting a null method selects the default stripper and drops the data given with it: data reads
// back null although &token was passed. Get accepts null for either out pointer.
TEST_F(MeshOptimiserTest, MethodSelection)
{
    int token = 0;
    EXPECT_TRUE(GpMeshSetTriStripMethod(nullptr, &token));
    GpTriStripMeshCallBack method = nullptr;
    void *data = &token;
    EXPECT_TRUE(GpMeshGetTriStripMethod(&method, &data));
    EXPECT_EQ(method, GpBuildMeshGenerateDefaultTriStrip);
    EXPECT_EQ(data, nullptr);
    EXPECT_TRUE(GpMeshGetTriStripMethod(nullptr, nullptr));

    EXPECT_TRUE(GpMeshSetTriStripMethod(CountingMethod, &token));
    EXPECT_TRUE(GpMeshGetTriStripMethod(&method, &data));
    EXPECT_EQ(method, CountingMethod);
    EXPECT_EQ(data, &token);

    // The list path (flags 0) never consults the installed method and leaves the header flags at 0
    // (list).
    methodCalls = 0;
    GpMeshHeader *list = Optimise(MakeBuildMesh({{0, 1, 2}}, material), 0);
    EXPECT_EQ(methodCalls, 0) << "without the strip flag the method is not called";
    EXPECT_EQ(list->flags, 0u);
    _gpMeshDestroy(list);
    GpMeshHeader *strips = Optimise(MakeBuildMesh({{0, 1, 2}}, material), 1);
    EXPECT_EQ(methodCalls, 1);
    _gpMeshDestroy(strips);
}

// Fails on every build mesh.
GpMeshHeader *FailingMethod(GpBuildMesh *, void *) { return nullptr; }

// After the method fails, the build mesh still holds its one triangle, and destroying it stays
// with the caller.
TEST_F(MeshOptimiserTest, AFailingMethodLeavesTheBuildMeshToTheCaller)
{
    GpMeshSetTriStripMethod(FailingMethod, nullptr);
    GpBuildMesh *buildMesh = MakeBuildMesh({{0, 1, 2}}, material);
    EXPECT_EQ(_gpMeshOptimise(buildMesh, 1), nullptr);
    EXPECT_EQ(buildMesh->numTriangles, 1u);
    _gpBuildMeshDestroy(buildMesh);
}

// The translucent material has the lower matIndex (0 against 1), yet its mesh comes second:
// translucency outranks the slot.
TEST_F(MeshOptimiserTest, OpaqueMaterialsComeBeforeTranslucentOnes)
{
    GpMaterial *translucent = MakeMaterial(0, 0, 255, 254);
    GpBuildMesh *buildMesh = _gpBuildMeshCreate(2);
    _gpBuildMeshAddTriangle(buildMesh, translucent, 0, 1, 2, 0, 0, 0, 0);
    _gpBuildMeshAddTriangle(buildMesh, material, 3, 4, 5, 1, 0, 7, 0);
    GpMeshHeader *header = Optimise(buildMesh, 0);
    ASSERT_EQ(header->meshCount, 2);
    EXPECT_EQ(GpMeshHeaderGetMeshes(header)[0].material, material);
    EXPECT_EQ(GpMeshHeaderGetMeshes(header)[1].material, translucent);
    _gpMeshDestroy(header);
    GpMaterialDestroy(translucent);
}

// The null driver's raster functions are installed before any raster is made. Formats with alpha
// bits (8888, 1555, 4444) make a textured material translucent; 888 and 565 do not.
TEST_F(MeshOptimiserTest, TexturesWithAlphaInTheirPixelFormatAreTranslucent)
{
    NullDriverInstallRasterFunctions();
    const struct
    {
        GeInt32 format;
        bool translucent;
    } formats[] = {{geRASTERFORMAT8888, true}, {geRASTERFORMAT1555, true},
                   {geRASTERFORMAT4444, true}, {geRASTERFORMAT888, false},
                   {geRASTERFORMAT565, false}};
    for (const auto &f : formats)
    {
        SCOPED_TRACE(f.format);
        GeTexture *texture =
            GeTextureCreate(GeRasterCreate(4, 4, 0, geRASTERTYPETEXTURE | f.format));
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(GeTextureGetRaster(texture), nullptr);
        GpMaterial *textured = MakeMaterial(255, 255, 255, 255);
        GpMaterialSetTexture(textured, texture);
        GeTextureDestroy(texture);
        // The textured material has the lower slot: only translucency puts it last.
        GpBuildMesh *buildMesh = _gpBuildMeshCreate(2);
        _gpBuildMeshAddTriangle(buildMesh, textured, 0, 1, 2, 0, 0, 0, 0);
        _gpBuildMeshAddTriangle(buildMesh, material, 3, 4, 5, 1, 0, 0, 0);
        GpMeshHeader *header = Optimise(buildMesh, 0);
        // The plain material comes first exactly when the textured one is translucent.
        EXPECT_EQ(GpMeshHeaderGetMeshes(header)[0].material == material, f.translucent);
        _gpMeshDestroy(header);
        GpMaterialDestroy(textured);
    }
}

// In each case a's weaker key is 9 and b's is 0, which alone would put b first. b's stronger key
// of 1 against a's 0 must win instead and put a first. This checks the order raster, pipeline,
// texture, then matIndex. Both materials are opaque, so translucency ties.
TEST_F(MeshOptimiserTest, KeysAfterTranslucencyAreRasterPipelineTextureAndSlot)
{
    GpBuildMeshTriangle a = {{0, 1, 2}, material, 0, 0, 0, 0};
    GpMaterial *other = MakeMaterial(0, 255, 0);
    GpBuildMeshTriangle b = {{0, 1, 2}, other, 0, 0, 0, 0};
    const GpBuildMeshTriangle *pa = &a, *pb = &b;
    struct Case
    {
        GeUInt16 GpBuildMeshTriangle::*key;
        GeUInt16 keyOther; // a key set on b that decides alone
        GeUInt16 GpBuildMeshTriangle::*weaker;
    };
    const Case cases[] = {
        {&GpBuildMeshTriangle::rasterIndex, 1, &GpBuildMeshTriangle::pipelineIndex},
        {&GpBuildMeshTriangle::pipelineIndex, 1, &GpBuildMeshTriangle::textureIndex},
        {&GpBuildMeshTriangle::textureIndex, 1, &GpBuildMeshTriangle::matIndex},
    };
    for (const Case &c : cases)
    {
        a = {{0, 1, 2}, material, 0, 0, 0, 0};
        b = {{0, 1, 2}, other, 0, 0, 0, 0};
        b.*(c.key) = c.keyOther;
        a.*(c.weaker) = 9;
        EXPECT_LT(SortPolygons(&pa, &pb), 0);
        EXPECT_GT(SortPolygons(&pb, &pa), 0);
    }
    // b still has textureIndex 1 and a has matIndex 9 from the last case. With the same material
    // the two triangles still compare equal, so the other keys only order different materials.
    b.material = material;
    EXPECT_EQ(SortPolygons(&pa, &pb), 0) << "one material compares equal";
    GpMaterialDestroy(other);
}

// Each triangle takes the first pass whose triangles share none of its vertices. (0, 1, 2) takes
// pass 0; (2, 3, 4) shares 2, so it takes pass 1; (5, 6, 7) takes pass 0; (4, 8, 9) meets 4 only
// in pass 1, so it takes pass 0. Pass 0 is written out before pass 1.
TEST_F(MeshOptimiserTest, ListMeshesComeInPassesOfTrianglesThatShareNoVertex)
{
    GpMeshHeader *header = Optimise(
        MakeBuildMesh({{0, 1, 2}, {2, 3, 4}, {5, 6, 7}, {4, 8, 9}}, material), 0);
    ASSERT_EQ(header->meshCount, 1);
    EXPECT_EQ(header->totalIndices, 12u);
    EXPECT_EQ(header->meshOffset, 0u);
    EXPECT_EQ(MeshIndices(GpMeshHeaderGetMeshes(header)[0]),
              (std::vector<GeUInt16>{0, 1, 2, 5, 6, 7, 4, 8, 9, 2, 3, 4}));
    _gpMeshDestroy(header);

    header = Optimise(MakeBuildMesh({{0, 1, 2}, {0, 1, 2}, {3, 4, 5}}, material), 0);
    EXPECT_EQ(MeshIndices(GpMeshHeaderGetMeshes(header)[0]),
              (std::vector<GeUInt16>{0, 1, 2, 3, 4, 5, 0, 1, 2}))
        << "a duplicate goes to the next pass";
    _gpMeshDestroy(header);
}

// Vertex 0 takes passes 0 to 201, vertex 1 passes 0 to 63 and then 200
// (beyond its first open word), so that the last triangle on vertex 1 skips
// pass 200 and lands after the one before it on vertex 0. Memory running
// out anywhere in the reorder leaves the list in build order, never in part
// reordered.
TEST_F(MeshOptimiserTest, AListReorderThatRunsOutOfMemoryKeepsTheBuildOrder)
{
    std::vector<Tri> tris;
    for (GeUInt16 i = 0; i < 64; i++)
        tris.push_back({0, 1, (GeUInt16)(2 + i)});
    for (GeUInt16 i = 0; i < 136; i++)
        tris.push_back({0, (GeUInt16)(100 + 2 * i), (GeUInt16)(101 + 2 * i)});
    tris.push_back({0, 1, 400});
    tris.push_back({0, 401, 402});
    for (GeUInt16 i = 0; i < 137; i++)
        tris.push_back({1, (GeUInt16)(500 + 2 * i), (GeUInt16)(501 + 2 * i)});
    std::vector<GeUInt16> built;
    for (const Tri &t : tris)
        built.insert(built.end(), t.begin(), t.end());
    auto listOf = [&](bool *refused, int allowed) {
        GpBuildMesh *buildMesh = MakeBuildMesh(tris, material);
        // The build mesh and FailingAllocations are made per call, so every run starts from the
        // same triangles.
        GpMeshHeader *header;
        {
            FailingAllocations failing(allowed);
            header = _gpMeshOptimise(buildMesh, 0);
            *refused = failing.Refused();
        }
        if (!header)
        {
            _gpBuildMeshDestroy(buildMesh);
            // Clears the error left by the refused allocation so that later checks start clean.
            TakeError();
            return std::vector<GeUInt16>();
        }
        std::vector<GeUInt16> indices = MeshIndices(GpMeshHeaderGetMeshes(header)[0]);
        _gpMeshDestroy(header);
        return indices;
    };
    bool refused = false;
    const std::vector<GeUInt16> reordered = listOf(&refused, 1000);
    ASSERT_FALSE(refused);
    // The last three triangles of the full reorder are the two added after the first 200, then the
    // last of the 137 on vertex 1 (500 + 2*136 = 772).
    const std::vector<GeUInt16> tail(reordered.end() - 9, reordered.end());
    EXPECT_EQ(tail, (std::vector<GeUInt16>{0, 1, 400, 0, 401, 402, 1, 772, 773}));
    // Raises the allowance while the previous run was refused. It stops at the first allowance at
    // which nothing is refused, and the check at 50 bounds the loop.
    for (int allowed = 0; refused || allowed == 0; allowed++)
    {
        SCOPED_TRACE(allowed);
        std::vector<GeUInt16> indices = listOf(&refused, allowed);
        if (!indices.empty())
        {
            EXPECT_TRUE(indices == built || indices == reordered);
        }
        ASSERT_LT(allowed, 50);
    }
}

// A list header (flags 0) and a default strip header (flags 1) draw consecutive, non-zero serial
// numbers from one counter.
TEST_F(MeshOptimiserTest, ListHeadersAndDefaultStripHeadersTakeSerialNumbers)
{
    GpMeshHeader *first = Optimise(MakeBuildMesh({{0, 1, 2}}, material), 0);
    GpMeshHeader *second = Optimise(MakeBuildMesh({{0, 1, 2}}, material), 1);
    EXPECT_NE(first->serialNumber, 0);
    EXPECT_EQ(second->serialNumber, (GeUInt16)(first->serialNumber + 1));
    _gpMeshDestroy(first);
    _gpMeshDestroy(second);
}

// Triangles stay in build order although slot 0 (material) would sort first. The header is a strip
// with serial number 0.
TEST_F(MeshOptimiserTest, TheTrivialMethodMakesAStripPerTriangleInBuildOrder)
{
    GpMaterial *second = MakeMaterial(0, 255, 0, 100);
    GpMeshSetTriStripMethod(GpBuildMeshGenerateTrivialTriStrip, nullptr);
    GpMeshHeader *header =
        Optimise(MakeBuildMesh({{{0, 1, 2}, 1}, {{2, 1, 3}, 0}}, {material, second}), 1);
    ASSERT_EQ(header->meshCount, 2);
    EXPECT_EQ(header->flags, (GeUInt32)gpMESHHEADERTRISTRIP);
    EXPECT_EQ(header->serialNumber, 0);
    GpMesh *mesh = GpMeshHeaderGetMeshes(header);
    EXPECT_EQ(MeshIndices(mesh[0]), (std::vector<GeUInt16>{0, 1, 2}));
    EXPECT_EQ(mesh[0].material, second);
    EXPECT_EQ(MeshIndices(mesh[1]), (std::vector<GeUInt16>{2, 1, 3}));
    _gpMeshDestroy(header);
    GpMaterialDestroy(second);
}

// 65536 triangles would need one mesh each, one more than a 16-bit mesh count holds. The trivial
// method refuses without a header.
TEST_F(MeshOptimiserTest, TheTrivialMethodRefusesMoreTrianglesThanItCanCount)
{
    GpBuildMesh *buildMesh = _gpBuildMeshCreate(65536);
    for (GeUInt32 i = 0; i < 65536; i++)
        _gpBuildMeshAddTriangle(buildMesh, material, 0, 1, 2, 0, 0, 0, 0);
    EXPECT_EQ(GpBuildMeshGenerateTrivialTriStrip(buildMesh, nullptr), nullptr);
    _gpBuildMeshDestroy(buildMesh);
}

// In (0, 1, 2) and (2, 1, 3) edge 1-2 runs opposite ways, so they form one strip: 3, 2, 1, 0 draws
// (3, 2, 1) and, reversed, (1, 2, 0). Unconnected triangles are joined by repeats. The strict
// joiner repeats 3 once more, so 3, 4, 5 starts on an even window and keeps its winding. The loose
// one saves that index. In the fan, (0, 1, 2) stands alone and 4, 0, 3, 2 draws the other two.
TEST_F(MeshOptimiserTest, DefaultStripperWorkedExamples)
{
    auto strict = GpBuildMeshGenerateDefaultTriStrip;
    auto loose = GpBuildMeshGenerateDefaultIgnoreWindingTriStrip;
    EXPECT_EQ(StripOf(strict, {{0, 1, 2}, {2, 1, 3}}), (std::vector<GeUInt16>{3, 2, 1, 0}));
    EXPECT_EQ(StripOf(strict, {{0, 1, 2}, {3, 4, 5}}),
              (std::vector<GeUInt16>{0, 1, 2, 2, 3, 3, 3, 4, 5}));
    EXPECT_EQ(StripOf(loose, {{0, 1, 2}, {3, 4, 5}}),
              (std::vector<GeUInt16>{0, 1, 2, 2, 3, 3, 4, 5}));
    EXPECT_EQ(StripOf(strict, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}),
              (std::vector<GeUInt16>{0, 1, 2, 2, 4, 4, 4, 0, 3, 2}));
    EXPECT_EQ(StripOf(strict, {{5, 6, 7}}), (std::vector<GeUInt16>{5, 6, 7}));
    // Same-direction shared edges do not pair: two strips joined by repeats.
    EXPECT_EQ(StripOf(strict, {{0, 1, 2}, {1, 2, 3}}), (std::vector<GeUInt16>{0, 1, 2, 1, 1, 2, 3}));
}

TEST_F(MeshOptimiserTest, StrippersLeaveDegenerateTrianglesOut)
{
    // Strips through the two degenerate triangles would draw (0, 2, 1).
    for (auto method : {GpBuildMeshGenerateDefaultTriStrip, GpBuildMeshGenerateExhaustiveTriStrip})
    {
        EXPECT_EQ(StripOf(method, {{0, 1, 2}, {0, 2, 0}, {1, 0, 0}}),
                  (std::vector<GeUInt16>{0, 1, 2}));
        GpMeshSetTriStripMethod(method, nullptr);
        // With only degenerate triangles nothing is left to draw, and the optimiser gives the
        // shared empty header.
        GpMeshHeader *header = _gpMeshOptimise(MakeBuildMesh({{0, 0, 1}, {2, 2, 2}}, material), 1);
        EXPECT_EQ(header, &gpMeshEmptyHeader) << "nothing to draw";
    }
}

// Triangles sharing no edge leave nothing to search, so the exhaustive strippers must join them
// exactly as the defaults do.
TEST_F(MeshOptimiserTest, ExhaustiveStripperMatchesTheDefaultOnIsolatedTriangles)
{
    const std::vector<Tri> isolated = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}};
    EXPECT_EQ(StripOf(GpBuildMeshGenerateExhaustiveTriStrip, isolated),
              StripOf(GpBuildMeshGenerateDefaultTriStrip, isolated));
    EXPECT_EQ(StripOf(GpBuildMeshGenerateExhaustiveIgnoreWindingTriStrip, isolated),
              StripOf(GpBuildMeshGenerateDefaultIgnoreWindingTriStrip, isolated));
}

// Slots 2, 0, 1, 0 come out as one mesh each for slots 0, 1 and 2, in slot order. The list header
// made after them gets serial + 2, so the whole three-mesh strip header took exactly one serial
// number.
TEST_F(MeshOptimiserTest, StrippersMakeOneMeshPerMaterialAndOneSerialNumber)
{
    GpMaterial *b = MakeMaterial(0, 255, 0), *c = MakeMaterial(0, 0, 255);
    GpMeshHeader *before = Optimise(MakeBuildMesh({{0, 1, 2}}, material), 0);
    GeUInt16 serial = before->serialNumber;
    _gpMeshDestroy(before);
    GpMeshHeader *header = Optimise(
        MakeBuildMesh({{{0, 1, 2}, 2}, {{2, 1, 3}, 0}, {{4, 5, 6}, 1}, {{3, 1, 7}, 0}},
                      {material, b, c}),
        1);
    ASSERT_EQ(header->meshCount, 3);
    EXPECT_EQ(header->serialNumber, serial + 1);
    GpMesh *mesh = GpMeshHeaderGetMeshes(header);
    EXPECT_EQ(mesh[0].material, material);
    EXPECT_EQ(mesh[1].material, b);
    EXPECT_EQ(mesh[2].material, c);
    GpMeshHeader *next = Optimise(MakeBuildMesh({{0, 1, 2}}, material), 0);
    EXPECT_EQ(next->serialNumber, serial + 2);
    _gpMeshDestroy(next);
    _gpMeshDestroy(header);
    GpMaterialDestroy(b);
    GpMaterialDestroy(c);
}

// Pairing edges, chaining strips for the join and giving list triangles
// their passes go through tables sized by the triangles: a few triangles at
// both ends of the index range take no more memory than close together.
// (The strip-graph method still keeps its edge lookup by vertex number.)
TEST_F(MeshOptimiserTest, WorkingMemoryFollowsTheTrianglesNotTheirVertexNumbers)
{
    // The three triangles use vertices up to 65533, so a table indexed by vertex number would need
    // tens of thousands of entries. Every allocation must stay under 4096 bytes.
    const std::vector<Tri> high = {{0, 1, 2}, {65530, 65531, 65532}, {65532, 65531, 65533}};
    for (const Method &m : kMethods)
    {
        if (m.method == GpBuildMeshGenerateTriStrip)
            continue;
        SCOPED_TRACE(m.name);
        GpMeshSetTriStripMethod(m.method, m.data);
        GpBuildMesh *buildMesh = MakeBuildMesh(high, material);
        AllocationWatch watch;
        GpMeshHeader *header = Optimise(buildMesh, m.strip ? 1 : 0);
        EXPECT_LT(watch.Largest(), 4096u);
        if (header)
            _gpMeshDestroy(header);
    }
}

// The list reorder, the strippers' edge pairing and their join take a
// bounded number of steps for each triangle, whatever the mesh: four times
// the triangles cost about four times the steps, for a grid, for a fan on
// one hub vertex whose edges into the hub never pair with those out of it,
// and for lone triangles that the join takes turn about: one starting at
// the hub, then one starting where it ends, which ends at the hub again, so
// that every other join looks among the many strips starting at the hub.
// Scanning list passes one by one, pairing an edge by walking the hub's
// edges, or passing over the hub's strips already taken at each look, would
// cost sixteen times.
TEST_F(MeshOptimiserTest, ReorderPairingAndJoinStepsFollowTheTriangles)
{
    // Every triangle is on vertex 0, with an odd rim vertex 1 + 2(i mod 255) and an even one from
    // (i + i/255) mod 254. The i/255 shift keeps pairs from repeating once the odd vertices start
    // over.
    auto hub = [](int count) {
        std::vector<Tri> tris;
        for (int i = 0; i < count; i++)
            tris.push_back({0, (GeUInt16)(1 + 2 * (i % 255)), (GeUInt16)(2 + 2 * ((i + i / 255) % 254))});
        return tris;
    };
    // Grid(count/32, 16) has count triangles: 1024 gives 32 x 16 quads of two.
    auto grid = [](int count) {
        std::vector<Tri> tris;
        for (const TestTriangle &t : Grid(count / 32, 16))
            tris.push_back({t.v[0], t.v[1], t.v[2]});
        return tris;
    };
    // (0, a, b) and (a, c, 0) share no edge the opposite way: each is a
    // strip of its own, in its vertex order.
    auto turns = [](int count) {
        std::vector<Tri> tris;
        for (int i = 0; i < count / 2; i++)
        {
            const GeUInt16 a = (GeUInt16)(1 + 3 * i), b = (GeUInt16)(a + 1), c = (GeUInt16)(a + 2);
            tris.push_back({0, a, b});
            tris.push_back({a, c, 0});
        }
        return tris;
    };
    const std::pair<const char *, std::vector<Tri> (*)(int)> shapes[] = {
        {"hub", +hub}, {"grid", +grid}, {"turns", +turns}};
    for (const Method &m : kMethods)
    {
        const std::string name = m.name;
        if (name != "List" && name != "Default" && name != "Exhaustive")
            continue;
        GpMeshSetTriStripMethod(m.method, m.data);
        for (const auto &[shapeName, shape] : shapes)
        {
            auto steps = [&](int count) {
                // The global step counter is reset before each optimisation and read after it.
                _gpMeshOpSteps = 0;
                GpMeshHeader *header = Optimise(MakeBuildMesh(shape(count), material), m.strip ? 1 : 0);
                if (header)
                    _gpMeshDestroy(header);
                return _gpMeshOpSteps;
            };
            SCOPED_TRACE(name + " " + shapeName);
            // Steps must exceed one per triangle, and four times the triangles must stay below
            // five times the steps. Linear work gives about 4x; the per-triangle scans listed
            // above would give about 16x.
            const GeUInt64 fewer = steps(1024), more = steps(4096);
            EXPECT_GT(fewer, 1024u);
            EXPECT_LT(more, 5 * fewer);
        }
    }
}

// ---------------------------------------------------------------------------
// Every method over a table of meshes

class MethodTableTest : public MeshOptimiserTest, public ::testing::WithParamInterface<Method>
{
};

// Expected materials per mesh: one per triangle in build order for the trivial method. Otherwise,
// for each slot the shape uses, taken in the order 0, 2, 1, one mesh, so translucent slot 1 ends
// last. Then each material's drawn triangles must equal its non-degenerate input triangles,
// compared with or without orientation as the method keeps it.
TEST_P(MethodTableTest, DrawsTheInputTrianglesWithOneMeshPerMaterialRun)
{
    const Method &m = GetParam();
    GpMaterial *opaque2 = MakeMaterial(0, 255, 0);
    GpMaterial *translucent = MakeMaterial(0, 0, 255, 128);
    std::vector<GpMaterial *> materials = {material, translucent, opaque2};
    for (const Shape &shape : Shapes())
    {
        SCOPED_TRACE(shape.name);
        GpMeshSetTriStripMethod(m.method, m.data);
        GpMeshHeader *header =
            Optimise(MakeBuildMesh(shape.triangles, materials), m.strip ? 1 : 0);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->flags, m.strip ? 1u : 0u);

        // Expected: each material's non-degenerate input triangles.
        std::vector<GpMaterial *> order;
        if (m.perTriangle)
            for (const TestTriangle &t : shape.triangles)
                order.push_back(materials[t.slot]);
        else
            for (int slot : {0, 2, 1}) // opaque slots first, translucent last
                for (const TestTriangle &t : shape.triangles)
                    if (t.slot == slot)
                    {
                        order.push_back(materials[slot]);
                        break;
                    }
        ASSERT_EQ(header->meshCount, order.size());
        GpMesh *mesh = GpMeshHeaderGetMeshes(header);
        GeUInt32 total = 0;
        for (GeUInt32 i = 0; i < header->meshCount; i++)
        {
            EXPECT_EQ(mesh[i].material, order[i]) << "mesh " << i;
            total += mesh[i].numIndices;
        }
        EXPECT_EQ(header->totalIndices, total);
        for (GpMaterial *mat : materials)
        {
            std::vector<Tri> want, got;
            for (const TestTriangle &t : shape.triangles)
                if (materials[t.slot] == mat)
                    want.push_back(t.v);
            for (GeUInt32 i = 0; i < header->meshCount; i++)
                if (mesh[i].material == mat)
                    for (const Tri &t : DrawnTriangles(mesh[i], m.strip))
                        got.push_back(t);
            std::vector<Tri> wantDrawn;
            for (const Tri &t : want)
                if (t[0] != t[1] && t[1] != t[2] && t[2] != t[0])
                    wantDrawn.push_back(t);
            EXPECT_EQ(Canonical(got, m.oriented), Canonical(wantDrawn, m.oriented));
        }
        // No precondition reported failing anywhere in the run.
        EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty()) << "no precondition failed";
        _gpMeshDestroy(header);
    }
    GpMaterialDestroy(opaque2);
    GpMaterialDestroy(translucent);
}

// Lets one more allocation through on each run until a run finishes with nothing refused, with 200
// as the bound. Grid(3, 3) has 9 quads, so a refused run must return the build mesh with all 18
// triangles.
TEST_P(MethodTableTest, RunningOutOfMemoryAnywhereLeavesNothingBehind)
{
    const Method &m = GetParam();
    GpMeshSetTriStripMethod(m.method, m.data);
    for (int allowed = 0;; allowed++)
    {
        SCOPED_TRACE(allowed);
        GpBuildMesh *buildMesh = MakeBuildMesh(Grid(3, 3), {material});
        GpMeshHeader *header;
        bool refused;
        {
            FailingAllocations failing(allowed);
            header = _gpMeshOptimise(buildMesh, m.strip ? 1 : 0);
            refused = failing.Refused();
        }
        // Either a whole header (some work, such as the list reorder or the
        // tunnelling, goes without when refused) or none, and the build mesh
        // is the caller's again.
        if (header)
            _gpMeshDestroy(header);
        else
        {
            EXPECT_TRUE(refused);
            EXPECT_EQ(buildMesh->numTriangles, 18u);
            _gpBuildMeshDestroy(buildMesh);
        }
        if (!refused)
            break;
        ASSERT_LT(allowed, 200);
    }
    // Clears the error left by the last refused run.
    TakeError();
}

// Each instantiated test is named after its method's name.
INSTANTIATE_TEST_SUITE_P(Methods, MethodTableTest, ::testing::ValuesIn(kMethods),
                         [](const ::testing::TestParamInfo<Method> &info) {
                             return std::string(info.param.name);
                         });

} // namespace

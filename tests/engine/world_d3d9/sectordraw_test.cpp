// World sectors drawn through the default sector pipeline on the software
// device: the vertex layout each world format gets, sectors skipped or only
// instanced, and a level with tied clumps drawn through the camera's frustum
// list, matching its picture, each atomic drawn once per update and sectors
// out of view not drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "levelfixture.h"
#include "support/worldlights.h"
#include "world/balight.h"
#include "world/baworobj.h"
#include "world/pipe/p2/bapipew.h"
#include "world/pipe/p2/d3d9/D3D9lights.h"
#include "world/pipe/p2/d3d9/D3D9pipe.h"
#include "world/pipe/p2/d3d9/d3d9usage.h"

namespace
{
// Adds nothing to LevelD3D9Test; every test uses its level builders, camera, draw helpers and
// captured reports.
class SectorDrawTest : public LevelD3D9Test
{
};

// Render-callback count per atomic, filled by CountAtomic; the test clears it before each update
// so each count covers one update only.
std::map<const GpAtomic *, int> atomicDraws;
// Sectors in the order their render callback ran, so the order can be compared with the camera's
// frustum list.
std::vector<GpWorldSector *> sectorDraws;

// Counts the call, then forwards to the default atomic render, so the picture is the same as
// without counting.
GpAtomic *CountAtomic(GpAtomic *atomic)
{
    atomicDraws[atomic]++;
    return AtomicDefaultRenderCallBack(atomic);
}

// Records the sector, then forwards to the default sector render so drawing is unchanged.
GpWorldSector *CountSector(GpWorldSector *sector)
{
    sectorDraws.push_back(sector);
    return _gpSectorDefaultRenderCallBack(sector);
}

// Replaces one atomic's render callback with CountAtomic; the user data is unused.
GpAtomic *CountDraws(GpAtomic *atomic, void *)
{
    GpAtomicSetRenderCallBack(atomic, CountAtomic);
    return atomic;
}

// Appends each sector to the vector passed as data; used with both the atomic's sector list and
// the camera's frustum list.
GpWorldSector *ListSector(GpWorldSector *sector, void *data)
{
    ((std::vector<GpWorldSector *> *)data)->push_back(sector);
    return sector;
}

// The elements of a sector's declaration as (offset, type, usage, usage index).
std::vector<std::vector<int>> Elements(GpWorldSector *sector)
{
    // Empty when the sector has not been instanced, so a missing entry compares unequal to any
    // expected layout.
    std::vector<std::vector<int>> found;
    if (!sector->repEntry)
        return found;
    // GetDeclaration reads count as the capacity and sets it to the number of elements written.
    D3DVERTEXELEMENT9 elements[16];
    UINT count = 16;
    GxD3D9ResEntryGetHeader(sector->repEntry)->vertexDeclaration->GetDeclaration(elements, &count);
    // i + 1 < count leaves out the last element, the declaration's end marker.
    for (UINT i = 0; i + 1 < count; i++)
        found.push_back({elements[i].Offset, elements[i].Type, elements[i].Usage, elements[i].UsageIndex});
    return found;
}

// Each row builds a level with its own flags and texture coordinate sets and checks the layout
// instanced at draw time; the stride is the last element's offset plus its size, e.g. 20 + 8 + 8 =
// 36 for the two-set row.
TEST_F(SectorDrawTest, TheVertexLayoutFollowsTheWorldFlags)
{
    const int F3 = D3DDECLTYPE_FLOAT3, F2 = D3DDECLTYPE_FLOAT2, DEC3N = D3DDECLTYPE_DEC3N,
              COLOR = D3DDECLTYPE_D3DCOLOR;
    const int POS = D3DDECLUSAGE_POSITION, NRM = D3DDECLUSAGE_NORMAL, COL = D3DDECLUSAGE_COLOR,
              UV = D3DDECLUSAGE_TEXCOORD, TAN = D3DDECLUSAGE_TANGENT;
    const struct
    {
        // World flags given to the built level.
        GeUInt32 flags;
        // Usage flags set on every sector before drawing.
        GeUInt32 usage;
        // Texture coordinate sets in the level.
        int sets;
        // Expected byte stride of stream 0, e.g. 12 + 4 + 8 = 28 with normal, texture and tangent.
        GeUInt32 stride;
        GeUInt16 elementFlags;
        // Expected (offset, type, usage, usage index) list as returned by Elements.
        std::vector<std::vector<int>> elements;
    } table[] = {
        {0x00, 0, 0, 12, 0x02, {{0, F3, POS, 0}}},
        {0x0C, 0, 1, 24, 0x1A, {{0, F3, POS, 0}, {12, COLOR, COL, 0}, {16, F2, UV, 0}}},
        {0x14, 0, 1, 24, 0x16, {{0, F3, POS, 0}, {12, DEC3N, NRM, 0}, {16, F2, UV, 0}}},
        {0x98, 0, 2, 36, 0x3E,
         {{0, F3, POS, 0}, {12, DEC3N, NRM, 0}, {16, COLOR, COL, 0}, {20, F2, UV, 0}, {28, F2, UV, 1}}},
        // Tangents come last, and only with texture coordinates to follow.
        {0x14, 0x10000, 1, 28, 0x16, {{0, F3, POS, 0}, {12, DEC3N, NRM, 0}, {16, F2, UV, 0}, {24, DEC3N, TAN, 0}}},
        {0x10, 0x10000, 0, 16, 0x06, {{0, F3, POS, 0}, {12, DEC3N, NRM, 0}}},
    };
    for (const auto &row : table)
    {
        LevelLayout layout;
        layout.flags = row.flags;
        layout.texCoordSets = row.sets;
        GpWorld *level = ReadLevel(BuildLevel(layout));
        ASSERT_NE(level, nullptr);
        for (GpWorldSector *sector : WorldSectors(level))
            GpD3D9WorldSectorSetUsageFlags(sector, row.usage);
        PlaceCamera(level, 150.0f, 250.0f, 30.0f);
        DrawAllSectors(level);
        for (GpWorldSector *sector : WorldSectors(level))
        {
            // Streaming row.flags names the failing row.
            ASSERT_NE(sector->repEntry, nullptr) << row.flags;
            const GxD3D9ResEntryHeader *header = GxD3D9ResEntryGetHeader(sector->repEntry);
            EXPECT_EQ(header->vertexStream[0].stride, row.stride) << row.flags;
            EXPECT_EQ(header->vertexStream[0].elementFlags, row.elementFlags) << row.flags;
            EXPECT_TRUE(header->vertexStream[0].managed);
            // All data sits in stream 0; the second stream stays unused.
            EXPECT_EQ(header->vertexStream[1].vertexBuffer, nullptr);
            EXPECT_EQ(header->totalNumVertex, sector->numVertices);
            EXPECT_EQ(Elements(sector), row.elements) << row.flags;
            // The slice's first vertex is the meshes' base.
            const GxD3D9InstanceData *mesh = GxD3D9ResEntryHeaderGetMeshes((GxD3D9ResEntryHeader *)header);
            // offset / stride is the vertex slot where the sector's slice starts in the shared
            // buffer, e.g. offset 240 at stride 24 gives 10, plus minVert 0 gives baseIndex 10.
            EXPECT_EQ(mesh[0].baseIndex,
                      header->vertexStream[0].offset / header->vertexStream[0].stride + mesh[0].minVert);
        }
        // The camera comes out before the world is destroyed, and cameraWorld is cleared to match.
        GpWorldRemoveCamera(level, camera);
        cameraWorld = nullptr;
        GpWorldDestroy(level);
    }
    // No row may raise an assertion report.
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

TEST_F(SectorDrawTest, ASectorWithoutVerticesIsSkippedAndAnInstanceOnlyWorldDrawsNothing)
{
    // A world with no geometry, whose single sector has no vertices.
    const GeBBox box = {{10.0f, 10.0f, 10.0f}, {-10.0f, -10.0f, -10.0f}};
    GpWorld *empty = GpWorldCreate(&box);
    ASSERT_NE(empty, nullptr);
    PlaceCamera(empty, 0.0f, 20.0f, 0.0f);
    Begin();
    GpWorldSector *only = WorldSectors(empty)[0];
    // Running the pipeline on the empty sector still succeeds and returns the pipeline, but
    // instances nothing.
    EXPECT_EQ(GxPipelineExecute(GpWorldGetDefaultSectorPipeline(), only, TRUE), GpWorldGetDefaultSectorPipeline());
    EXPECT_EQ(only->repEntry, nullptr);
    Show();
    GpWorldRemoveCamera(empty, camera);
    cameraWorld = nullptr;
    GpWorldDestroy(empty);

    LevelLayout layout;
    GpWorld *level = ReadLevel(BuildLevel(layout));
    ASSERT_NE(level, nullptr);
    // With native instancing the sectors get a resource entry but no draw call.
    GpWorldSetFlags(level, GpWorldGetFlags(level) | gpWORLDNATIVEINSTANCE);
    PlaceCamera(level, 150.0f, 250.0f, 30.0f);
    // Clears the device log so only this draw's calls are counted.
    LogClear();
    DrawAllSectors(level);
    EXPECT_EQ(LogCount("DrawIndexedPrimitive("), 0);
    for (GpWorldSector *sector : WorldSectors(level))
    {
        ASSERT_NE(sector->repEntry, nullptr);
        // Made outside the arena, which never purges it.
        EXPECT_EQ(sector->repEntry->link.next, nullptr);
    }
    GpWorldRemoveCamera(level, camera);
    cameraWorld = nullptr;
    GpWorldDestroy(level);
}

// Draws the tied level through the frustum list and compares the presented frame with the stored
// reference.
TEST_F(SectorDrawTest, ALevelWithTiedClumpsMatchesItsPicture)
{
    ASSERT_NE(BuildTiedLevel(), nullptr);
    DrawInFrustum(world);
    expectMatchesReference(Presented(), "world_level_tied_clumps");
    DestroyTiedLevel();
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

TEST_F(SectorDrawTest, EachAtomicIsDrawnOncePerUpdateAndSectorsOutOfViewAreNot)
{
    ASSERT_NE(BuildTiedLevel(), nullptr);
    // Counters go on both clumps, so the size check below shows which atomics are actually drawn.
    GpClumpForAllAtomics(bigBox, CountDraws, NULL);
    GpClumpForAllAtomics(pair, CountDraws, NULL);
    GpWorldSetSectorRenderCallBack(world, CountSector);
    GpAtomic *big = nullptr;
    // The captureless lambda converts to the callback type; it stores each atomic it sees into
    // big.
    GpClumpForAllAtomics(
        bigBox,
        [](GpAtomic *atomic, void *data) {
            *(GpAtomic **)data = atomic;
            return atomic;
        },
        &big);

    // First update: the list is gathered, the atomics tied and every listed
    // sector instanced.
    DrawInFrustum(world);
    std::vector<GpWorldSector *> tied;
    GpAtomicForAllWorldSectors(big, ListSector, &tied);
    std::vector<GpWorldSector *> listed;
    GeCameraForAllSectorsInFrustum(camera, ListSector, &listed);
    const std::vector<GpWorldSector *> all = WorldSectors(world);
    // The big box is tied to the middle sector and both its neighbours, all
    // three listed; the outermost sectors are out of view and not even
    // instanced.
    std::vector<GpWorldSector *> middleThree(all.begin() + 2, all.begin() + 5);
    // Sorted on both sides because the order of the atomic's sector list is not part of the check.
    std::sort(tied.begin(), tied.end());
    std::sort(middleThree.begin(), middleThree.end());
    EXPECT_EQ(tied, middleThree);
    for (GpWorldSector *sector : tied)
        EXPECT_NE(std::find(listed.begin(), listed.end(), sector), listed.end());
    for (GpWorldSector *sector : {all.front(), all.back()})
    {
        EXPECT_EQ(std::find(listed.begin(), listed.end(), sector), listed.end());
        EXPECT_EQ(sector->repEntry, nullptr);
    }

    // Two further updates after the first, to show repeated updates neither draw twice nor rebuild
    // anything.
    for (int update = 0; update < 2; update++)
    {
        atomicDraws.clear();
        sectorDraws.clear();
        LogClear();
        DrawInFrustum(world);
        // Sectors are drawn in exactly the frustum list's order.
        EXPECT_EQ(sectorDraws, listed);
        // Only the big box's atomic reaches its counter, though the pair carries it too, and only
        // once despite being tied to three sectors.
        ASSERT_EQ(atomicDraws.size(), 1u);
        EXPECT_EQ(atomicDraws[big], 1);
        // Two meshes for each listed sector and two for the big box; nothing
        // is created or locked again.
        EXPECT_EQ(LogCount("DrawIndexedPrimitive("), (int)listed.size() * 2 + 2);
        EXPECT_EQ(LogCount("CreateVertexBuffer"), 0);
        EXPECT_EQ(LogCount("CreateIndexBuffer"), 0);
        EXPECT_EQ(LogCount("VertexBuffer::Lock"), 0);
        EXPECT_EQ(LogCount("IndexBuffer::Lock"), 0);
    }
    // The counting callbacks forward to the defaults, so the picture still matches.
    expectMatchesReference(Presented(), "world_level_tied_clumps");
    DestroyTiedLevel();
}

// A light on a frame of its own at a place, lighting the world only.
GpLight *WorldLight(GeInt32 kind, const GeV3d &place, GeReal radius)
{
    GpLight *light = GpLightCreate(kind);
    GpLightSetFlags(light, gpLIGHTLIGHTWORLD);
    GpLightSetRadius(light, radius);
    GeFrame *frame = GeFrameCreate();
    GeFrameTranslate(frame, &place, geCOMBINEREPLACE);
    GpLightSetFrame(light, frame);
    return light;
}

TEST_F(SectorDrawTest, ALitWorldEnablesItsGlobalLightsAndEveryLightTiedToTheSector)
{
    // Each value is tested against gpWORLDLIGHT below to choose the expected device calls.
    for (const GeUInt32 flags : {0x3Cu, 0x1Cu})
    {
        LevelLayout layout;
        layout.flags = flags;
        GpWorld *level = ReadLevel(BuildLevel(layout));
        ASSERT_NE(level, nullptr);
        // Tied to the sector below it, but its range does not reach the
        // ground at y = 0.
        GpLight *lamp = WorldLight(gpLIGHTPOINT, {-50.0f, 0.9f, -50.0f}, 0.5f);
        GpLight *sun = WorldLight(gpLIGHTDIRECTIONAL, {0.0f, 0.0f, 0.0f}, 0.0f);
        GpWorldAddLight(level, lamp);
        GpWorldAddLight(level, sun);
        PlaceCamera(level, 150.0f, 250.0f, 30.0f);
        LogClear();
        DrawAllSectors(level);
        int tiedSectors = 0;
        GpLightForAllWorldSectors(
            lamp,
            [](GpWorldSector *sector, void *data) {
                (*(int *)data)++;
                return sector;
            },
            &tiedSectors);
        // The lamp is tied to exactly one sector even though its radius does not reach the ground.
        EXPECT_EQ(tiedSectors, 1);
        if (flags & gpWORLDLIGHT)
        {
            // The sun for every sector, the lamp for its own only.
            EXPECT_EQ(_gpD3D9LightGetIndex(sun), 0);
            EXPECT_EQ(_gpD3D9LightGetIndex(lamp), 1);
            EXPECT_EQ(LogCount("LightEnable(0, 1)"), 1);
            EXPECT_EQ(LogCount("LightEnable(1, 1)"), 1);
            // Light 1 is enabled once for its own sector and disabled once afterwards, while light
            // 0 stays on.
            EXPECT_EQ(LogCount("LightEnable(1, 0)"), 1);
            EXPECT_EQ(LogCount("SetRenderState(137, 1)"), 1);
        }
        else
        {
            // An index of -1 means no device light was assigned.
            EXPECT_EQ(_gpD3D9LightGetIndex(sun), -1);
            EXPECT_EQ(_gpD3D9LightGetIndex(lamp), -1);
            EXPECT_EQ(LogCount("LightEnable("), 0);
            EXPECT_EQ(LogCount("SetRenderState(137, 1)"), 0);
        }
        DestroyLightAndFrame(lamp);
        DestroyLightAndFrame(sun);
        GpWorldRemoveCamera(level, camera);
        cameraWorld = nullptr;
        GpWorldDestroy(level);
    }
}

// The default sector pipeline is a single all-in-one node with instance, lighting and render
// callbacks but no reinstance callback.
TEST_F(SectorDrawTest, TheDefaultSectorPipelineIsOneNodeWithItsCallbacks)
{
    GxPipeline *pipeline = GpWorldGetDefaultSectorPipeline();
    ASSERT_NE(pipeline, nullptr);
    EXPECT_EQ(pipeline->numNodes, 1u);
    EXPECT_EQ(pipeline->pluginId, 2u);
    GxPipelineNode *node = &pipeline->nodes[0];
    EXPECT_STREQ(node->nodeDef->name, "nodeD3D9WorldSectorAllInOne.gvl");
    EXPECT_NE(GxD3D9AllInOneGetInstanceCallBack(node), nullptr);
    EXPECT_EQ(GxD3D9AllInOneGetReinstanceCallBack(node), nullptr);
    EXPECT_NE(GxD3D9AllInOneGetLightingCallBack(node), nullptr);
    EXPECT_NE(GxD3D9AllInOneGetRenderCallBack(node), nullptr);

    GxPipeline *custom = GxPipelineCreate();
    // Setting a custom pipeline returns it; setting NULL returns the built-in default again.
    EXPECT_EQ(GpWorldSetDefaultSectorPipeline(custom), custom);
    EXPECT_EQ(GpWorldSetDefaultSectorPipeline(NULL), pipeline);
    // Destroyed only after the default has been restored, so the default never refers to a
    // destroyed pipeline.
    _gxPipelineDestroy(custom);
}
} // namespace

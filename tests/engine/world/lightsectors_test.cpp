// lightsectors_test.cpp - local lights in a level of many sectors: a light
// whose box reaches more sectors than gpLIGHTMOSTTIES keeps a few ties (on
// nodes of the sector tree) however many it reaches, so that placing lights
// costs memory for the lights, not for the lights times the sectors; and the
// sectors its box reaches find it all the same.
#include <algorithm>
#include <vector>

#include "worldtest.h"
#include "levelbuilder/levelbuilder.h"
#include "support/allocwatch.h"
#include "support/streamtest.h"
#include "support/worldlights.h"
#include "world/babinwor.h"
#include "world/baworldplugin.h"
#include "world/baworobj.h"

namespace {

class LightSectorsTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // 16 x 16 sectors of 100 units from -800 to 800 on x and z, each
        // side of a split reaching 5 units across it.
        LevelLayout layout;
        layout.columns = layout.rows = 16;
        layout.quadsPerSector = 1;
        MemoryReader reader(BuildLevel(layout));
        ASSERT_TRUE(GeStreamFindChunk(reader.stream(), gpID_WORLD, nullptr, nullptr));
        world = GpWorldStreamRead(reader.stream());
        ASSERT_NE(world, nullptr);
    }

    void TearDown() override
    {
        for (GpLight *light : lights)
            DestroyLightAndFrame(light);
        if (world)
            GpWorldDestroy(world);
        WorldTest::TearDown();
    }

    // A point light at the centre of the corner sector (-750, 0, -750),
    // added to the world; tied at the next sync.
    GpLight *AddLight(GeReal radius)
    {
        GpLight *light = GpLightCreate(gpLIGHTPOINT);
        GeFrame *frame = GeFrameCreate();
        GeV3d position = {-750, 0, -750};
        GeFrameTranslate(frame, &position, geCOMBINEREPLACE);
        GpLightSetFrame(light, frame);
        GpLightSetRadius(light, radius);
        GpWorldAddLight(world, light);
        lights.push_back(light);
        return light;
    }

    static GeInt32 NumTies(GpLight *light)
    {
        GeInt32 count = 0;
        GeLinkList *list = &light->WorldSectorsInLight;
        for (GeLink *link = GeLinkListGetFirstLLLink(list); link != GeLinkListGetTerminator(list);
             link = link->next)
            count++;
        return count;
    }

    static std::vector<GpWorldSector *> SectorsOf(GpLight *light)
    {
        std::vector<GpWorldSector *> sectors;
        GpLightForAllWorldSectors(
            light,
            [](GpWorldSector *sector, void *data) {
                ((std::vector<GpWorldSector *> *)data)->push_back(sector);
                return sector;
            },
            &sectors);
        std::sort(sectors.begin(), sectors.end());
        return sectors;
    }

    // The sectors whose lights (tied, wide and global) include the light.
    std::vector<GpWorldSector *> SectorsLitBy(GpLight *light)
    {
        struct Search
        {
            GpLight *light;
            std::vector<GpWorldSector *> found;
        } search = {light, {}};
        GpWorldForAllWorldSectors(
            world,
            [](GpWorldSector *sector, void *data) {
                Search *s = (Search *)data;
                struct Seen
                {
                    GpLight *light;
                    bool seen;
                } seen = {s->light, false};
                GpWorldSectorForAllLights(
                    sector,
                    [](GpLight *l, void *d) {
                        ((Seen *)d)->seen = ((Seen *)d)->seen || l == ((Seen *)d)->light;
                        return l;
                    },
                    &seen);
                if (seen.seen)
                    s->found.push_back(sector);
                return sector;
            },
            &search);
        std::sort(search.found.begin(), search.found.end());
        return search.found;
    }

    GpWorld *world = nullptr;
    std::vector<GpLight *> lights;
};

// The light's box reaches n x n sectors from the corner: one column more
// for each 100 units of radius past 45 (the right side of a split begins 5
// units before it). Up to 64 sectors it is tied to each; past that it keeps
// at most 32 ties, on tree nodes: exactly 32 for 13 x 13 sectors, which
// 49 nodes would fit (the box reaches into the last column and row only in
// part, so their sectors are each a node), and one when its box holds the
// whole level. Either way the same sectors find it.
TEST_F(LightSectorsTest, AWideLightKeepsFewTiesAndTheSectorsItReachesFindIt)
{
    struct Case
    {
        GeReal radius;
        size_t side;
        GeInt32 leastTies, mostTies;
    };
    for (const Case &c : {Case{40, 1, 1, 1}, Case{460, 6, 36, 36}, Case{660, 8, 64, 64},
                          Case{760, 9, 2, 32}, Case{1160, 13, 32, 32}, Case{5000, 16, 1, 1}})
    {
        SCOPED_TRACE(c.radius);
        GpLight *light = AddLight(c.radius);
        _geFrameSyncDirty();
        EXPECT_GE(NumTies(light), c.leastTies);
        EXPECT_LE(NumTies(light), c.mostTies);
        const std::vector<GpWorldSector *> sectors = SectorsOf(light);
        EXPECT_EQ(sectors.size(), c.side * c.side);
        EXPECT_EQ(SectorsLitBy(light), sectors);
        GpWorldRemoveLight(world, light);
        EXPECT_EQ(NumTies(light), 0);
        EXPECT_TRUE(SectorsLitBy(light).empty());
        GpWorldAddLight(world, light);
    }
}

// Many lights that each reach every sector: the memory their placement
// takes follows the lights, as for a level of four sectors, not the lights
// times the sectors.
TEST_F(LightSectorsTest, PlacingLightsThatReachEverySectorTakesMemoryForTheLights)
{
    const int numLights = 200;
    for (int i = 0; i < numLights; i++)
        AddLight(5000);
    AllocationWatch watch;
    _geFrameSyncDirty();
    for (GpLight *light : lights)
        ASSERT_EQ(NumTies(light), 1);
    EXPECT_LT(watch.Total(), numLights * 4 * sizeof(GpLightTie)) << watch.Largest();
}

// A wide light that shrinks is tied to each sector it reaches again, and
// leaves the world's tree nodes.
TEST_F(LightSectorsTest, AWideLightThatShrinksIsTiedToItsSectorsAgain)
{
    GpLight *light = AddLight(5000);
    _geFrameSyncDirty();
    ASSERT_EQ(NumTies(light), 1);
    GpLightSetRadius(light, 460);
    _geFrameSyncDirty();
    EXPECT_EQ(NumTies(light), 36);
    EXPECT_EQ(world->wideLights.numNodes, 0u);
    EXPECT_EQ(SectorsLitBy(light), SectorsOf(light));
}

} // namespace

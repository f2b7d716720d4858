// The pipelines of world sectors: a sector's own, then its world's, then the
// default; what the setters store is what the sector render runs, NULL gives
// the next in line back, and a NULL world or sector stores nothing. The
// material effects put a sector on their pipeline through the same setter.
#include <gtest/gtest.h>

#include <vector>

#include "levelfixture.h"
#include "plugin/matfx/d3d9/effectPipesD3D9.h"
#include "plugin/matfx/gpmatfx.h"
#include "world/baworobj.h"
#include "world/pipe/p2/bapipew.h"

namespace
{
// A one-node pipeline that records the objects it runs on.
std::vector<void *> recorded;

// Records the object the pipeline runs on (the sector) and returns TRUE so the pipeline succeeds.
BOOL RecordBody(GxPipelineNode *, const GxNodeBodyParams *params)
{
    recorded.push_back(params->data);
    return TRUE;
}

// Only the body function is supplied; every other node callback is NULL.
GxNodeDefinition recordNode = {"RecordObject.gvl", {RecordBody, NULL, NULL, NULL, NULL, NULL, NULL},
                               {}, 0, FALSE, 0};

// Create, lock, add the recording node, unlock; if any step fails the pipeline is destroyed and
// NULL returned.
GxPipeline *RecordingPipeline()
{
    GxPipeline *pipeline = GxPipelineCreate();
    if (pipeline && GxPipelineLock(pipeline) &&
        GxLockedPipeAddFragment(pipeline, NULL, &recordNode, (GxNodeDefinition *)NULL) &&
        GxLockedPipeUnlock(pipeline))
        return pipeline;
    if (pipeline)
        _gxPipelineDestroy(pipeline);
    return NULL;
}

class SectorPipelineTest : public LevelD3D9Test
{
protected:
    // Material effects are attached on top of the base plugins for the last test.
    void RegisterPlugins() override
    {
        LevelD3D9Test::RegisterPlugins();
        ASSERT_TRUE(GpMatFXPluginAttach());
    }
    void SetUp() override
    {
        LevelD3D9Test::SetUp();
        level = ReadLevel(BuildLevel(LevelLayout()));
        ASSERT_NE(level, nullptr);
        sectorPipe = RecordingPipeline();
        worldPipe = RecordingPipeline();
        ASSERT_NE(sectorPipe, nullptr);
        ASSERT_NE(worldPipe, nullptr);
        PlaceCamera(level, 150.0f, 250.0f, 30.0f);
        // Cleared last, so nothing run during set-up counts.
        recorded.clear();
    }
    void TearDown() override
    {
        // Each member is checked because a failed ASSERT in SetUp can leave it null.
        if (level)
        {
            GpWorldRemoveCamera(level, camera);
            cameraWorld = nullptr;
            GpWorldDestroy(level);
        }
        if (sectorPipe)
            _gxPipelineDestroy(sectorPipe);
        if (worldPipe)
            _gxPipelineDestroy(worldPipe);
        LevelD3D9Test::TearDown();
    }

    GpWorld *level = nullptr;
    GxPipeline *sectorPipe = nullptr;
    GxPipeline *worldPipe = nullptr;
};

TEST_F(SectorPipelineTest, TheSectorRunsItsOwnThenItsWorldsThenTheDefault)
{
    std::vector<GpWorldSector *> sectors = WorldSectors(level);
    ASSERT_GE(sectors.size(), 2u);
    GpWorldSector *own = sectors[0];
    struct Case
    {
        const char *what;
        GxPipeline *sector; // set on the first sector
        GxPipeline *world;
        // ownRuns is 1 whenever the first sector's effective pipeline is a recording one.
        size_t ownRuns;   // times the first sector reaches a recording pipeline
        // In "the sector's own" the other sectors fall back to the non-recording default, so they
        // record nothing.
        size_t otherRuns; // the other sectors' runs on one
    } cases[] = {
        {"neither", NULL, NULL, 0, 0},
        {"the sector's own", sectorPipe, NULL, 1, 0},
        {"the world's", NULL, worldPipe, 1, sectors.size() - 1},
        {"both: the sector's wins", sectorPipe, worldPipe, 1, sectors.size() - 1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both setters run in every case, so no case inherits the previous case's pipelines.
        EXPECT_EQ(GpWorldSectorSetPipeline(own, c.sector), own);
        EXPECT_EQ(GpWorldSetSectorPipeline(level, c.world), level);
        // Preloaded with a different pipeline so the check proves the getter wrote its value, NULL
        // included.
        GxPipeline *got = worldPipe;
        EXPECT_EQ(GpWorldSectorGetPipeline(own, &got), own);
        EXPECT_EQ(got, c.sector);
        got = sectorPipe;
        EXPECT_EQ(GpWorldGetSectorPipeline(level, &got), level);
        EXPECT_EQ(got, c.world);

        recorded.clear();
        DrawAllSectors(level);
        size_t ownRuns = 0, otherRuns = 0;
        // Each recorded object is counted as the first sector or as another.
        for (void *object : recorded)
            (object == own ? ownRuns : otherRuns)++;
        EXPECT_EQ(ownRuns, c.ownRuns);
        EXPECT_EQ(otherRuns, c.otherRuns);
    }
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

// Six calls below have a NULL world, sector or out parameter; each returns NULL and raises one
// assertion report, and none writes through got.
TEST_F(SectorPipelineTest, ANullWorldOrSectorStoresNothingAndReports)
{
    GxPipeline *got = sectorPipe;
    EXPECT_EQ(GpWorldSetSectorPipeline(NULL, worldPipe), nullptr);
    EXPECT_EQ(GpWorldGetSectorPipeline(NULL, &got), nullptr);
    EXPECT_EQ(GpWorldSectorSetPipeline(NULL, sectorPipe), nullptr);
    EXPECT_EQ(GpWorldSectorGetPipeline(NULL, &got), nullptr);
    EXPECT_EQ(got, sectorPipe) << "nothing written through the out parameter";
    EXPECT_EQ(GpWorldGetSectorPipeline(level, NULL), nullptr);
    EXPECT_EQ(GpWorldSectorGetPipeline(WorldSectors(level)[0], NULL), nullptr);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT).size(), 6u);
    // The world's pipeline is still NULL, since the setter never reached a valid world.
    EXPECT_EQ(GpWorldGetSectorPipeline(level, &got), level);
    EXPECT_EQ(got, nullptr) << "the world's pipeline is still the default";
}

TEST_F(SectorPipelineTest, MaterialEffectsPutASectorOnTheirPipelineThroughTheSetter)
{
    GpWorldSector *sector = WorldSectors(level)[0];
    // Enabling effects stores the material-effects sector pipeline through the sector's pipeline
    // setter.
    ASSERT_EQ(GpMatFXWorldSectorEnableEffects(sector), sector);
    GxPipeline *got = NULL;
    GpWorldSectorGetPipeline(sector, &got);
    EXPECT_EQ(got, GpMatFXGetD3D9Pipeline(gpMATFXD3D9WORLDSECTORPIPELINE));
    EXPECT_NE(got, nullptr);
}
} // namespace

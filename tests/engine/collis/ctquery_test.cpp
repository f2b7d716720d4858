// The sector and collision-tree iterators on their worked examples: which
// sectors or runs come back, in which order, over which part of the line.
#include <vector>

#include "collistest.h"
#include "plugin/collis/ctquery.h"
#include "support/colltreebuilder.h"
#include "levelbuilder/levelbuilder.h"

namespace
{

// The sector, and the parameter range t0..t1 of the line inside it, with 0 at the line's start and
// 1 at its end.
struct LinePart
{
    GpWorldSector *sector;
    GeReal t0;
    GeReal t1;
};

class IteratorTest : public CollisionTest
{
protected:
    // Two sectors split on x at 0: the left side reaches 5, the right from -5.
    void SetUp() override
    {
        CollisionTest::SetUp();
        LevelLayout layout;
        layout.rows = 1;
        // A layout with one row gives a root plane sector with a world sector on each side. A
        // failed ASSERT here ends the test before its body runs.
        world = ReadWorld(BuildLevel(layout));
        ASSERT_NE(world, nullptr);
        plane = (GpPlaneSector *)world->rootSector;
        ASSERT_FALSE(GpSectorIsWorldSector(world->rootSector));
        left = (GpWorldSector *)plane->leftSubTree;
        right = (GpWorldSector *)plane->rightSubTree;
    }
    void TearDown() override
    {
        GpWorldDestroy(world);
        CollisionTest::TearDown();
    }

    // The box spans ±1 in y and z and [infX, supX] in x. Sectors are collected in the iterator's
    // order.
    std::vector<GpWorldSector *> BoxSectors(GeReal infX, GeReal supX)
    {
        const GeBBox box = {{supX, 1, 1}, {infX, -1, -1}};
        GpSectorBBoxIt it;
        GpSectorBBoxItInit(&it, world, &box);
        std::vector<GpWorldSector *> sectors;
        while (!GpSectorBBoxItFinished(&it))
            sectors.push_back(GpSectorBBoxItFindNextWorldSector(&it));
        return sectors;
    }

    std::vector<LinePart> LineSectors(GeV3d start, GeV3d end)
    {
        const GeLine line = {start, end};
        GpSectorLineIt it;
        GpSectorLineItInit(&it, world, &line, nullptr);
        std::vector<LinePart> parts;
        while (!GpSectorLineItFinished(&it))
        {
            GpWorldSector *sector = GpSectorLineItFindNextWorldSector(&it);
            // After each step, curr holds the part of the line that belongs to the sector just
            // returned.
            parts.push_back({sector, it.curr->t0, it.curr->t1});
        }
        return parts;
    }

    GpWorld *world = nullptr;
    GpPlaneSector *plane = nullptr;
    GpWorldSector *left = nullptr;
    GpWorldSector *right = nullptr;
};

TEST_F(IteratorTest, BoxesTouchingASplitVisitBothSidesLeftFirst)
{
    using Sectors = std::vector<GpWorldSector *>;
    // A box whose maximum lies exactly on -5 still reaches the right side, while -5.001 does not,
    // so the bound is inclusive. The same holds for the left side's 5.
    EXPECT_EQ(BoxSectors(-10, -5), (Sectors{left, right})) << "maximum on rightValue";
    EXPECT_EQ(BoxSectors(-10, -5.001f), (Sectors{left}));
    EXPECT_EQ(BoxSectors(5, 10), (Sectors{left, right})) << "minimum on leftValue";
    EXPECT_EQ(BoxSectors(5.001f, 10), (Sectors{right}));
}

TEST_F(IteratorTest, ALineThroughASplitOverlapsByThePadding)
{
    // Moving both bounds onto the split at 5 removes the sides' overlap. Only the padding remains,
    // so the line from 0 to 10 crosses at t = 0.5.
    plane->value = plane->leftValue = plane->rightValue = 5.0f;
    std::vector<LinePart> parts = LineSectors({0, 0, 0}, {10, 0, 0});
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].sector, left);
    EXPECT_EQ(parts[0].t0, 0.0f);
    // Each side reaches 1e-6 of the line past the crossing, so the two parts overlap by 2e-6.
    EXPECT_FLOAT_EQ(parts[0].t1, 0.5f + 1e-6f);
    EXPECT_EQ(parts[1].sector, right);
    EXPECT_FLOAT_EQ(parts[1].t0, 0.5f - 1e-6f);
    EXPECT_EQ(parts[1].t1, 1.0f);

    // Backwards, the right side comes first.
    parts = LineSectors({10, 0, 0}, {0, 0, 0});
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].sector, right);
    EXPECT_EQ(parts[1].sector, left);
}

TEST_F(IteratorTest, ALineAlongASplitVisitsBothSidesWhole)
{
    plane->value = plane->leftValue = plane->rightValue = 5.0f;
    for (GeReal x : {5.0f, 5.0f + 4e-6f, 5.0f - 4e-6f})
    {
        std::vector<LinePart> parts = LineSectors({x, 0, -10}, {x, 0, 10});
        ASSERT_EQ(parts.size(), 2u) << x;
        for (const LinePart &part : parts)
        {
            EXPECT_EQ(part.t0, 0.0f);
            EXPECT_EQ(part.t1, 1.0f);
        }
    }
    EXPECT_EQ(LineSectors({5.0f + 6e-6f, 0, -10}, {5.0f + 6e-6f, 0, 10}).size(), 1u);
}

class TreeIteratorTest : public CollisionTest
{
protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        // The size-8 sheet has x and z from -8 to 8.
        sheet = BuildBumpyGeometry(8); // 128 triangles from -8 to 8
        ASSERT_TRUE(BuildGeometryCollisionTree(sheet, 4));
        tree = GpCollisionGeometryGetCollTree(sheet);
    }
    void TearDown() override
    {
        GpGeometryDestroy(sheet);
        CollisionTest::TearDown();
    }

    // A run of consecutive tree entries, with the clip flags for the box sides it may cross.
    struct Run
    {
        GeUInt16 start;
        GeUInt16 count;
        GeUInt32 clipFlags;
        bool operator==(const Run &o) const
        {
            return start == o.start && count == o.count && clipFlags == o.clipFlags;
        }
    };

    // Outer and inner boxes are passed separately. Runs are collected in the iterator's order.
    std::vector<Run> BoxRuns(const GpCollTree *walked, const GeBBox &outer, const GeBBox &inner)
    {
        GpCollSectorBBoxIt it;
        GpCollSectorBBoxItInit(&it, walked, &outer, &inner);
        std::vector<Run> runs;
        while (!GpCollSectorBBoxItFinished(&it))
        {
            Run run;
            GpCollSectorBBoxItFindNextEntries(&it, &run.start, &run.count, &run.clipFlags);
            runs.push_back(run);
        }
        return runs;
    }

    GpGeometry *sheet = nullptr;
    const GpCollTree *tree = nullptr;
};

TEST_F(TreeIteratorTest, ABoxAroundTheWholeTreeIsOneRunInside)
{
    const GeBBox all = {{20, 20, 20}, {-20, -20, -20}};
    // A box enclosing the whole tree gives one run of all 128 entries, with flags 0. A box at x
    // 30..40 lies past the sheet's x of 8 and gives no runs.
    EXPECT_EQ(BoxRuns(tree, all, all), (std::vector<Run>{{0, 128, 0}}));
    const GeBBox away = {{40, 20, 20}, {30, -20, -20}};
    EXPECT_TRUE(BoxRuns(tree, away, away).empty());

    // A small box: runs partly outside carry the sides they cross.
    const GeBBox small = {{1, 5, 1}, {-1, -5, -1}};
    std::vector<Run> runs = BoxRuns(tree, small, small);
    ASSERT_FALSE(runs.empty());
    // Runs come in order of increasing start, with the left side of each split before the right.
    for (size_t i = 1; i < runs.size(); i++)
        EXPECT_GT(runs[i].start, runs[i - 1].start) << "left before right";
}

TEST_F(TreeIteratorTest, ATreeWithoutSplitsIsOneRun)
{
    const GeBBox box = {{1, 1, 1}, {-1, -1, -1}};
    // A tree with no splits holds 7 entries inside a box of ±1.
    GpCollTree *leaf = _gpCollTreeCreate(7, 0, &box, 0);
    const GeBBox touching = {{3, 3, 3}, {0.5f, 0.5f, 0.5f}};
    // The touching box covers only the leaf's upper corner, so its single run carries clip flags.
    EXPECT_EQ(BoxRuns(leaf, touching, touching), (std::vector<Run>{{0, 7, 0x15}}));
    GpCollSectorLineIt it;
    const GeLine line = {{0, 5, 0}, {0, -5, 0}};
    // A vertical line straight through the leaf gives one run of all 7 entries and then finishes.
    GpCollSectorLineItInit(&it, leaf, &line, nullptr);
    ASSERT_FALSE(GpCollSectorLineItFinished(&it));
    GeUInt16 start, count;
    GpCollSectorLineItFindNextEntries(&it, &start, &count);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(count, 7);
    EXPECT_TRUE(GpCollSectorLineItFinished(&it));
    _gpCollTreeDestroy(leaf);
}

TEST_F(TreeIteratorTest, ALineMissingThePaddedBoxFinishesAtOnce)
{
    GpCollSectorLineIt it;
    // A line at y = 10 passes above the sheet and its padded box, so the iterator is finished
    // right after Init.
    const GeLine above = {{-20, 10, 0}, {20, 10, 0}};
    GpCollSectorLineItInit(&it, tree, &above, nullptr);
    EXPECT_TRUE(GpCollSectorLineItFinished(&it));
    const GeLine across = {{-20, 0, 0.5f}, {20, 0, 0.5f}};
    GpCollSectorLineItInit(&it, tree, &across, nullptr);
    EXPECT_FALSE(GpCollSectorLineItFinished(&it));
    // Clipped to the tree's box, x from -8 to 8 of -20 .. 20.
    EXPECT_NEAR(it.stack[0].t0, 0.3f, 1e-5f);
    EXPECT_NEAR(it.stack[0].t1, 0.7f, 1e-5f);
}

TEST_F(TreeIteratorTest, AFarClipDropsAndShortensPendingParts)
{
    GpCollSectorLineIt it;
    const GeLine across = {{-8, 0, 0.5f}, {8, 0, 0.5f}};
    GpCollSectorLineItInit(&it, tree, &across, nullptr);
    GeUInt16 start, count;
    GpCollSectorLineItFindNextEntries(&it, &start, &count);
    // curr - stack counts the parts still pending. After the first step, more than one must be
    // waiting.
    ASSERT_GT(it.curr - it.stack, 1);
    // A far clip of 0.25 drops the parts that start beyond it and cuts the rest down to end by
    // 0.25. At least one part stays pending.
    GpCollSectorLineItSetFarClip(&it, 0.25f);
    ASSERT_GT(it.curr - it.stack, 0);
    for (const GpCollSectorLineItEntry *slot = it.stack; slot < it.curr; slot++)
    {
        EXPECT_LE(slot->t0, 0.25f);
        EXPECT_LE(slot->t1, 0.25f);
    }
}

} // namespace

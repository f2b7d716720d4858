// Ties of atomics and lights to the sectors of a known tree: which sectors
// and in what order, strict comparisons at the overlap values, global
// lights, copies, and walks that survive the removal of their member.
#include <algorithm>
#include <vector>

#include "support/reportcapture.h"
#include "worldtest.h"
#include "worldtree.h"
#include "world/baworobj.h"

class WorldTieTest : public WorldTest
{
protected:
    // Each test gets a fresh known tree, built only after the base set-up has started the engine
    // and attached the world layer.
    void SetUp() override
    {
        WorldTest::SetUp();
        tree = MakeKnownTree();
    }

    void TearDown() override
    {
        // The tree's world is destroyed before the base teardown runs, while the engine that made
        // it is still up.
        GpWorldDestroy(tree.world);
        WorldTest::TearDown();
    }

    // An atomic whose sphere sits at centre with radius, on a frame of its own.
    GpAtomic *PlacedAtomic(GeV3d centre, GeReal radius)
    {
        GpAtomic *atomic = GpAtomicCreate();
        GeFrame *frame = GeFrameCreate();
        // The centre becomes the frame's whole translation, replacing any earlier one. The sphere
        // set below is centred at the origin in the frame's space, so once the frame syncs it lies
        // at centre in the world.
        GeFrameTranslate(frame, &centre, geCOMBINEREPLACE);
        GpAtomicSetFrame(atomic, frame);
        atomic->boundingSphere = {{0, 0, 0}, radius};
        return atomic;
    }

    static void DestroyAtomic(GpAtomic *atomic)
    {
        // The frame is fetched before the atomic is destroyed, because the atomic can no longer be
        // asked for it afterwards.
        GeFrame *frame = GpAtomicGetFrame(atomic);
        GpAtomicDestroy(atomic);
        GeFrameDestroy(frame);
    }

    static std::vector<GpWorldSector *> TiedSectors(GpAtomic *atomic)
    {
        std::vector<GpWorldSector *> sectors;
        GpAtomicForAllWorldSectors(atomic, CollectSector, &sectors);
        return sectors;
    }

    // Each walk callback in this file returns what it was given and records it, so a collected
    // vector keeps the walk's own order.
    static GpWorldSector *CollectSector(GpWorldSector *sector, void *data)
    {
        ((std::vector<GpWorldSector *> *)data)->push_back(sector);
        return sector;
    }

    KnownTree tree;
};

TEST_F(WorldTieTest, AnAtomicIsTiedToTheSectorsItsBoxReachesStrictly)
{
    struct Case
    {
        GeV3d centre;
        GeReal radius;
        // The sectors expected, in the walk's order; equality below checks order as well as
        // membership.
        std::vector<GpWorldSector *> tied;
    } cases[] = {
        // Straddles the x plane: the right side's sector comes first.
        {{0, 0, -50}, 5, {tree.c, tree.a}},
        {{-50, 0, 50}, 5, {tree.b}},
        // Wholly in the gap between the z plane's overlap values.
        {{-50, 0, 0}, 4, {}},
        // Touching both overlap values from the gap.
        {{-50, 0, 0}, 5, {}},
        {{-50, 0, 0}, 6, {tree.b, tree.a}},
        {{50, 0, 0}, 5, {tree.c}},
    };
    // Worked case: centre (-50,0,0) with radius 5 gives a box from z -5 to 5. It only touches the
    // overlap values, so strict comparisons tie it to nothing. Radius 6 spans -6 to 6, passes both
    // values and is tied to b and then a.
    for (const Case &c : cases)
    {
        GpAtomic *atomic = PlacedAtomic(c.centre, c.radius);
        GpWorldAddAtomic(tree.world, atomic);
        // Adding alone ties nothing; the tie is made when the dirty frame is synced.
        EXPECT_TRUE(TiedSectors(atomic).empty()) << "tied before its frame syncs";
        _geFrameSyncDirty();
        EXPECT_EQ(TiedSectors(atomic), c.tied) << c.centre.x << " " << c.centre.z << " r "
                                               << c.radius;
        GpWorldRemoveAtomic(tree.world, atomic);
        // Removal unties at once, with no sync needed.
        EXPECT_TRUE(TiedSectors(atomic).empty());
        DestroyAtomic(atomic);
    }
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(WorldTieTest, AnAtomicAddedAgainWaitsForItsFrameToSync)
{
    GpAtomic *atomic = PlacedAtomic({50, 0, 0}, 1);
    GpWorldAddAtomic(tree.world, atomic);
    _geFrameSyncDirty();
    GpWorldRemoveAtomic(tree.world, atomic);
    // The frame has not moved since the last sync, yet the re-added atomic stays untied until
    // another sync.
    GpWorldAddAtomic(tree.world, atomic);
    EXPECT_TRUE(TiedSectors(atomic).empty());
    _geFrameSyncDirty();
    EXPECT_EQ(TiedSectors(atomic), (std::vector<GpWorldSector *>{tree.c}));
    // Destroyed while in the world: it leaves after the message.
    DestroyAtomic(atomic);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEMESSAGE),
              (std::vector<std::string>{"Atomic destroyed whilst still in a world"}));
    // Destroying the atomic while it is still in the world also took it off c's list.
    EXPECT_TRUE(GeLinkListEmpty(&tree.c->collAtomicsInWorldSector));
}

TEST_F(WorldTieTest, AWalkOverASectorsAtomicsSurvivesRemovingTheCurrentOne)
{
    std::vector<GpAtomic *> atomics;
    for (int i = 0; i < 3; i++)
    {
        atomics.push_back(PlacedAtomic({50, 0, (GeReal)i}, 1));
        GpWorldAddAtomic(tree.world, atomics.back());
    }
    _geFrameSyncDirty();
    struct Walk
    {
        GpWorld *world;
        std::vector<GpAtomic *> seen;
    } walk = {tree.world, {}};
    // The callback removes the atomic the walk is standing on, so the walk must already hold its
    // way to the next one.
    GpWorldSectorForAllAtomics(
        tree.c,
        [](GpAtomic *atomic, void *data) {
            Walk *walk = (Walk *)data;
            walk->seen.push_back(atomic);
            GpWorldRemoveAtomic(walk->world, atomic);
            return atomic;
        },
        &walk);
    // The test does not fix the order of a sector's atomics, so both sides are sorted and compared
    // as sets.
    std::sort(walk.seen.begin(), walk.seen.end());
    std::sort(atomics.begin(), atomics.end());
    EXPECT_EQ(walk.seen, atomics);
    EXPECT_TRUE(GeLinkListEmpty(&tree.c->collAtomicsInWorldSector));
    for (GpAtomic *atomic : atomics)
        DestroyAtomic(atomic);
}

TEST_F(WorldTieTest, LocalLightsAreTiedAndGlobalLightsReachEverySector)
{
    GpLight *point = GpLightCreate(gpLIGHTPOINT);
    GeFrame *frame = GeFrameCreate();
    GeV3d position = {-50, 0, -50};
    GeFrameTranslate(frame, &position, geCOMBINEREPLACE);
    GpLightSetFrame(point, frame);
    GpLight *directional = GpLightCreate(gpLIGHTDIRECTIONAL);
    GpWorldAddLight(tree.world, point);
    GpWorldAddLight(tree.world, directional);
    _geFrameSyncDirty();

    std::vector<GpWorldSector *> sectors;
    GpLightForAllWorldSectors(point, CollectSector, &sectors);
    // The point light at (-50,0,-50) is tied only to a.
    EXPECT_EQ(sectors, (std::vector<GpWorldSector *>{tree.a}));
    sectors.clear();
    GpLightForAllWorldSectors(directional, CollectSector, &sectors);
    // The directional light is global: it reaches every sector, in a, b, c order.
    EXPECT_EQ(sectors, (std::vector<GpWorldSector *>{tree.a, tree.b, tree.c}));

    auto collect = [](GpLight *light, void *data) {
        ((std::vector<GpLight *> *)data)->push_back(light);
        return light;
    };
    std::vector<GpLight *> lights;
    GpWorldSectorForAllLights(tree.a, collect, &lights);
    // Sector a gives its tied point light first, then the global one.
    EXPECT_EQ(lights, (std::vector<GpLight *>{point, directional}));
    lights.clear();
    GpWorldSectorForAllLights(tree.b, collect, &lights);
    EXPECT_EQ(lights, (std::vector<GpLight *>{directional}));

    // A copy of a light in a world joins that world.
    GpLight *copy = GpLightCreate(gpLIGHTPOINT);
    // The plugin copy puts the copy into the point light's world, so it too must be removed before
    // it is destroyed below.
    _gePluginRegistryCopyObject(&lightTKList, copy, point);
    EXPECT_EQ(GpLightGetWorld(copy), tree.world);

    for (GpLight *light : {point, directional, copy})
    {
        GpWorldRemoveLight(tree.world, light);
        GpLightDestroy(light);
    }
    // The frame is destroyed only after the light that used it is gone.
    GeFrameDestroy(frame);
    EXPECT_TRUE(GeLinkListEmpty(&tree.a->lightsInWorldSector));
}

// Every object a heap block of its own, so that the sanitizers catch a read
// of one destroyed.
class WorldTieHeapTest : public WorldTieTest
{
protected:
    GeUInt32 InitFlags() const override { return geENGINEINITNOFREELISTS; }
};

// A walk over a sector's lights whose callback takes global lights out of
// the world (each destroyed at once) goes on over those left, each given
// once; the world's own walk, called back from it, gives the lights only.
TEST_F(WorldTieHeapTest, AWalkOverASectorsGlobalLightsGoesOnWhateverLightsItsCallbackRemoves)
{
    enum Removes
    {
        NEXT,
        ITSELF,
        ALL
    };
    struct Case
    {
        const char *name;
        std::vector<GeInt32> kinds; // in the walk's order
        Removes removes;
        size_t seen;
    };
    const GeInt32 D = gpLIGHTDIRECTIONAL, A = gpLIGHTAMBIENT;
    struct Walk
    {
        GpWorld *world;
        Removes removes;
        std::vector<GpLight *> living, seen;
    };
    // On each call, the callback first checks that the world's own light list equals the lights
    // still living. It then removes and destroys lights as the case asks, keeping walk->living in
    // step.
    auto callback = [](GpLight *light, void *data) {
        Walk *walk = (Walk *)data;
        walk->seen.push_back(light);
        std::vector<GpLight *> listed;
        GpWorldForAllLights(
            walk->world,
            [](GpLight *l, void *d) {
                ((std::vector<GpLight *> *)d)->push_back(l);
                return l;
            },
            &listed);
        EXPECT_EQ(listed, walk->living);
        // This is a copy, because the loop erases from walk->living while it indexes through the
        // list.
        const std::vector<GpLight *> living = walk->living;
        for (size_t i = 0; i < living.size(); i++)
        {
            const bool itself = living[i] == light;
            // A light counts as next when it directly follows the current one in the walk's order.
            const bool next = i > 0 && living[i - 1] == light;
            if (walk->removes == ALL || (walk->removes == ITSELF && itself) || (walk->removes == NEXT && next))
            {
                GpWorldRemoveLight(walk->world, living[i]);
                GpLightDestroy(living[i]);
                walk->living.erase(std::find(walk->living.begin(), walk->living.end(), living[i]));
            }
        }
        return light;
    };
    // Seen counts, worked: NEXT with two lights destroys the second during the first call, so one
    // is seen. ITSELF destroys each as it is visited and still sees all three. ALL empties the
    // world on the first call, so one is seen.
    for (const Case &c : {Case{"directional, then directional", {D, D}, NEXT, 1},
                          Case{"directional, then ambient", {D, A}, NEXT, 1},
                          Case{"ambient, then directional", {A, D}, NEXT, 1},
                          Case{"itself", {D, A, D}, ITSELF, 3}, Case{"all", {D, A, D}, ALL, 1}})
    {
        SCOPED_TRACE(c.name);
        Walk walk = {tree.world, c.removes, {}, {}};
        // Each light added goes to the front of the list.
        for (auto kind = c.kinds.rbegin(); kind != c.kinds.rend(); ++kind)
        {
            // Inserting at the front, in reverse order of kinds, mirrors the world's list, so
            // living matches the walk's order.
            walk.living.insert(walk.living.begin(), GpLightCreate(*kind));
            GpWorldAddLight(tree.world, walk.living.front());
        }
        const std::vector<GpLight *> lights = walk.living;
        GpWorldSectorForAllLights(tree.a, callback, &walk);
        // The lights seen must be a prefix of the original order, with no light given twice.
        EXPECT_EQ(walk.seen, std::vector<GpLight *>(lights.begin(), lights.begin() + (long)c.seen));
        for (GpLight *light : walk.living)
        {
            GpWorldRemoveLight(tree.world, light);
            GpLightDestroy(light);
        }
        // Every light left was removed, so the world's directional list must end empty.
        EXPECT_TRUE(GeLinkListEmpty(&tree.world->directionalLightList));
    }
}

TEST_F(WorldTieTest, LightsRefuseToJoinOrLeaveNoWorld)
{
    GpLight *light = GpLightCreate(gpLIGHTAMBIENT);
    {
        // The capture is scoped to this block, so only the two null-world calls are checked for
        // assertions.
        ReportCapture reports;
        EXPECT_EQ(GpWorldAddLight(nullptr, light), nullptr);
        EXPECT_EQ(GpWorldRemoveLight(nullptr, light), nullptr);
        EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT),
                  (std::vector<std::string>{"world", "world"}));
    }
    // The failed calls left the light in no world.
    EXPECT_EQ(GpLightGetWorld(light), nullptr);
    GpLightDestroy(light);
}

TEST_F(WorldTieTest, ACloneOfAnAtomicInAWorldStartsInNone)
{
    GpAtomic *atomic = PlacedAtomic({50, 0, 0}, 1);
    GpWorldAddAtomic(tree.world, atomic);
    // The clone is made while the original is in the world, yet it belongs to none. It is
    // destroyed before the original leaves.
    GpAtomic *clone = GpAtomicClone(atomic);
    EXPECT_EQ(GpAtomicGetWorld(clone), nullptr);
    GpAtomicDestroy(clone);
    GpWorldRemoveAtomic(tree.world, atomic);
    DestroyAtomic(atomic);
}

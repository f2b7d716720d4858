// widelights_test.cpp - wide lights (those whose box reaches more sectors
// than gpLIGHTMOSTTIES) in a level of many sectors: the lights a sector or an
// atomic's sphere gathers are exactly those that reach it, against a walk
// over every light, through moves and removals; a gather looks at the wide
// lights near it, however many lie far away; and a walk goes on whatever
// wide lights its callback removes.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "worldtest.h"
#include "levelbuilder/levelbuilder.h"
#include "support/streamtest.h"
#include "support/worldlights.h"
#include "support/worldsectors.h"
#include "world/babinwor.h"
#include "world/baworldplugin.h"
#include "world/baworobj.h"

namespace {

// 24 x 24 sectors of 100 units, x and z from -1200 to 1200 (y from -1 to 1),
// each side of a split reaching overlap units across it.
LevelLayout Grid(bool chain, float overlap = 5.0f)
{
    LevelLayout layout;
    layout.columns = layout.rows = 24;
    layout.quadsPerSector = 1;
    layout.chain = chain;
    layout.overlap = overlap;
    return layout;
}

class WideLightsTest : public WorldTest
{
public:
    // Out of the world, destroyed with its frame (walks' callbacks call it).
    void RemoveLight(GpLight *light)
    {
        DestroyLightAndFrame(light);
        lights.erase(std::find(lights.begin(), lights.end(), light));
    }

    GpWorld *world = nullptr;
    std::vector<GpWorldSector *> sectors;
    std::vector<GpLight *> lights;

protected:
    void ReadLevel(const LevelLayout &layout)
    {
        MemoryReader reader(BuildLevel(layout));
        ASSERT_TRUE(GeStreamFindChunk(reader.stream(), gpID_WORLD, nullptr, nullptr));
        world = GpWorldStreamRead(reader.stream());
        ASSERT_NE(world, nullptr);
        sectors = WorldSectors(world);
    }

    void TearDown() override
    {
        while (!lights.empty())
            RemoveLight(lights.back());
        if (world)
            GpWorldDestroy(world);
        WorldTest::TearDown();
    }

    // A point light on a frame of its own, added to the world; tied at the
    // next sync.
    GpLight *AddLight(GeV3d position, GeReal radius)
    {
        GpLight *light = GpLightCreate(gpLIGHTPOINT);
        GpLightSetFrame(light, GeFrameCreate());
        MoveLight(light, position, radius);
        GpWorldAddLight(world, light);
        lights.push_back(light);
        return light;
    }

    static void MoveLight(GpLight *light, GeV3d position, GeReal radius)
    {
        GeFrameTranslate(GpLightGetFrame(light), &position, geCOMBINEREPLACE);
        GpLightSetRadius(light, radius);
    }

    // A wide light's ties have no sector.
    static bool IsWide(GpLight *light)
    {
        GeLinkList *list = &light->WorldSectorsInLight;
        GeLink *first = GeLinkListGetFirstLLLink(list);
        return first != GeLinkListGetTerminator(list) && !GELLLINKGETDATA(first, GpLightTie, lightLink)->sector;
    }

    static GeBBox BoxOf(GpLight *light)
    {
        const GeV3d &at = GeFrameGetLTM(GpLightGetFrame(light))->pos;
        const GeReal r = GpLightGetRadius(light);
        return {{at.x + r, at.y + r, at.z + r}, {at.x - r, at.y - r, at.z - r}};
    }

    static bool Reaches(const GeBBox &box, const GeBBox &region)
    {
        return box.inf.x < region.sup.x && box.sup.x > region.inf.x && box.inf.y < region.sup.y &&
               box.sup.y > region.inf.y && box.inf.z < region.sup.z && box.sup.z > region.inf.z;
    }

    // The light's range reaches the sphere, as the atomics' gatherers test.
    static bool ReachesSphere(GpLight *light, const GeSphere &sphere)
    {
        const GeV3d &at = GeFrameGetLTM(GpLightGetFrame(light))->pos;
        const GeReal dx = at.x - sphere.center.x, dy = at.y - sphere.center.y, dz = at.z - sphere.center.z;
        const GeReal reach = GpLightGetRadius(light) + sphere.radius;
        return dx * dx + dy * dy + dz * dz < reach * reach;
    }

    static std::vector<GpLight *> Sorted(std::vector<GpLight *> found)
    {
        std::sort(found.begin(), found.end());
        return found;
    }

    // Every light the sector's walk gives, in the order given.
    static std::vector<GpLight *> LightsOf(GpWorldSector *sector)
    {
        std::vector<GpLight *> found;
        GpWorldSectorForAllLights(
            sector,
            [](GpLight *light, void *data) {
                ((std::vector<GpLight *> *)data)->push_back(light);
                return light;
            },
            &found);
        return found;
    }

    // The wide lights whose range reaches the sphere, each once, found as
    // an atomic's gatherers find them.
    std::vector<GpLight *> WideLightsReaching(const GeSphere &sphere)
    {
        struct Gathering
        {
            const GeSphere *sphere;
            std::vector<GpLight *> found;
        } gathering = {&sphere, {}};
        _gpWorldForAllWideLightsNear(
            world, &sphere,
            [](GpLight *light, void *data) {
                Gathering *g = (Gathering *)data;
                if (ReachesSphere(light, *g->sphere) &&
                    std::find(g->found.begin(), g->found.end(), light) == g->found.end())
                    g->found.push_back(light);
                return light;
            },
            &gathering);
        return Sorted(gathering.found);
    }

    // Each sector's lights and each sphere's wide lights against a walk
    // over every light: a wide light by its box (its range for a sphere),
    // another by the sectors it is tied to.
    void ExpectGatheredLightsReachTheirSectors(const std::vector<GeSphere> &spheres)
    {
        std::vector<std::vector<GpWorldSector *>> tiedTo(lights.size());
        for (size_t i = 0; i < lights.size(); i++)
        {
            GpLightForAllWorldSectors(
                lights[i],
                [](GpWorldSector *sector, void *data) {
                    ((std::vector<GpWorldSector *> *)data)->push_back(sector);
                    return sector;
                },
                &tiedTo[i]);
        }
        for (GpWorldSector *sector : sectors)
        {
            std::vector<GpLight *> expected;
            for (size_t i = 0; i < lights.size(); i++)
            {
                const bool tied = std::find(tiedTo[i].begin(), tiedTo[i].end(), sector) != tiedTo[i].end();
                if (IsWide(lights[i]) ? Reaches(BoxOf(lights[i]), sector->boundingBox) : tied)
                    expected.push_back(lights[i]);
            }
            const std::vector<GpLight *> found = LightsOf(sector);
            ASSERT_EQ(Sorted(found), Sorted(expected)) << "sector from " << sector->boundingBox.inf.x << ", "
                                                       << sector->boundingBox.inf.z;
        }
        for (const GeSphere &sphere : spheres)
        {
            std::vector<GpLight *> expected;
            for (GpLight *light : lights)
            {
                if (IsWide(light) && ReachesSphere(light, sphere))
                    expected.push_back(light);
            }
            ASSERT_EQ(WideLightsReaching(sphere), Sorted(expected))
                << "sphere at " << sphere.center.x << ", " << sphere.center.z << " of " << sphere.radius;
        }
    }

};

// Random lights, most of them wide, some reaching past the level, on three
// trees: one that halves the columns, then the rows; one that splits one
// column off at a time; and the halves again with sides reaching 60 units
// across each split, so that a sector's region reaches past the splits
// around it and its centre lies on both sides of the planes next to it.
// Checked when placed, after a third of them moved (and resized) and after
// a third removed.
TEST_F(WideLightsTest, SectorsAndAtomicsGatherExactlyTheLightsThatReachThem)
{
    struct Level
    {
        const char *name;
        LevelLayout layout;
    };
    for (const Level &level : {Level{"halves", Grid(false)}, Level{"a column at a time", Grid(true)},
                               Level{"halves overlapping by 60", Grid(false, 60.0f)}})
    {
        SCOPED_TRACE(level.name);
        ReadLevel(level.layout);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> across(-1500, 1500), height(-300, 300), radius(500, 2000),
            small(10, 300);
        auto somewhere = [&] { return GeV3d{across(random), height(random), across(random)}; };
        for (int i = 0; i < 60; i++)
            AddLight(somewhere(), radius(random));
        std::vector<GeSphere> spheres;
        for (int i = 0; i < 100; i++)
            spheres.push_back({somewhere(), small(random)});

        _geFrameSyncDirty();
        ASSERT_GT(std::count_if(lights.begin(), lights.end(), IsWide), 40);
        ExpectGatheredLightsReachTheirSectors(spheres);
        for (size_t i = 0; i < lights.size(); i += 3)
            MoveLight(lights[i], somewhere(), radius(random));
        _geFrameSyncDirty();
        ExpectGatheredLightsReachTheirSectors(spheres);
        for (size_t i = 0; i < 20; i++)
            RemoveLight(lights[i * 2]);
        ExpectGatheredLightsReachTheirSectors(spheres);

        while (!lights.empty())
            RemoveLight(lights.back());
        EXPECT_EQ(world->wideLights.numNodes, 0u);
        GpWorldDestroy(world);
        world = nullptr;
        sectors.clear();
    }
}

// Four wide lights around the sector at x and z from 1000 to 1100 reach it;
// 300 more lie in the far quarter of the level. The sector's gather and an
// atomic's in it look at the four only, as many as without the far lights.
TEST_F(WideLightsTest, AGatherLooksAtTheWideLightsNearItOnly)
{
    ReadLevel(Grid(false));
    GpWorldSector *target = nullptr;
    for (GpWorldSector *sector : sectors)
    {
        if (sector->boundingBox.inf.x < 1050 && sector->boundingBox.sup.x > 1050 &&
            sector->boundingBox.inf.z < 1050 && sector->boundingBox.sup.z > 1050)
            target = sector;
    }
    ASSERT_NE(target, nullptr);
    const GeSphere atomic = {{1050, 0, 1050}, 20};
    for (GeReal offset : {-100.0f, 0.0f, 50.0f, 100.0f})
        AddLight({1000 + offset, 0, 1000 - offset}, 800);

    struct Work
    {
        GeUInt64 sector, atomic;
        size_t found;
    };
    auto gather = [&] {
        _geFrameSyncDirty();
        Work work;
        GeUInt64 before = _gpWideLightTests;
        work.found = LightsOf(target).size();
        work.sector = _gpWideLightTests - before;
        before = _gpWideLightTests;
        WideLightsReaching(atomic);
        work.atomic = _gpWideLightTests - before;
        return work;
    };
    const Work near = gather();
    std::mt19937 random(3);
    std::uniform_real_distribution<float> farQuarter(-1200, -500);
    for (int i = 0; i < 300; i++)
        AddLight({farQuarter(random), 0, farQuarter(random)}, 1000);
    const Work all = gather();

    for (GpLight *light : lights)
        ASSERT_TRUE(IsWide(light));
    EXPECT_EQ(near.found, 4u);
    EXPECT_EQ(all.found, 4u);
    EXPECT_LE(near.sector, 4u);
    EXPECT_LE(near.atomic, 4u);
    EXPECT_EQ(all.sector, near.sector);
    EXPECT_EQ(all.atomic, near.atomic);
}

// Three wide lights on the same spot share their tree nodes. A walk whose
// callback removes another light (it and its frame destroyed), or its own,
// goes on over the lights left, each given once and none removed.
TEST_F(WideLightsTest, AWalkGoesOnWhateverWideLightsItsCallbackRemoves)
{
    ReadLevel(Grid(false));
    struct Walk
    {
        WideLightsTest *test;
        bool removeOthers;
        std::vector<GpLight *> seen, removed;
    };
    auto callback = [](GpLight *light, void *data) {
        Walk *walk = (Walk *)data;
        EXPECT_EQ(std::find(walk->removed.begin(), walk->removed.end(), light), walk->removed.end());
        walk->seen.push_back(light);
        const std::vector<GpLight *> others = walk->test->lights;
        for (GpLight *other : others)
        {
            if ((other != light) == walk->removeOthers)
            {
                walk->removed.push_back(other);
                walk->test->RemoveLight(other);
            }
        }
        return light;
    };
    for (bool sectorWalk : {true, false})
    {
        for (bool removeOthers : {true, false})
        {
            SCOPED_TRACE(std::string(sectorWalk ? "sector" : "atomic") + (removeOthers ? ", others" : ", itself"));
            for (int i = 0; i < 3; i++)
                AddLight({-400, 0, -400}, 900);
            _geFrameSyncDirty();
            Walk walk = {this, removeOthers, {}, {}};
            const GeSphere sphere = {{-350, 0, -350}, 10};
            if (sectorWalk)
            {
                GpWorldSector *sector = nullptr;
                for (GpWorldSector *s : sectors)
                {
                    if (Reaches({{-340, 0, -340}, {-360, 0, -360}}, s->boundingBox))
                        sector = s;
                }
                ASSERT_NE(sector, nullptr);
                GpWorldSectorForAllLights(sector, callback, &walk);
            }
            else
                _gpWorldForAllWideLightsNear(world, &sphere, callback, &walk);
            EXPECT_EQ(walk.seen.size(), removeOthers ? 1u : 3u);
            EXPECT_EQ(walk.removed.size(), removeOthers ? 2u : 3u);
            while (!lights.empty())
                RemoveLight(lights.back());
            EXPECT_EQ(world->wideLights.numNodes, 0u);
        }
    }
}

} // namespace

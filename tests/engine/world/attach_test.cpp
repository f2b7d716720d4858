// attach_test.cpp - attaching the world layer: its modules open after the
// core's in their order and close in reverse, a late attach fails, the
// material free-list parameters apply at the next start, and the world's
// error texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/failalloc.h"
#include "worldtest.h"
#include "world/baclump.h"
#include "world/bamodules.h"
#include "world/baworlderr.h"
#include "world/baworldplugin.h"

namespace {

// The world modules' IDs in their expected opening order. The records at the same index below must
// belong to them.
const GeUInt32 worldOrder[] = {gpID_MATERIALMODULE, gpID_MESHMODULE,   gpID_GEOMETRYMODULE,
                               gpID_CLUMPMODULE,    gpID_LIGHTMODULE,  gpID_SECTORMODULE,
                               gpID_WORLDMODULE,    gpID_BINWORLDMODULE, gpID_WORLDOBJMODULE,
                               gpID_D3D9USAGEFLAGMODULE};

GeModuleInfo *const worldRecords[] = {&materialModule, &meshModule,    &geometryModule,
                                      &clumpModule,    &lightModule,   &sectorModule,
                                      &worldModule,    &binWorldModule, &worldObjModule,
                                      &usageFlagModule};

// Which world modules were open when a module attached after the world
// opened, and when it closed.
std::vector<bool> openAtLaterOpen, openAtLaterClose;

// A module counts as open while its record has at least one instance.
std::vector<bool> WorldModulesOpen()
{
    std::vector<bool> open;
    for (GeModuleInfo *record : worldRecords)
        open.push_back(record->numInstances > 0);
    return open;
}

// This snapshot is taken when the plugin registered after the world opens; LaterClose takes one
// when it closes.
void *LaterOpen(void *instance, GeInt32, GeInt32)
{
    openAtLaterOpen = WorldModulesOpen();
    return instance;
}

void *LaterClose(void *instance, GeInt32, GeInt32)
{
    openAtLaterClose = WorldModulesOpen();
    return instance;
}

class WorldAttachTest : public WorldTest
{
protected:
    void RegisterWorldPlugins() override
    {
        // Registered once the world plugins are in, so this plugin opens after them and, as the
        // first test shows, closes before them.
        ASSERT_GE(GeEngineRegisterPlugin(0, 0xFFF1, LaterOpen, LaterClose), 0);
    }
};

TEST_F(WorldAttachTest, ModulesOpenInOrderAfterTheCoreAndCloseInReverse)
{
    EXPECT_GT(GeEngineGetPluginOffset(gpID_MATERIALMODULE),
              GeEngineGetPluginOffset(geID_RESOURCESMODULE))
        << "after the core's modules";
    // Each offset must be no smaller than the one before it, which shows the registration order.
    for (size_t i = 1; i < sizeof(worldOrder) / sizeof(worldOrder[0]); i++)
        EXPECT_GE(GeEngineGetPluginOffset(worldOrder[i]),
                  GeEngineGetPluginOffset(worldOrder[i - 1]))
            << std::hex << worldOrder[i];
    EXPECT_EQ(openAtLaterOpen, std::vector<bool>(10, true));
    for (size_t i = 0; i < 10; i++)
        EXPECT_EQ(worldRecords[i]->globalsOffset, GeEngineGetPluginOffset(worldOrder[i]));

    ASSERT_TRUE(GeEngineStop());
    // All ten world modules were still open when the later plugin closed, and all ten are closed
    // after stop.
    EXPECT_EQ(openAtLaterClose, std::vector<bool>(10, true)) << "closed before the world";
    EXPECT_EQ(WorldModulesOpen(), std::vector<bool>(10, false));
}

TEST_F(WorldAttachTest, AttachingOnceTheEngineIsOpenFails)
{
    // The fixture has already started the engine, so a further attach is refused.
    EXPECT_FALSE(GpWorldPluginAttach());
}

TEST_F(WorldAttachTest, FreeListParametersApplyAtTheNextStart)
{
    GeFreeList *freeList = GEMODULEGLOBALS(GpMaterialGlobals, materialModule)->materialFreeList;
    EXPECT_EQ(freeList->entriesPerBlock, 256u);
    // The setter returns the block size it was given. The live free list keeps its 256 entries
    // until the next stop and start.
    EXPECT_EQ(GpMaterialSetFreeListCreateParams(3, 2), 3);
    freeList = GEMODULEGLOBALS(GpMaterialGlobals, materialModule)->materialFreeList;
    EXPECT_EQ(freeList->entriesPerBlock, 256u) << "nothing changes while started";

    ASSERT_TRUE(GeEngineStop());
    ASSERT_TRUE(GeEngineStart());
    freeList = GEMODULEGLOBALS(GpMaterialGlobals, materialModule)->materialFreeList;
    EXPECT_EQ(freeList->entriesPerBlock, 3u);
    // The rebuilt free list's entry size is a multiple of the material alignment.
    EXPECT_EQ(freeList->entrySize % alignof(GpMaterial), 0u);
    // The default parameters are restored so the next start builds the list as before.
    GpMaterialSetFreeListCreateParams(256, 1);
}

TEST_F(WorldAttachTest, AtomicClumpAndLightFreeListsTakeTheirParametersAtStart)
{
    // Each row holds a setter, a getter for the live list and its default size. The getters are
    // captureless lambdas so they convert to plain function pointers.
    const struct
    {
        GeInt32 (*set)(GeInt32, GeInt32);
        GeFreeList *(*get)();
        GeUInt32 defaultEntries;
    } table[] = {
        {GpAtomicSetFreeListCreateParams,
         [] { return GEMODULEGLOBALS(GpClumpGlobals, clumpModule)->atomicFreeList; }, 128},
        {GpClumpSetFreeListCreateParams,
         [] { return GEMODULEGLOBALS(GpClumpGlobals, clumpModule)->clumpFreeList; }, 128},
        {GpLightSetFreeListCreateParams,
         [] { return GEMODULEGLOBALS(GpLightGlobals, lightModule)->lightFreeList; }, 32},
    };
    for (const auto &row : table)
    {
        EXPECT_EQ(row.get()->entriesPerBlock, row.defaultEntries);
        EXPECT_EQ(row.set(5, 1), 5);
    }
    ASSERT_TRUE(GeEngineStop());
    ASSERT_TRUE(GeEngineStart());
    for (const auto &row : table)
    {
        EXPECT_EQ(row.get()->entriesPerBlock, 5u);
        // The defaults are restored so the next engine start uses them again.
        row.set((GeInt32)row.defaultEntries, 1);
    }
}

TEST_F(WorldAttachTest, ExtensionsRideOnCamerasLightsGeometriesAndAtomics)
{
    // A non-negative offset means an extension with that ID is registered on that object type.
    EXPECT_GE(GeCameraGetPluginOffset(0x10), 0);
    EXPECT_GE(GpLightGetPluginOffset(0x10), 0);
    EXPECT_GE(GpGeometryGetPluginOffset(gpID_MESHPLUGIN), 0);
    EXPECT_GE(GpAtomicGetPluginOffset(gpID_RIGHTSPLUGIN), 0);
    EXPECT_EQ(_gpGeometryGetTKListFirstRegEntry()->pluginID, (GeUInt32)gpID_MESHPLUGIN);
}

int materialDestructions = 0;
void *CountDestruction(void *object, GeInt32, GeInt32)
{
    materialDestructions++;
    return object;
}

class WorldStopTest : public WorldTest
{
protected:
    void RegisterWorldPlugins() override
    {
        // Counts material destructions through the plugin's destructor.
        ASSERT_GE(GpMaterialRegisterPlugin(4, 0xF0F4, nullptr, CountDestruction, nullptr), 0);
    }
};

TEST_F(WorldStopTest, MaterialsLeftAtStopReleaseTheirPluginsAndTextures)
{
    // The material ends up holding the only texture reference and has two references itself, yet
    // stop destroys it exactly once without reports.
    GeTexture *texture = GeTextureCreate(nullptr);
    GpMaterial *material = GpMaterialCreate();
    GpMaterialSetTexture(material, texture);
    GeTextureDestroy(texture);
    GpMaterialAddRef(material);
    materialDestructions = 0;
    ASSERT_TRUE(GeEngineStop()); // the sanitizers see a texture not released
    EXPECT_EQ(materialDestructions, 1);
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(WorldStopTest, AStartThatRunsOutOfMemoryLeavesEveryWorldModuleClosed)
{
    ASSERT_TRUE(GeEngineStop());
    // Start is retried with one more allocation allowed each time until it succeeds. Every failed
    // start must leave all ten world modules closed; the bound of 500 ends a runaway loop.
    for (int allowed = 0;; allowed++)
    {
        SCOPED_TRACE(allowed);
        BOOL started;
        {
            // The failing allocator lives only inside this block, so the checks that follow
            // allocate normally.
            FailingAllocations failing(allowed);
            started = GeEngineStart();
        }
        if (started)
            break;
        EXPECT_EQ(WorldModulesOpen(), std::vector<bool>(10, false));
        ASSERT_LT(allowed, 500);
    }
    EXPECT_EQ(WorldModulesOpen(), std::vector<bool>(10, true));
    // Clears the error left by the failed starts.
    TakeError();
}

TEST(WorldErrorTest, TextsAreTheNameAndTheMessage)
{
    // Each text is the code's name, " : ", and its message, and this includes E_GE_LAST.
    EXPECT_STREQ(_gpWorldErrorFormatMessage(E_GP_WORLD_CLUMPNOTINWORLD),
                 "E_GP_WORLD_CLUMPNOTINWORLD : Clump is not currently in a World");
    EXPECT_STREQ(_gpWorldErrorFormatMessage(E_GP_WORLD_TOOMANYVERTICES),
                 "E_GP_WORLD_TOOMANYVERTICES : There are too many vertices for this operation");
    EXPECT_STREQ(_gpWorldErrorFormatMessage(E_GE_LAST), "E_GE_LAST : Last Error");
}

class WorldErrorRecordTest : public WorldTest
{
};

TEST_F(WorldErrorRecordTest, WorldCodesAreRecordedUnderTwoAndCommonCodesUnderZero)
{
    // A world code is recorded under plugin ID 2 with its own number 6. A common code passed
    // through the same macro is recorded under 0 with its full value.
    GPWORLDERROR(E_GP_WORLD_TOOMANYVERTICES);
    GeError error = TakeError();
    EXPECT_EQ(error.pluginID, 2);
    EXPECT_EQ(error.errorCode, 6);
    GPWORLDERROR(E_GE_BADVERSION);
    error = TakeError();
    EXPECT_EQ(error.pluginID, 0);
    EXPECT_EQ(error.errorCode, (GeInt32)0x80000004);
    ASSERT_EQ(reports.Messages(geDEBUGMESSAGETYPEERROR).size(), 2u);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEERROR)[1],
              "E_GE_BADVERSION : The binary file format version is incompatible with this "
              "library");
}

} // namespace

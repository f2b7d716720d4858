// material_test.cpp - materials: defaults, reference counts, textures,
// clones and the plugins that extend them.
#include <gtest/gtest.h>

#include "support/streamtest.h"
#include "worldtest.h"

namespace {

// A test plugin on materials: a word set by its constructor, copied by its
// copy callback, and counted destructions.
const GeUInt32 testPluginID = 0xF0F1;
// Offset of the plugin's 4-byte word inside each material. It stays -1 until the fixture registers
// the plugin, and PluginWord reads at it.
GeInt32 testPluginOffset = -1;
// Counts Destruct calls. A test resets it to zero just before the steps whose destructions it
// checks.
int destructions = 0;

// Writes the marker word at the plugin's offset in each new material, so a fresh material's
// PluginWord equals it.
void *Construct(void *object, GeInt32 offset, GeInt32)
{
    *(GeUInt32 *)((GeUInt8 *)object + offset) = 0xC0FFEE;
    return object;
}

// Only counts, so a test can tell whether a release really destroyed the material or just lowered
// its count.
void *Destruct(void *object, GeInt32, GeInt32)
{
    destructions++;
    return object;
}

// The clone's word is the source's plus one. A clone of a fresh material therefore reads 0xC0FFEF,
// which proves this callback ran and not just the constructor.
void *Copy(void *dst, const void *src, GeInt32 offset, GeInt32)
{
    *(GeUInt32 *)((GeUInt8 *)dst + offset) = *(const GeUInt32 *)((const GeUInt8 *)src + offset) + 1;
    return dst;
}

// Reads the word straight from the material's bytes at testPluginOffset. It is meaningful only
// after RegisterWorldPlugins has set that offset.
GeUInt32 PluginWord(const GpMaterial *material)
{
    return *(const GeUInt32 *)((const GeUInt8 *)material + testPluginOffset);
}

class MaterialTest : public WorldTest
{
protected:
    void RegisterWorldPlugins() override
    {
        testPluginOffset = GpMaterialRegisterPlugin(4, testPluginID, Construct, Destruct, Copy);
        // GpMaterialRegisterPlugin returns -1 when it refuses a registration, so a positive offset
        // shows that registering from this hook was accepted.
        ASSERT_GT(testPluginOffset, 0);
    }
    void TearDown() override
    {
        // Clears any defaults a test installed, so the next test's materials get unit surface
        // properties again.
        _gpMaterialSetDefaultSurfaceProperties(nullptr);
        WorldTest::TearDown();
    }
};

TEST_F(MaterialTest, ANewMaterialIsOpaqueWhiteUntexturedWithTheDefaults)
{
    GpMaterial *material = GpMaterialCreate();
    ASSERT_NE(material, nullptr);
    const GeRGBA *color = GpMaterialGetColor(material);
    EXPECT_EQ(color->red + color->green + color->blue + color->alpha, 4 * 255);
    EXPECT_EQ(GpMaterialGetTexture(material), nullptr);
    // Starts non-null so the check below proves GetPipeline wrote nullptr rather than leaving the
    // variable untouched.
    GxPipeline *pipeline = (GxPipeline *)1;
    EXPECT_EQ(GpMaterialGetPipeline(material, &pipeline), material);
    EXPECT_EQ(pipeline, nullptr);
    const GpSurfaceProperties *props = GpMaterialGetSurfaceProperties(material);
    EXPECT_EQ(props->ambient, 1.0f);
    EXPECT_EQ(props->specular, 1.0f);
    EXPECT_EQ(props->diffuse, 1.0f);
    EXPECT_EQ(RefCount(material), 1);
    EXPECT_EQ(PluginWord(material), 0xC0FFEEu);
    EXPECT_TRUE(GpMaterialValidatePlugins(material));
    GpMaterialDestroy(material);
}

TEST_F(MaterialTest, DefaultSurfacePropertiesApplyToLaterMaterialsOnly)
{
    GpMaterial *before = GpMaterialCreate();
    GpSurfaceProperties defaults = {0.25f, 0.5f, 0.75f};
    // Defaults are taken at creation. `before` keeps its 1.0 ambient, while `after` gets 0.25
    // ambient and 0.75 diffuse.
    _gpMaterialSetDefaultSurfaceProperties(&defaults);
    GpMaterial *after = GpMaterialCreate();
    EXPECT_EQ(GpMaterialGetSurfaceProperties(before)->ambient, 1.0f);
    EXPECT_EQ(GpMaterialGetSurfaceProperties(after)->ambient, 0.25f);
    EXPECT_EQ(GpMaterialGetSurfaceProperties(after)->diffuse, 0.75f);
    // Passing nullptr restores the unit properties, as `reset` shows.
    _gpMaterialSetDefaultSurfaceProperties(nullptr);
    GpMaterial *reset = GpMaterialCreate();
    EXPECT_EQ(GpMaterialGetSurfaceProperties(reset)->specular, 1.0f);
    GpMaterialDestroy(before);
    GpMaterialDestroy(after);
    GpMaterialDestroy(reset);
}

TEST_F(MaterialTest, TheLastReleaseDestroysTheMaterialAndReleasesItsTextureOnce)
{
    GeTexture *texture = GeTextureCreate(nullptr);
    GpMaterial *material = GpMaterialCreate();
    EXPECT_EQ(GpMaterialSetTexture(material, texture), material);
    // The material takes its own reference, so the creator's one plus the material's one gives 2.
    EXPECT_EQ(texture->refCount, 2);
    GpMaterialSetTexture(material, texture);
    EXPECT_EQ(texture->refCount, 2) << "setting the same texture keeps its count";
    // With two more references the count is 3. The first two destroys only decrement it, so
    // Destruct doesn't run and the texture keeps 2.
    GpMaterialAddRef(material);
    GpMaterialAddRef(material);
    destructions = 0;
    EXPECT_TRUE(GpMaterialDestroy(material));
    EXPECT_TRUE(GpMaterialDestroy(material));
    EXPECT_EQ(destructions, 0);
    EXPECT_EQ(texture->refCount, 2);
    // The third destroy reaches zero. Destruct runs once and the texture drops back to the
    // creator's single reference.
    EXPECT_TRUE(GpMaterialDestroy(material));
    EXPECT_EQ(destructions, 1);
    EXPECT_EQ(texture->refCount, 1);
    GeTextureDestroy(texture);
}

TEST_F(MaterialTest, SettingNoTextureReleasesTheOldOne)
{
    GeTexture *texture = GeTextureCreate(nullptr);
    GpMaterial *material = GpMaterialCreate();
    GpMaterialSetTexture(material, texture);
    GpMaterialSetTexture(material, nullptr);
    EXPECT_EQ(GpMaterialGetTexture(material), nullptr);
    EXPECT_EQ(texture->refCount, 1);
    GpMaterialDestroy(material);
    GeTextureDestroy(texture);
}

TEST_F(MaterialTest, ACloneHoldsItsOwnTextureReferenceAndCopiesEverything)
{
    GeTexture *texture = GeTextureCreate(nullptr);
    GpMaterial *material = MakeMaterial(10, 20, 30, 40);
    GpMaterialSetTexture(material, texture);
    GpSurfaceProperties props = {0.1f, 0.2f, 0.3f};
    GpMaterialSetSurfaceProperties(material, &props);
    GpMaterialSetPipeline(material, (GxPipeline *)&props);
    // The extra reference on the source shows that the clone's count starts at 1 rather than
    // copying the source's 2.
    GpMaterialAddRef(material);

    GpMaterial *clone = GpMaterialClone(material);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(RefCount(clone), 1);
    EXPECT_EQ(GpMaterialGetColor(clone)->alpha, 40);
    EXPECT_EQ(GpMaterialGetSurfaceProperties(clone)->specular, 0.2f);
    GxPipeline *pipeline = nullptr;
    GpMaterialGetPipeline(clone, &pipeline);
    EXPECT_EQ(pipeline, (GxPipeline *)&props);
    EXPECT_EQ(PluginWord(clone), 0xC0FFEFu) << "the copy callback ran";
    // The creator, the source material and the clone each hold one reference, giving 3.
    EXPECT_EQ(texture->refCount, 3);

    GpMaterialDestroy(material);
    GpMaterialDestroy(material);
    EXPECT_EQ(texture->refCount, 2) << "the clone keeps the texture alive";
    GpMaterialDestroy(clone);
    EXPECT_EQ(texture->refCount, 1);
    GeTextureDestroy(texture);
}

// A material counts its references in 16 bits, a texture in 32: the one
// that would pass the range is refused (E_GE_RANGE), and whatever was to hold
// it keeps what it had.
TEST_F(MaterialTest, AReferencePastTheCountsRangeIsRefused)
{
    GpMaterial *material = GpMaterialCreate();
    // Sets the count to its limit directly. The refused AddRef returns nullptr, leaves the count
    // there and records E_GE_RANGE.
    material->refCount = gpMATERIALMAXREFCOUNT;
    EXPECT_EQ(GpMaterialAddRef(material), nullptr);
    EXPECT_EQ(RefCount(material), gpMATERIALMAXREFCOUNT);
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_RANGE));
    material->refCount = 1;

    GeTexture *kept = GeTextureCreate(nullptr);
    GeTexture *full = GeTextureCreate(nullptr);
    GpMaterialSetTexture(material, kept);
    full->refCount = geTEXTUREMAXREFCOUNT;
    EXPECT_EQ(GeTextureAddRef(full), nullptr);
    // SetTexture fails just as the texture's AddRef would. The material keeps `kept`, whose count
    // stays at 2.
    EXPECT_EQ(GpMaterialSetTexture(material, full), nullptr);
    EXPECT_EQ(GpMaterialGetTexture(material), kept);
    EXPECT_EQ(kept->refCount, 2);
    EXPECT_EQ(full->refCount, geTEXTUREMAXREFCOUNT);

    // A clone cannot take its texture: it is not made.
    full->refCount = 1;
    GpMaterialSetTexture(material, full);
    // `full` is set with its count at 1 and then pushed to the limit, so the clone's AddRef on it
    // is refused.
    full->refCount = geTEXTUREMAXREFCOUNT;
    destructions = 0;
    EXPECT_EQ(GpMaterialClone(material), nullptr);
    EXPECT_EQ(destructions, 1) << "the half-made clone is destroyed";
    EXPECT_EQ(full->refCount, geTEXTUREMAXREFCOUNT);
    // Restores the two references held by the creator and the material, so the destroys below free
    // everything.
    full->refCount = 2;
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_RANGE));
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());

    GpMaterialDestroy(material);
    GeTextureDestroy(full);
    GeTextureDestroy(kept);
}

TEST_F(MaterialTest, PluginsRegisterOnlyWhileTheModuleIsClosed)
{
    EXPECT_EQ(GpMaterialGetPluginOffset(testPluginID), testPluginOffset);
    EXPECT_EQ(GpMaterialGetPluginOffset(0xF0F2), -1);
    EXPECT_EQ(GpMaterialGetRegistry(), &materialTKList);
    // At this point the module already has instances, so the call returns -1 and reports the
    // assertion checked below.
    EXPECT_EQ(GpMaterialRegisterPlugin(4, 0xF0F2, nullptr, nullptr, nullptr), -1);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GpMaterialRegisterPlugin",
                            "!materialModule.numInstances"));
}

TEST_F(MaterialTest, NullArgumentsAreReportedAndChangeNothing)
{
    GpMaterial *material = GpMaterialCreate();
    EXPECT_EQ(GpMaterialSetColor(material, nullptr), material);
    EXPECT_EQ(GpMaterialSetSurfaceProperties(material, nullptr), material);
    EXPECT_EQ(GpMaterialGetColor(material)->red, 255);
    // The two null arguments on a live material and this null material each produce one assertion
    // report, three in all.
    EXPECT_EQ(GpMaterialSetPipeline(nullptr, nullptr), nullptr);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT).size(), 3u);
    GpMaterialDestroy(material);
}

} // namespace

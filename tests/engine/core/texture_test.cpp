// Textures and dictionaries: filtering and addressing words, names and
// their truncation, reference counts, lookup by case-folded name, moving
// between dictionaries, destroying dictionaries (survivors included), the
// default dictionary and the module's callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "getexture.h"
#include "support/enginefixture.h"
#include "support/null_driver_raster.h"

namespace {

class TextureTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        NullDriverInstallRasterFunctions();
    }

    // Creates a texture on an optional raster and names it; a name that is too long is cut and
    // leaves an error to take.
    GeTexture *Named(const char *name, GeRaster *raster = nullptr)
    {
        GeTexture *texture = GeTextureCreate(raster);
        GeTextureSetName(texture, name);
        return texture;
    }

    // Collects textures in walk order; returning the given texture keeps the walk going.
    std::vector<GeTexture *> Contents(GeTexDictionary *dict)
    {
        std::vector<GeTexture *> textures;
        GeTexDictionaryForAllTextures(
            dict,
            [](GeTexture *t, void *data) {
                ((std::vector<GeTexture *> *)data)->push_back(t);
                return t;
            },
            &textures);
        return textures;
    }
};

TEST_F(TextureTest, FilterAndAddressingShareOneWord)
{
    GeTexture *texture = GeTextureCreate(nullptr);
    ASSERT_NE(texture, nullptr);
    // A new texture starts with one reference, point filtering and wrap in both directions, all
    // held in one word.
    EXPECT_EQ(texture->filterAddressing, 0x1101u);
    EXPECT_EQ(texture->refCount, 1);
    EXPECT_EQ(GeTextureGetFilterMode(texture), (GeUInt32)geFILTERPOINT);
    EXPECT_EQ(GeTextureGetAddressing(texture), (GeUInt32)geTEXTUREADDRESSWRAP);

    texture->filterAddressing |= 0x10000; // kept by every setter
    GeTextureSetAddressingU(texture, geTEXTUREADDRESSCLAMP);
    EXPECT_EQ(GeTextureGetAddressingU(texture), (GeUInt32)geTEXTUREADDRESSCLAMP);
    EXPECT_EQ(GeTextureGetAddressingV(texture), (GeUInt32)geTEXTUREADDRESSWRAP);
    // With U clamped and V wrapping, the combined getter answers NONE because the two directions
    // differ.
    EXPECT_EQ(GeTextureGetAddressing(texture), (GeUInt32)geTEXTUREADDRESSNONE);
    // Only 3 of 0x13 is kept for each direction, and SetFilterMode(0x106) keeps only 0x06.
    GeTextureSetAddressing(texture, 0x13);
    EXPECT_EQ(GeTextureGetAddressingU(texture), 3u);
    EXPECT_EQ(GeTextureGetAddressingV(texture), 3u);
    GeTextureSetFilterMode(texture, 0x106);
    EXPECT_EQ(GeTextureGetFilterMode(texture), (GeUInt32)geFILTERLINEARMIPLINEAR);
    GeTextureSetAddressingV(texture, geTEXTUREADDRESSMIRROR);
    // The word shows the layout: 0x10000 kept, V in bits 12 to 15, U (3) in bits 8 to 11 and the
    // filter (0x06) in the low byte.
    EXPECT_EQ(texture->filterAddressing, 0x12306u);
    GeTextureDestroy(texture);
}

TEST_F(TextureTest, LongNamesAreTruncatedAndNeverFoundInFull)
{
    const std::string longName = "abcdefghijklmnopqrstuvwxyz0123456789ABCD"; // 40 characters
    GeTexture *texture = Named(longName.c_str());
    // The 32-byte name buffer keeps 31 characters plus the terminator.
    EXPECT_EQ(std::string(GeTextureGetName(texture)), longName.substr(0, 31));
    GeError error = TakeError();
    EXPECT_EQ(error.errorCode, E_GE_STRING_TRUNCATION);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "GeTextureSetName",
                            "E_GE_STRING_TRUNCATION : strlen(" + longName +
                                ") >= 32; truncating at character #31  == 5"));
    GeTextureSetMaskName(texture, "mask");
    EXPECT_STREQ(GeTextureGetMaskName(texture), "mask");

    GeTexDictionary *dict = GeTexDictionaryCreate();
    GeTexDictionaryAddTexture(dict, texture);
    // Lookup compares against the stored 31 characters, so the full 40-character name never
    // matches.
    EXPECT_EQ(GeTexDictionaryFindNamedTexture(dict, longName.c_str()), nullptr);
    EXPECT_EQ(GeTexDictionaryFindNamedTexture(dict, longName.substr(0, 31).c_str()), texture);
    GeTexDictionaryDestroy(dict);
}

TEST_F(TextureTest, LookupFoldsLowerCaseLettersOnly)
{
    GeTexDictionary *dict = GeTexDictionaryCreate();
    GeTexture *texture = Named("Tree_01.png");
    GeTexDictionaryAddTexture(dict, texture);
    struct Case
    {
        // Only letter case is folded: '-' does not match '_', and prefixes, longer names and the
        // empty name find nothing.
        const char *name;
        bool found;
    } cases[] = {{"tree_01.png", true}, {"TREE_01.PNG", true},  {"Tree_01.pn", false},
                 {"Tree_01.png2", false}, {"Tree-01.png", false}, {"", false}};
    for (const Case &c : cases)
        EXPECT_EQ(GeTexDictionaryFindNamedTexture(dict, c.name) != nullptr, c.found) << c.name;
    GeTexDictionaryDestroy(dict);
}

TEST_F(TextureTest, DuplicateNamesAreReportedAndTheNewestIsFound)
{
    GeTexDictionary *dict = GeTexDictionaryCreate();
    GeTexture *first = Named("grass");
    GeTexture *second = Named("GRASS");
    GeTexDictionaryAddTexture(dict, first);
    GeTexDictionaryAddTexture(dict, second);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GeTexDictionaryAddTexture",
                            "Texture name \"GRASS\" already exist in the dictionary."));
    // A new texture goes in front, so lookup meets "GRASS" before "grass" and the walk visits
    // second, then first.
    EXPECT_EQ(GeTexDictionaryFindNamedTexture(dict, "grass"), second);
    EXPECT_EQ(Contents(dict), (std::vector<GeTexture *>{second, first}));
    EXPECT_EQ(first->refCount, 1); // adding takes no reference
    GeTexDictionaryDestroy(dict);
}

TEST_F(TextureTest, MovingATextureLeavesItInTheSecondDictionaryOnly)
{
    GeTexDictionary *one = GeTexDictionaryCreate(), *two = GeTexDictionaryCreate();
    GeTexture *texture = Named("stone");
    GeTexDictionaryAddTexture(one, texture);
    // Adding to a second dictionary takes the texture out of the first, which ends empty.
    GeTexDictionaryAddTexture(two, texture);
    EXPECT_EQ(GeTextureGetDictionary(texture), two);
    EXPECT_TRUE(Contents(one).empty());
    EXPECT_EQ(Contents(two), std::vector<GeTexture *>{texture});
    // Removal takes only the texture, which records its dictionary.
    GeTexDictionaryRemoveTexture(texture);
    EXPECT_EQ(GeTextureGetDictionary(texture), nullptr);
    EXPECT_TRUE(Contents(two).empty());
    GeTextureDestroy(texture);
    GeTexDictionaryDestroy(one);
    GeTexDictionaryDestroy(two);
}

TEST_F(TextureTest, DestroyingADictionaryReleasesOneReferenceOfEachTexture)
{
    GeTexDictionary *dict = GeTexDictionaryCreate();
    GeRaster *raster = GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE);
    GeTexture *owned = Named("owned", raster);
    GeTexture *shared = Named("shared");
    // shared now holds two references, owned one.
    GeTextureAddRef(shared);
    GeTexDictionaryAddTexture(dict, owned);
    GeTexDictionaryAddTexture(dict, shared);
    // Making dict current checks that destroying it also clears the current dictionary.
    GeTexDictionarySetCurrent(dict);
    ASSERT_EQ(NullRasterLiveCount(), 1u);

    // owned falls from 1 to 0 and is destroyed with its raster; shared falls from 2 to 1 and is
    // detached.
    EXPECT_TRUE(GeTexDictionaryDestroy(dict));
    EXPECT_EQ(GeTexDictionaryGetCurrent(), nullptr);
    EXPECT_EQ(NullRasterLiveCount(), 0u); // the texture's raster went with it
    EXPECT_EQ(shared->refCount, 1);
    EXPECT_EQ(GeTextureGetDictionary(shared), nullptr);

    // The survivor can be moved and destroyed without touching freed memory.
    GeTexDictionary *other = GeTexDictionaryCreate();
    GeTexDictionaryAddTexture(other, shared);
    // Destroying the survivor also takes it out of other, which then walks as empty.
    GeTextureDestroy(shared);
    EXPECT_TRUE(Contents(other).empty());
    GeTexDictionaryDestroy(other);
}

// A texture counts its references in 32 bits: the one that would pass the
// range is refused (E_GE_RANGE), also when a read finds the texture by name.
TEST_F(TextureTest, AReferencePastTheCountsRangeIsRefused)
{
    GeTexture *texture = Named("full");
    GeTexDictionaryAddTexture(GeTexDictionaryGetCurrent(), texture);
    // Sets the count straight to its maximum instead of adding references one by one.
    texture->refCount = geTEXTUREMAXREFCOUNT;
    EXPECT_EQ(GeTextureAddRef(texture), nullptr);
    // A read by name would add a reference, so it is refused the same way.
    EXPECT_EQ(GeTextureRead("full", nullptr), nullptr);
    EXPECT_EQ(texture->refCount, geTEXTUREMAXREFCOUNT);
    EXPECT_EQ(TakeError().errorCode, E_GE_RANGE);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
    // Back to one reference so the destroy below frees the texture.
    texture->refCount = 1;
    GeTextureDestroy(texture);
}

TEST_F(TextureTest, CallbacksMayDestroyTheTextureTheyAreGiven)
{
    GeTexDictionary *dict = GeTexDictionaryCreate();
    for (const char *name : {"a", "b", "c"})
        GeTexDictionaryAddTexture(dict, Named(name));
    int visited = 0;
    GeTexDictionaryForAllTextures(
        dict,
        [](GeTexture *t, void *data) {
            ++*(int *)data;
            // Each texture is freed inside the walk; all three must still be visited and the
            // dictionary left empty.
            GeTextureDestroy(t);
            return t;
        },
        &visited);
    EXPECT_EQ(visited, 3);
    EXPECT_TRUE(Contents(dict).empty());

    // NULL stops the walk.
    GeTexDictionaryAddTexture(dict, Named("x"));
    GeTexDictionaryAddTexture(dict, Named("y"));
    visited = 0;
    GeTexDictionaryForAllTextures(
        dict,
        [](GeTexture *, void *data) -> GeTexture * {
            ++*(int *)data;
            return nullptr;
        },
        &visited);
    // Returning null after the first texture ends the walk.
    EXPECT_EQ(visited, 1);
    GeTexDictionaryDestroy(dict);
}

TEST_F(TextureTest, DefaultDictionaryIsCurrentAndGoesAtClose)
{
    GeTexDictionary *current = GeTexDictionaryGetCurrent();
    ASSERT_NE(current, nullptr);
    // At the start only the default dictionary exists, and it is current.
    int dictionaries = 0;
    GeTexDictionaryForAllTexDictionaries(
        [](GeTexDictionary *d, void *data) {
            ++*(int *)data;
            return d;
        },
        &dictionaries);
    EXPECT_EQ(dictionaries, 1);

    // The texture and its raster are left in the default dictionary on purpose; stopping the
    // engine must free both without an assert.
    GeTexDictionaryAddTexture(current, Named("kept", GeRasterCreate(4, 4, 0, geRASTERTYPETEXTURE)));
    EXPECT_FALSE(GeTextureGetMipmapping());
    EXPECT_FALSE(GeTextureGetAutoMipmapping());
    EXPECT_TRUE(GeEngineStop());
    EXPECT_EQ(NullRasterLiveCount(), 0u);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

TEST_F(TextureTest, SetRasterGoesThroughTheDriver)
{
    GeTexture *texture = GeTextureCreate(nullptr);
    GeRaster *raster = GeRasterCreate(4, 4, 0, geRASTERTYPETEXTURE);
    // Attaching a raster goes through the driver's texture slot; null detaches it again.
    EXPECT_EQ(GeTextureSetRaster(texture, raster), texture);
    EXPECT_EQ(NullRasterSlots().back(), geSTANDARDTEXTURESETRASTER);
    EXPECT_EQ(GeTextureGetRaster(texture), raster);
    EXPECT_EQ(GeTextureSetRaster(texture, nullptr), texture);
    EXPECT_EQ(GeTextureGetRaster(texture), nullptr);
    NullRasterConfig().failTextureSetRaster = true;
    // A driver refusal gives nothing back.
    EXPECT_EQ(GeTextureSetRaster(texture, raster), nullptr);
    GeTextureDestroy(texture);
    GeRasterDestroy(raster);
}

GeRaster *BuildMipmaps(GeRaster *raster, GeImage *)
{
    // Builds levels only while the raster is wider than one pixel, returning it on success.
    return raster->width > 1 ? raster : nullptr;
}

BOOL NameLevel(GeChar *name, GeChar *, GeUInt8 level, GeInt32)
{
    // Writes the level digit over the name's first character and leaves the rest.
    name[0] = (GeChar)('0' + level);
    return TRUE;
}

TEST_F(TextureTest, MipmapCallbacksCanBeReplaced)
{
    GeRaster *raster = GeRasterCreate(4, 4, 0, geRASTERTYPETEXTURE);
    GeChar name[geTEXTURENAMEBUFFERSIZE] = "tex", mask[geTEXTURENAMEBUFFERSIZE] = "";
    // The defaults: no levels to build without mip levels, a suffix per level.
    EXPECT_FALSE(GeTextureRasterGenerateMipmaps(raster, nullptr));
    EXPECT_TRUE(GeTextureGenerateMipmapName(name, mask, 2, 0));
    EXPECT_STREQ(name, "texm2");
    EXPECT_STREQ(mask, "");

    GeTextureSetMipmapGenerationCallBack(BuildMipmaps);
    GeTextureSetMipmapNameCallBack(NameLevel);
    // The 4-pixel width is above 1, so the replaced callback succeeds.
    EXPECT_TRUE(GeTextureRasterGenerateMipmaps(raster, nullptr));
    EXPECT_TRUE(GeTextureGenerateMipmapName(name, mask, 2, 0));
    // NameLevel rewrites only the first character of "texm2", giving "2exm2".
    EXPECT_STREQ(name, "2exm2");

    // Turning automatic mipmaps on also makes GeTextureGetMipmapping answer TRUE.
    _geTextureSetAutoMipMapState(TRUE);
    EXPECT_TRUE(GeTextureGetMipmapping());
    EXPECT_TRUE(_geTextureGetAutoMipMapState());
    GeRasterDestroy(raster);
}

} // namespace

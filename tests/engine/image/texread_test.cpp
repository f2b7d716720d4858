// Texture reading with the default callbacks: files found on the image path
// under any registered extension, masks as alpha, the current dictionary,
// fitting to the device's raster, palettised rasters, gamma, mip levels from
// their own files or built from level 0, and names that do not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "geraster.h"
#include "getextureimpl.h"
#include "imagetest.h"
#include "support/null_driver_raster.h"

namespace {

// Fixture that installs the null driver's raster functions and a chunk image format, so that
// GeTextureRead finds the ".img" files Store writes. Every texture Read returns is listed in made,
// and TearDown releases it.
class TextureReadTest : public ImageFileTest
{
protected:
    void SetUp() override
    {
        ImageFileTest::SetUp();
        NullDriverInstallRasterFunctions();
        RegisterChunkImageFormat();
    }

    // The inner loop takes refCount once, at its start, and then calls GeTextureDestroy that many
    // times, one reference per call. A texture the test kept two references to is therefore
    // destroyed twice.
    void TearDown() override
    {
        // Every reference the test took goes (the last one also takes the
        // texture out of its dictionary).
        for (GeTexture *texture : made)
            for (GeInt32 count = texture->refCount; count > 0; count--)
                GeTextureDestroy(texture);
        ImageFileTest::TearDown();
    }

    // Writes the image into the test directory under this file name and then destroys it, so the
    // caller passes ownership. If the ASSERT fails, it returns only from this helper.
    void Store(const std::string &name, GeImage *image)
    {
        ASSERT_EQ(ChunkImageWrite(image, Path(name).c_str()), image);
        GeImageDestroy(image);
    }

    // A texture is added to made only when it differs from the last one listed. A second read that
    // finds the same texture therefore adds no entry, and TearDown still drops both of its
    // references through refCount.
    GeTexture *Read(const char *name, const char *mask)
    {
        GeTexture *texture = GeTextureRead(name, mask);
        if (texture && (made.empty() || made.back() != texture))
            made.push_back(texture);
        return texture;
    }

    // The colours of a raster level: 32-bit pixels, or indices looked up in
    // the raster's palette.
    std::vector<GeRGBA> LevelColours(GeRaster *raster, GeInt32 level)
    {
        // The raster's depth chooses how the bytes are read. At depth 32, each group of four bytes
        // is one pixel. At any other depth, each byte is an index into four-byte palette entries,
        // so index 2 reads palette bytes 8 to 11.
        std::vector<GeUInt8> &bytes = NullRasterLevel(raster, level);
        std::vector<GeRGBA> colours;
        if (raster->depth == 32)
            for (size_t i = 0; i + 3 < bytes.size(); i += 4)
                colours.push_back(Rgba(bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]));
        else
            for (GeUInt8 index : bytes)
            {
                GeUInt8 *entry = &NullRasterPalette(raster)[4 * (size_t)index];
                colours.push_back(Rgba(entry[0], entry[1], entry[2], entry[3]));
            }
        return colours;
    }

    std::vector<GeTexture *> made;
};

TEST_F(TextureReadTest, ReadingByNameTakesTheFileAndTheMaskAsAlpha)
{
    Store("wood.img", MakeImage32(2, 1, {Rgba(10, 20, 30), Rgba(40, 50, 60)}));
    Store("woodmask.img", MakeImage32(2, 1, {Rgba(100, 0, 0), Rgba(0, 0, 200)}));
    GeTexture *texture = Read("wood", "woodmask");
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(GeTextureGetName(texture), "wood");
    EXPECT_STREQ(GeTextureGetMaskName(texture), "woodmask");
    EXPECT_EQ(texture->refCount, 1);
    EXPECT_EQ(GeTextureGetDictionary(texture), GeTexDictionaryGetCurrent());
    GeRaster *raster = GeTextureGetRaster(texture);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(GeRasterGetType(raster), geRASTERTYPETEXTURE);
    // The mask's pixels become the alpha channel: 100 for the first pixel and 200 for the second.
    // The colour comes from wood.img.
    EXPECT_EQ(LevelColours(raster, 0),
              (std::vector<GeRGBA>{Rgba(10, 20, 30, 100), Rgba(40, 50, 60, 200)}));
    // ChunkImageReads lists full paths in the order they were read: the texture file first, then
    // its mask.
    EXPECT_EQ(ChunkImageReads(), (std::vector<std::string>{Path("wood.img"), Path("woodmask.img")}));

    // The second read finds it without touching the files.
    EXPECT_EQ(Read("WOOD", nullptr), texture);
    EXPECT_EQ(texture->refCount, 2);
    EXPECT_EQ(ChunkImageReads().size(), 2u);

    // A name with its extension reads too.
    GeTexture *again = Read("wood.img", "");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, texture);
    EXPECT_STREQ(GeTextureGetMaskName(again), "");
}

TEST_F(TextureReadTest, WithoutACurrentDictionaryReadTexturesAreKeptNowhere)
{
    Store("wood.img", MakeImage32(1, 1, {Rgba(1, 2, 3)}));
    GeTexDictionary *other = GeTexDictionaryCreate();
    GeTexture *inOther = GeTextureCreate(nullptr);
    GeTextureSetName(inOther, "stone");
    GeTexDictionaryAddTexture(other, inOther);
    GeTexDictionarySetCurrent(nullptr);

    // Found in any dictionary when none is current.
    EXPECT_EQ(GeTextureRead("stone", nullptr), inOther);
    EXPECT_EQ(inOther->refCount, 2);

    GeTexture *first = Read("wood", nullptr);
    ASSERT_NE(first, nullptr);
    // A texture read while no dictionary is current is held by no dictionary. The second read
    // therefore cannot find it, and reads the file again into a new texture.
    EXPECT_EQ(GeTextureGetDictionary(first), nullptr);
    GeTexture *second = Read("wood", nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(ChunkImageReads().size(), 2u);
    GeTextureDestroy(inOther);
    GeTexDictionaryDestroy(other);
}

TEST_F(TextureReadTest, FailedReadsReportTheNames)
{
    EXPECT_EQ(Read("nothing", nullptr), nullptr);
    // A null mask is reported as "(null)", while an empty mask leaves nothing after "Mask ".
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "GeTextureRead",
                            "E_GE_READTEXMASK : Unable to read Texture nothing / Mask (null)"));
    EXPECT_EQ(TakeError().errorCode, E_GE_READTEXMASK);
    EXPECT_EQ(Read("nothing", ""), nullptr);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "GeTextureRead",
                            "E_GE_READTEXMASK : Unable to read Texture nothing / Mask "));

    // No raster format: the device refused the image.
    Store("wood.img", MakeImage32(1, 1, {Rgba(1, 2, 3)}));
    // Each driver failure is switched on alone: first no raster format is found, then setting the
    // raster from the image fails. A live raster count of zero shows that the raster made before
    // the failure was destroyed.
    NullRasterConfig().failFindFormat = true;
    EXPECT_EQ(Read("wood", nullptr), nullptr);
    NullRasterConfig().failFindFormat = false;
    NullRasterConfig().failSetFromImage = true;
    EXPECT_EQ(Read("wood", nullptr), nullptr);
    EXPECT_EQ(NullRasterLiveCount(), 0u);
}

TEST_F(TextureReadTest, NamesThatCannotTakeTheirExtensionFail)
{
    std::string name(252, 'n');
    // The file stored is a shorter name, so any failure to read comes from the name's length. The
    // 300-character name is reported as truncated at character 255.
    Store(name.substr(0, 200) + ".img", MakeImage32(1, 1, {Rgba(1, 2, 3)}));
    // 252 characters and ".img" do not fit 255.
    EXPECT_EQ(Read(name.c_str(), nullptr), nullptr);
    std::string tooLong(300, 'n');
    EXPECT_EQ(Read(tooLong.c_str(), nullptr), nullptr);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "TextureCopyNameBuffer",
                            "E_GE_STRING_TRUNCATION : strlen(" + tooLong +
                                ") >= 256; truncating at character #255  == n"));
}

TEST_F(TextureReadTest, ImagesAreGammaCorrectedForTheRaster)
{
    // With gamma 2.0, the test expects red 64 to become 128, while 0 and 255 stay the same and
    // alpha 64 is left alone. The raster is then marked as gamma corrected.
    Store("wood.img", MakeImage32(1, 1, {Rgba(64, 0, 255, 64)}));
    GeImageSetGamma(2.0f);
    GeTexture *texture = Read("wood", nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(LevelColours(GeTextureGetRaster(texture), 0)[0], Rgba(128, 0, 255, 64));
    EXPECT_TRUE(GeTextureGetRaster(texture)->privateFlags & geRASTERGAMMACORRECTED);
}

TEST_F(TextureReadTest, PalettisedRastersKeepOrQuantiseTheColours)
{
    // The device asks for 8-bit palette rasters with 8888 entries. The indexed image keeps its
    // indices {2, 0, 2} and its palette. The 32-bit image has only two colours, so it comes back
    // with those colours exact.
    NullRasterConfig().imageFormat = geRASTERFORMATPAL8 | geRASTERFORMAT8888;
    Store("indexed.img", MakeIndexed(3, 1, 8, {2, 0, 2}, {Rgba(1, 1, 1), {}, Rgba(9, 8, 7)}));
    Store("full.img", MakeImage32(3, 1, {Rgba(200, 0, 0), Rgba(0, 0, 200), Rgba(200, 0, 0)}));

    GeTexture *indexed = Read("indexed", nullptr);
    ASSERT_NE(indexed, nullptr);
    GeRaster *raster = GeTextureGetRaster(indexed);
    EXPECT_EQ(NullRasterLevel(raster, 0), (std::vector<GeUInt8>{2, 0, 2}));
    EXPECT_EQ(LevelColours(raster, 0), (std::vector<GeRGBA>{Rgba(9, 8, 7), Rgba(1, 1, 1), Rgba(9, 8, 7)}));

    GeTexture *full = Read("full", nullptr);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(LevelColours(GeTextureGetRaster(full), 0),
              (std::vector<GeRGBA>{Rgba(200, 0, 0), Rgba(0, 0, 200), Rgba(200, 0, 0)}));
}

TEST_F(TextureReadTest, ImagesAreFittedToTheDeviceAndStayIndexed)
{
    // The device fits the 2 by 1 image to 4 by 2. Each pixel is repeated across and down, giving a
    // a b b on both rows, and the depth stays 8, so the raster stays indexed.
    NullRasterConfig().fitWidth = 4;
    NullRasterConfig().fitHeight = 2;
    NullRasterConfig().imageFormat = geRASTERFORMATPAL8 | geRASTERFORMAT8888;
    Store("small.img", MakeIndexed(2, 1, 8, {0, 1}, {Rgba(10, 0, 0), Rgba(0, 0, 90)}));
    GeTexture *texture = Read("small", nullptr);
    ASSERT_NE(texture, nullptr);
    GeRaster *raster = GeTextureGetRaster(texture);
    EXPECT_EQ(raster->width, 4);
    EXPECT_EQ(raster->height, 2);
    EXPECT_EQ(raster->depth, 8);
    GeRGBA a = Rgba(10, 0, 0), b = Rgba(0, 0, 90);
    EXPECT_EQ(LevelColours(raster, 0), (std::vector<GeRGBA>{a, a, b, b, a, a, b, b}));
}

// Turns mipmapping on and stores level 0 at 4 by 2, along with the level files woodm1 (2 by 1) and
// woodm2 (1 by 1), which the default mip naming looks for.
class TextureMipmapReadTest : public TextureReadTest
{
protected:
    void SetUp() override
    {
        TextureReadTest::SetUp();
        GeTextureSetMipmapping(TRUE);
        Store("wood.img", MakeImage32(4, 2, {Rgba(0, 0, 0), Rgba(100, 0, 0), Rgba(0, 200, 0),
                                             Rgba(0, 0, 40)}));
        Store("woodm1.img", MakeImage32(2, 1, {Rgba(1, 1, 1)}));
        Store("woodm2.img", MakeImage32(1, 1, {Rgba(2, 2, 2)}));
    }
};

TEST_F(TextureMipmapReadTest, EachLevelComesFromItsOwnFile)
{
    GeTexture *texture = Read("wood", nullptr);
    ASSERT_NE(texture, nullptr);
    GeRaster *raster = GeTextureGetRaster(texture);
    EXPECT_TRUE(GeRasterGetFormat(raster) & geRASTERFORMATMIPMAP);
    ASSERT_EQ(GeRasterGetNumLevels(raster), 3);
    EXPECT_EQ(LevelColours(raster, 1), (std::vector<GeRGBA>{Rgba(1, 1, 1), Rgba(1, 1, 1)}));
    EXPECT_EQ(LevelColours(raster, 2), (std::vector<GeRGBA>{Rgba(2, 2, 2)}));
    EXPECT_EQ(ChunkImageReads(), (std::vector<std::string>{Path("wood.img"), Path("woodm1.img"),
                                                            Path("woodm2.img")}));
}

TEST_F(TextureMipmapReadTest, AMissingLevelOrAFailedLockFailsTheRead)
{
    // With one level file missing, the whole read fails and no raster is left behind. The same
    // holds when locking level 1 fails.
    std::filesystem::remove(Path("woodm2.img"));
    EXPECT_EQ(Read("wood", nullptr), nullptr);
    EXPECT_EQ(NullRasterLiveCount(), 0u);

    Store("woodm2.img", MakeImage32(1, 1, {Rgba(2, 2, 2)}));
    NullRasterConfig().failLockLevel[1] = true;
    EXPECT_EQ(Read("wood", nullptr), nullptr);
    EXPECT_EQ(NullRasterLiveCount(), 0u);
}

TEST_F(TextureMipmapReadTest, AutomaticLevelsAreBuiltFromLevelZero)
{
    GeTextureSetAutoMipmapping(TRUE);
    GeTexture *texture = Read("wood", nullptr);
    ASSERT_NE(texture, nullptr);
    GeRaster *raster = GeTextureGetRaster(texture);
    EXPECT_TRUE(GeRasterGetFormat(raster) & geRASTERFORMATAUTOMIPMAP);
    EXPECT_EQ(ChunkImageReads(), std::vector<std::string>{Path("wood.img")});
    // Level 1 is made of pairwise means of level 0: (0,0,0) and (100,0,0) give (50,0,0), and
    // (0,200,0) and (0,0,40) give (0,100,20). Level 2, (25,50,10), is the mean of those two.
    EXPECT_EQ(LevelColours(raster, 1), (std::vector<GeRGBA>{Rgba(50, 0, 0), Rgba(0, 100, 20)}));
    EXPECT_EQ(LevelColours(raster, 2), (std::vector<GeRGBA>{Rgba(25, 50, 10)}));
}

TEST_F(TextureMipmapReadTest, WithoutDeviceMipLevelsOnlyLevelZeroIsRead)
{
    // When the device refuses mip levels, only wood.img is read, even though mipmapping is on.
    NullRasterConfig().refuseMipmaps = true;
    GeTexture *texture = Read("wood", nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(GeRasterGetNumLevels(GeTextureGetRaster(texture)), 1);
    EXPECT_EQ(ChunkImageReads().size(), 1u);
}

TEST(TextureMipmapName, SuffixPerLevel)
{
    ScopedNullDriver driver;
    struct Case
    {
        GeUInt8 level;
        const char *name, *mask, *expectedName, *expectedMask;
    } cases[] = {{0, "wood", "m", "wood", "m"},      {1, "wood", "", "woodm1", ""},
                 {10, "wood", "k", "woodma", "kma"}, {11, "wood", "", "woodmb", ""},
                 {15, "a", "b", "amf", "bmf"},       {16, "wood", "m", "wood", "m"}};
    for (const Case &c : cases)
    {
        GeChar name[geTEXTURENAMEBUFFERSIZE], mask[geTEXTURENAMEBUFFERSIZE];
        strcpy(name, c.name);
        strcpy(mask, c.mask);
        EXPECT_TRUE(TextureDefaultMipmapName(name, mask, c.level, 0));
        EXPECT_STREQ(name, c.expectedName);
        EXPECT_STREQ(mask, c.expectedMask);
    }
    GeChar full[geTEXTURENAMEBUFFERSIZE];
    memset(full, 'n', sizeof(full) - 1);
    // A name this long has no room for the two-character suffix, so the call returns false and
    // leaves the name at 254 characters.
    full[sizeof(full) - 2] = '\0'; // 254 characters: no room for a suffix
    GeChar mask[geTEXTURENAMEBUFFERSIZE] = "";
    EXPECT_FALSE(TextureDefaultMipmapName(full, mask, 1, 0));
    EXPECT_EQ(strlen(full), 254u);
}

} // namespace

namespace {

class MipmapBuilderTest : public ImageFileTest
{
protected:
    void SetUp() override
    {
        ImageFileTest::SetUp();
        NullDriverInstallRasterFunctions();
    }
};

TEST_F(MipmapBuilderTest, LevelsAreResampledFromTheOneAboveAndAFailedLockFailsTheBuild)
{
    GeRaster *raster = GeRasterCreate(4, 2, 0, geRASTERTYPETEXTURE | geRASTERFORMATMIPMAP);
    ASSERT_NE(raster, nullptr);
    GeImage *image = MakeImage32(4, 2, {Rgba(0, 0, 0), Rgba(100, 0, 0), Rgba(0, 200, 0),
                                        Rgba(0, 0, 40)});
    ASSERT_TRUE(GeTextureRasterGenerateMipmaps(raster, image));
    std::vector<GeUInt8> &level1 = NullRasterLevel(raster, 1);
    // The first two pixels of level 1 are the pairwise means, (50,0,0) and (0,100,20), each with
    // alpha 255. Level 2 starts with red 25, the mean of 50 and 0.
    EXPECT_EQ((std::vector<GeUInt8>(level1.begin(), level1.begin() + 8)),
              (std::vector<GeUInt8>{50, 0, 0, 255, 0, 100, 20, 255}));
    EXPECT_EQ(NullRasterLevel(raster, 2)[0], 25);
    // The caller's image is used, not taken.
    EXPECT_EQ(Pixels32(image)[1], Rgba(100, 0, 0));

    // With the levels made automatically, the mark is back after the build.
    raster->cFormat |= geRASTERFORMATAUTOMIPMAP >> 8;
    NullRasterConfig().failLockLevel[2] = true;
    EXPECT_FALSE(GeTextureRasterGenerateMipmaps(raster, image));
    EXPECT_TRUE(GeRasterGetFormat(raster) & geRASTERFORMATAUTOMIPMAP);
    GeImageDestroy(image);
    GeRasterDestroy(raster);
}

} // namespace

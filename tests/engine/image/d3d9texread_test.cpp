// Texture reading on the Direct3D 9 driver and the software device: PNG
// files found on the image path become textures whose rasters read back the
// files' pixels (a mask's brightness as alpha), mip levels come from their
// own files, and texture and dictionary chunks round-trip.
#include <gtest/gtest.h>

#include <filesystem>

#include "driver/d3d9/d3d9raster.h"
#include "getexturestream.h"
#include "imagetest.h"
#include "support/d3d9fixture.h"
#include "tool/fsyst/gtfsmgr.h"
#include "tool/fsyst/gtwinfs.h"
#include "tool/png/gtpng.h"

namespace {

// Fixture that points the image path at a fresh temporary folder with a PNG reader registered, and
// writes four PNGs there. They are "wood" at 4 x 4 with its 4 x 4 mask, and "woodm1" (2 x 2) and
// "woodm2" (1 x 1), which the mipmapped test reads as levels 1 and 2.
class D3D9TextureReadTest : public D3D9EngineTest
{
protected:
    void SetUp() override
    {
        D3D9EngineTest::SetUp();
        ASSERT_TRUE(GtFSManagerOpen(-1));
        GtFileSystem *fs = GtWinFSystemInit(20, "", "unc");
        ASSERT_TRUE(fs && GtFSManagerRegister(fs));
        // Image reads go through the default file system, so it must be set before any texture is
        // read.
        GtFSManagerSetDefaultFileSystem(fs);
        // mkdtemp overwrites the XXXXXX in place, so pattern then holds the created folder's name.
        char pattern[] = "/tmp/gelvane-textures-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        ASSERT_TRUE(GeImageSetPath((folder + "/").c_str()));
        ASSERT_TRUE(GeImageRegisterImageFormat("png", GtPNGImageRead, nullptr));

        // MakeImage32 repeats its colour list over the pixels in order, so every 4-pixel row of
        // wood is red, green, blue, yellow.
        wood = {Rgba(200, 10, 10), Rgba(10, 200, 10), Rgba(10, 10, 200), Rgba(250, 250, 0)};
        Store("wood", MakeImage32(4, 4, wood));
        // Mask alpha is the brightest channel, so these three colours give alphas 255, 0 and 128,
        // repeating every third pixel.
        Store("woodmask", MakeImage32(4, 4, {Rgba(255, 255, 255), Rgba(0, 0, 0), Rgba(128, 0, 0)}));
        Store("woodm1", MakeImage32(2, 2, {Rgba(1, 2, 3)}));
        Store("woodm2", MakeImage32(1, 1, {Rgba(4, 5, 6)}));
    }

    void TearDown() override
    {
        GtFSManagerClose();
        std::filesystem::remove_all(folder);
        D3D9EngineTest::TearDown();
    }

    void Store(const std::string &name, GeImage *image)
    {
        // The PNG writer returns the image on success, so anything else fails the setup.
        ASSERT_EQ(GtPNGImageWrite(image, (folder + "/" + name + ".png").c_str()), image);
        GeImageDestroy(image);
    }

    // The colours of one level of a raster, through the driver.
    std::vector<GeRGBA> LevelColours(GeRaster *raster, GeInt32 level)
    {
        // A failed lock yields an empty vector, which makes the caller's comparison fail.
        if (!GeRasterLock(raster, (GeUInt8)level, geRASTERLOCKREAD))
            return {};
        // After the lock, the raster's width and height are the locked level's size; level 1 of
        // wood reads back as 4 pixels.
        GeImage *image = GeImageCreate(raster->width, raster->height, 32);
        GeImageAllocatePixels(image);
        std::vector<GeRGBA> colours;
        if (GeImageSetFromRaster(image, raster))
            colours = Pixels32(image);
        // The raster is unlocked whether or not the conversion succeeded.
        GeRasterUnlock(raster);
        GeImageDestroy(image);
        return colours;
    }

    std::string folder;
    std::vector<GeRGBA> wood;
};

TEST_F(D3D9TextureReadTest, ReadingByNameGivesTheFilesPixelsWithTheMaskAsAlpha)
{
    GeTexture *texture = GeTextureRead("wood", "woodmask");
    ASSERT_NE(texture, nullptr);
    GeRaster *raster = GeTextureGetRaster(texture);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->width, 4);
    EXPECT_EQ(raster->height, 4);
    std::vector<GeRGBA> expected;
    const GeUInt8 alphas[] = {255, 0, 128};
    // Pixel 5, for example, takes wood[1] (green) and alphas[2], giving alpha 128.
    for (int i = 0; i < 16; i++)
    {
        GeRGBA c = wood[(size_t)i % 4];
        c.alpha = alphas[i % 3];
        expected.push_back(c);
    }
    EXPECT_EQ(LevelColours(raster, 0), expected);

    // A second read of the same names returns the already loaded texture and raises its refCount
    // to 2.
    EXPECT_EQ(GeTextureRead("wood", "woodmask"), texture);
    EXPECT_EQ(texture->refCount, 2);
    GeTextureDestroy(texture);
}

TEST_F(D3D9TextureReadTest, MipmappedReadsTakeEachLevelFromItsFile)
{
    // Mipmapping must be on before the read so level files are looked up; a 4 x 4 image has levels
    // of 4, 2 and 1 pixels a side.
    GeTextureSetMipmapping(TRUE);
    GeTexture *texture = GeTextureRead("wood", nullptr);
    ASSERT_NE(texture, nullptr);
    GeRaster *raster = GeTextureGetRaster(texture);
    ASSERT_EQ(GeRasterGetNumLevels(raster), 3);
    std::vector<GeRGBA> level0;
    for (int row = 0; row < 4; row++)
        level0.insert(level0.end(), wood.begin(), wood.end());
    EXPECT_EQ(LevelColours(raster, 0), level0);
    EXPECT_EQ(LevelColours(raster, 1), std::vector<GeRGBA>(4, Rgba(1, 2, 3)));
    EXPECT_EQ(LevelColours(raster, 2), std::vector<GeRGBA>(1, Rgba(4, 5, 6)));
    GeTextureDestroy(texture);

    std::filesystem::remove(folder + "/woodm2.png");
    // Clearing the current dictionary stops the read from finding the loaded texture, so it goes
    // back to the files; with woodm2 gone, the read fails.
    GeTexDictionarySetCurrent(nullptr);
    EXPECT_EQ(GeTextureRead("wood", nullptr), nullptr);
}

TEST_F(D3D9TextureReadTest, TextureAndDictionaryChunksRoundTrip)
{
    GeTexture *texture = GeTextureRead("wood", nullptr);
    ASSERT_NE(texture, nullptr);
    // A non-default filter mode lets the dictionary copy be checked for carrying it.
    GeTextureSetFilterMode(texture, geFILTERLINEAR);
    std::vector<GeRGBA> pixels = LevelColours(GeTextureGetRaster(texture), 0);

    // A texture chunk names the texture: read back, it is the one loaded.
    GeStream *stream = OpenWriter();
    ASSERT_EQ(GeTextureStreamWrite(texture, stream), texture);
    Bytes bytes = TakeWritten(stream);
    {
        MemoryReader reader(bytes);
        ASSERT_TRUE(GeStreamFindChunk(reader.stream(), geID_TEXTURE, nullptr, nullptr));
        // The texture chunk is resolved by name to the texture already loaded, so reading it adds
        // a reference rather than a new texture.
        EXPECT_EQ(GeTextureStreamRead(reader.stream()), texture);
        EXPECT_EQ(texture->refCount, 2);
        GeTextureDestroy(texture);
    }

    // A dictionary chunk carries the pixels: read back on its own, it holds a
    // copy of the texture.
    GeTexDictionary *dict = GeTexDictionaryGetCurrent();
    stream = OpenWriter();
    ASSERT_EQ(GeTexDictionaryStreamWrite(dict, stream), dict);
    bytes = TakeWritten(stream);
    EXPECT_EQ(bytes[26], 2); // this driver's id
    MemoryReader reader(bytes);
    ASSERT_TRUE(GeStreamFindChunk(reader.stream(), geID_TEXDICTIONARY, nullptr, nullptr));
    // Reading the dictionary builds a new one whose "wood" is a separate texture, rebuilt from the
    // pixels in the chunk.
    GeTexDictionary *copy = GeTexDictionaryStreamRead(reader.stream());
    ASSERT_NE(copy, nullptr);
    GeTexture *copied = GeTexDictionaryFindNamedTexture(copy, "wood");
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, texture);
    EXPECT_EQ(GeTextureGetFilterMode(copied), (GeUInt32)geFILTERLINEAR);
    EXPECT_EQ(LevelColours(GeTextureGetRaster(copied), 0), pixels);
    GeTexDictionaryDestroy(copy);
    GeTextureDestroy(texture);
}

} // namespace

namespace {

// A device that makes no mip levels itself: the driver builds them with the
// texture module's builder when level 0 has been written.
class D3D9AutoMipmapReadTest : public D3D9TextureReadTest
{
protected:
    // Only these two formats are declared, as texture and render target, so the device is not
    // marked as generating mip levels and automipmapgen stays false.
    void ConfigureDevice() override
    {
        for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8})
            D3D9TestSetFormatSupport(format, D3D9_TEST_FORMAT_TEXTURE | D3D9_TEST_FORMAT_RENDERTARGET);
    }
};

TEST_F(D3D9AutoMipmapReadTest, LevelsAreBuiltFromTheLevelZeroFile)
{
    GeTextureSetMipmapping(TRUE);
    GeTextureSetAutoMipmapping(TRUE);
    // Built levels come from level 0, so removing woodm1 must not affect the read.
    std::filesystem::remove(folder + "/woodm1.png"); // never needed
    GeTexture *texture = GeTextureRead("wood", nullptr);
    ASSERT_NE(texture, nullptr);
    GeRaster *raster = GeTextureGetRaster(texture);
    EXPECT_TRUE(GeRasterGetFormat(raster) & geRASTERFORMATAUTOMIPMAP);
    EXPECT_FALSE(GED3D9RASTEREXT(raster)->automipmapgen);
    ASSERT_EQ(GeRasterGetNumLevels(raster), 3);
    std::vector<GeRGBA> level1 = LevelColours(raster, 1);
    // Each level 1 pixel averages a 2 x 2 box: red and green give (105, 105, 10), blue and yellow
    // give (130, 130, 100), and every row repeats.
    EXPECT_EQ(level1, (std::vector<GeRGBA>{Rgba(105, 105, 10), Rgba(130, 130, 100),
                                            Rgba(105, 105, 10), Rgba(130, 130, 100)}));
    std::vector<GeRGBA> level2 = LevelColours(raster, 2);
    ASSERT_EQ(level2.size(), 1u);
    // Averaging those two colours gives red 117.5, which rounds either way, hence the tolerance;
    // blue is exactly 55.
    EXPECT_NEAR(level2[0].red, 118, 1);
    EXPECT_NEAR(level2[0].blue, 55, 1);
    GeTextureDestroy(texture);
}

} // namespace

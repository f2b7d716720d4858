// matfxtest.cpp - the material-effects fixture and describer.
#include "matfxtest.h"

#include "geraster.h"
#include "world/baworldplugin.h"

// Both attachments are fatal assertions, so a failed one stops the test before any device work;
// the world plugin is attached first.
void MatFXTest::RegisterPlugins()
{
    ASSERT_TRUE(GpWorldPluginAttach());
    ASSERT_TRUE(GpMatFXPluginAttach());
}

void MatFXTest::SetUp()
{
    D3D9EngineTest::SetUp();
    // A fatal failure in the base set-up leaves dictionary null, which TearDown checks before
    // destroying it.
    if (HasFatalFailure())
        return;
    dictionary = GeTexDictionaryCreate();
    ASSERT_NE(dictionary, nullptr);
    // The dictionary stays current for the whole test; TearDown destroys it, with the textures it
    // owns, before the base tear-down.
    GeTexDictionarySetCurrent(dictionary);
}

void MatFXTest::TearDown()
{
    if (dictionary)
        GeTexDictionaryDestroy(dictionary);
    D3D9EngineTest::TearDown();
}

GeTexture *MakeTestTexture(GeTexDictionary *dictionary, const char *name, GeInt32 width,
                           GeInt32 height, const std::function<GeUInt32(GeInt32, GeInt32)> &pixel,
                           GeInt32 format)
{
    // Each texel is written as one 32-bit word at the row offset y times the raster's stride, for
    // 888 as for 8888.
    GeRaster *raster = GeRasterCreate(width, height, 0, geRASTERTYPETEXTURE | format);
    if (!raster)
        return nullptr;
    GeUInt8 *pixels = GeRasterLock(raster, 0, geRASTERLOCKWRITE);
    for (GeInt32 y = 0; y < height; y++)
        for (GeInt32 x = 0; x < width; x++)
            ((GeUInt32 *)(pixels + y * GeRasterGetStride(raster)))[x] = pixel(x, y);
    GeRasterUnlock(raster);
    GeTexture *texture = GeTextureCreate(raster);
    GeTextureSetName(texture, name);
    GeTexDictionaryAddTexture(dictionary, texture);
    return texture;
}

GeTexture *MatFXTest::MakeTexture(const char *name, GeInt32 size)
{
    // 0xFF808080 is the same opaque grey at every texel, in the 0xAARRGGBB layout.
    return MakeTexture(name, size, size, [](GeInt32, GeInt32) { return 0xFF808080u; });
}

std::vector<GeUInt32> ReadTexels(GeTexture *texture)
{
    GeRaster *raster = GeTextureGetRaster(texture);
    std::vector<GeUInt32> texels;
    GeUInt8 *pixels = GeRasterLock(raster, 0, geRASTERLOCKREAD);
    // A failed lock gives an empty vector rather than an error.
    if (!pixels)
        return texels;
    for (GeInt32 y = 0; y < GeRasterGetHeight(raster); y++)
        for (GeInt32 x = 0; x < GeRasterGetWidth(raster); x++)
            texels.push_back(((GeUInt32 *)(pixels + y * GeRasterGetStride(raster)))[x]);
    GeRasterUnlock(raster);
    return texels;
}

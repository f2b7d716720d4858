// matfxtest.h - the material-effects plugin on the Direct3D 9 driver and the
// software device, with a current texture dictionary that owns the textures
// the tests make, and a text description of a material's effects for
// round-trip comparisons (support/matfxdescribe.h).
#ifndef TESTS_ENGINE_PLUGIN_MATFXTEST_H
#define TESTS_ENGINE_PLUGIN_MATFXTEST_H

#include <functional>
#include <string>

#include "geraster.h"
#include "plugin/matfx/gpmatfx.h"
#include "support/d3d9fixture.h"
#include "support/matfxdescribe.h"

// A named 32-bit texture of the given size and raster format (8888 or 888)
// in the dictionary, which owns it; pixel(x, y) gives each texel as
// 0xAARRGGBB.
GeTexture *MakeTestTexture(GeTexDictionary *dictionary, const char *name, GeInt32 width,
                           GeInt32 height, const std::function<GeUInt32(GeInt32, GeInt32)> &pixel,
                           GeInt32 format = geRASTERFORMAT8888);
class MatFXTest : public D3D9EngineTest
{
protected:
    void RegisterPlugins() override;
    void SetUp() override;
    void TearDown() override;

    // A grey texture of the given size in the dictionary (see MakeTestTexture).
    GeTexture *MakeTexture(const char *name, GeInt32 size = 8);
    GeTexture *MakeTexture(const char *name, GeInt32 width, GeInt32 height,
                           const std::function<GeUInt32(GeInt32, GeInt32)> &pixel)
    {
        return MakeTestTexture(dictionary, name, width, height, pixel);
    }

    GeTexDictionary *dictionary = nullptr;
};

// The texels of a texture's raster, row by row, as 0xAARRGGBB.
std::vector<GeUInt32> ReadTexels(GeTexture *texture);

#endif

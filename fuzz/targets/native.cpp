// Native Direct3D 9 textures: any bytes read as the struct chunk of a native
// texture; a texture read is written back and read again, and the two must
// agree. Memory and file streams must agree.
#include <cstdio>
#include <cstring>

#include "driver/d3d9/d3d9native.h"
#include "driver/d3d9/d3d9raster.h"
#include "geraster.h"
#include "getexture.h"
#include "support/fuzztarget.h"

bool FuzzTargetNeedsD3D9(void)
{
    return true;
}

// Sums a texture up as name/mask, size, engine and D3D formats, level count and filtering. Round
// trips and the two stream kinds are compared only through this text, so a field left out here can
// change unnoticed. snprintf cuts the text at 159 characters, the same way for every read.
static std::string Describe(GeTexture *texture)
{
    GeRaster *raster = texture->raster;
    char text[160];
    snprintf(text, sizeof(text), "%s/%s %ux%u format %u d3d %u levels %d filter %u", texture->name,
             texture->mask, (unsigned)raster->width, (unsigned)raster->height,
             (unsigned)GeRasterGetFormat(raster), (unsigned)GED3D9RASTEREXT(raster)->d3dFormat,
             GeRasterGetNumLevels(raster), (unsigned)texture->filterAddressing);
    return text;
}

// Writes the texture to a memory stream and reads those bytes back. It prints both summaries and
// aborts when the reader refuses them or the summaries differ.
static void CheckRoundTrip(GeTexture *texture, const std::string &description)
{
    GeStream *stream = FuzzOpenWriter();
    if (!_geD3D9NativeTextureWrite(stream, texture, 0))
        abort();
    FuzzBytes bytes = FuzzTakeWritten(stream);
    stream = FuzzOpenReader(bytes.data(), bytes.size());
    GeTexture *copy = nullptr;
    // Here the written size is passed as the length, where ReadNative passes 0.
    const BOOL read = _geD3D9NativeTextureRead(stream, &copy, (GeInt32)bytes.size());
    FuzzCloseStream(stream);
    if (!read || Describe(copy) != description)
    {
        fprintf(stderr, "read:    %s\nre-read: %s\n", description.c_str(), read ? Describe(copy).c_str() : "refused");
        abort();
    }
    GeTextureDestroy(copy);
}

// Gives the outcome that FuzzReadBothStreams compares between memory and file streams: "refused",
// or the summary once the round trip has passed.
static std::string ReadNative(GeStream *stream)
{
    GeTexture *texture = nullptr;
    if (!_geD3D9NativeTextureRead(stream, &texture, 0))
        return "refused";
    std::string description = Describe(texture);
    CheckRoundTrip(texture, description);
    GeTextureDestroy(texture);
    return description;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    FuzzReadBothStreams(data, size, ReadNative);
    return 0;
}

// Each seed is the writer's own output for a texture over the given raster, so every seed starts
// as accepted input. A raster that could not be made aborts.
static void AddSeed(FuzzSeeds *seeds, GeRaster *raster, const char *name)
{
    if (!raster)
        abort();
    GeTexture *texture = GeTextureCreate(raster);
    GeTextureSetName(texture, name);
    GeStream *stream = FuzzOpenWriter();
    if (!_geD3D9NativeTextureWrite(stream, texture, 0))
        abort();
    seeds->push_back(FuzzTakeWritten(stream));
    GeTextureDestroy(texture);
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    AddSeed(seeds, GeRasterCreate(8, 4, 0, geRASTERTYPETEXTURE | geRASTERFORMAT8888), "plain");
    AddSeed(seeds, GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE | geRASTERFORMAT565 | geRASTERFORMATMIPMAP),
            "mipmapped");
    AddSeed(seeds, GeD3D9RasterCreate(8, 8, D3DFMT_DXT1, geRASTERTYPETEXTURE | geRASTERFORMATMIPMAP), "dxt1");
    // Level 1 is 6 pixels high: its last row of blocks is partial.
    AddSeed(seeds, GeD3D9RasterCreate(16, 12, D3DFMT_DXT5, geRASTERTYPETEXTURE | geRASTERFORMATMIPMAP),
            "dxt5 partial rows");
    // The cube raster is made with its don't-allocate flag and then set up by
    // _geD3D9CubeRasterCreate. If either step fails, the run aborts before a seed is written.
    GeRaster *cube = GeRasterCreate(4, 4, 0, geRASTERTYPETEXTURE | geRASTERFORMAT888 | geRASTERDONTALLOCATE);
    if (!cube || !_geD3D9CubeRasterCreate(cube, D3DFMT_X8R8G8B8, 1))
        abort();
    AddSeed(seeds, cube, "cube");
}

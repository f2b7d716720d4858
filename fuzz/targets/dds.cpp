// DDS files: any bytes read as a DDS texture on the Direct3D 9 driver and its
// software device, straight into a device texture or through the software
// conversion. Memory and file streams must agree.
#include <cstdio>
#include <cstring>

#include "driver/d3d9/d3d9dds.h"
#include "driver/d3d9/d3d9raster.h"
#include "geraster.h"
#include "support/fuzztarget.h"

bool FuzzTargetNeedsD3D9(void)
{
    return true;
}

static std::string ReadDDS(GeStream *stream)
{
    GeRaster *raster = GeD3D9RasterStreamReadDDS(stream);
    if (!raster)
        return "refused";
    char text[96];
    snprintf(text, sizeof(text), "%dx%d format %u d3d %u levels %d", raster->width, raster->height,
             (unsigned)GeRasterGetFormat(raster), (unsigned)GED3D9RASTEREXT(raster)->d3dFormat,
             GeRasterGetNumLevels(raster));
    GeRasterDestroy(raster);
    return text;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    FuzzReadBothStreams(data, size, ReadDDS);
    return 0;
}

static void Put(FuzzBytes *bytes, GeUInt32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes->push_back((uint8_t)(value >> shift));
}

// A header for width x height with the pixel format words, the level count
// (0: no mip chain), the cube faces or volume cap, and a volume's depth (0:
// none).
static FuzzBytes Header(GeUInt32 width, GeUInt32 height, const GeUInt32 format[7], GeUInt32 levels, GeUInt32 caps2,
                        GeUInt32 depth = 0)
{
    FuzzBytes bytes;
    Put(&bytes, 0x20534444);
    Put(&bytes, 124);
    Put(&bytes, 0x1007 | (levels ? 0x20000 : 0) | (depth ? 0x800000 : 0));
    Put(&bytes, height);
    Put(&bytes, width);
    Put(&bytes, 0);
    Put(&bytes, depth);
    Put(&bytes, levels);
    for (int n = 0; n < 11; n++)
        Put(&bytes, 0);
    Put(&bytes, 32);
    for (int n = 0; n < 7; n++)
        Put(&bytes, format[n]);
    Put(&bytes, caps2 ? 0x1008 : 0x1000);
    Put(&bytes, caps2);
    for (int n = 0; n < 3; n++)
        Put(&bytes, 0);
    return bytes;
}

static FuzzBytes WithData(FuzzBytes bytes, size_t count)
{
    for (size_t n = 0; n < count; n++)
        bytes.push_back((uint8_t)(n * 29 + 7));
    return bytes;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    const GeUInt32 dxt1[7] = {4, 0x31545844, 0, 0, 0, 0, 0};
    const GeUInt32 dxt5[7] = {4, 0x35545844, 0, 0, 0, 0, 0};
    const GeUInt32 argb[7] = {0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    const GeUInt32 xrgb[7] = {0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0};
    const GeUInt32 pal8[7] = {0x20, 0, 8, 0, 0, 0, 0};
    const GeUInt32 l16[7] = {0x20000, 0, 16, 0xFFFF, 0, 0, 0};
    seeds->push_back(WithData(Header(8, 8, dxt1, 4, 0), 32 + 8 + 8 + 8));
    seeds->push_back(WithData(Header(8, 8, dxt5, 0, 0), 64));
    // Levels 6 and 3 pixels high hold partial rows of blocks: 9 + 4 + 1 + 1
    // blocks, and a cube of 24 x 24 faces 36 + 9 + 4 + 1 + 1 a face.
    seeds->push_back(WithData(Header(12, 12, dxt1, 4, 0), (9 + 4 + 1 + 1) * 8));
    seeds->push_back(WithData(Header(24, 24, dxt5, 5, 0xFE00), 6 * (36 + 9 + 4 + 1 + 1) * 16));
    // A cube counting more levels than 4 x 4 faces allow: each face stores six
    // levels, three of them 1 x 1 past the raster's.
    seeds->push_back(WithData(Header(4, 4, dxt1, 6, 0xFE00), 6 * 6 * 8));
    // A volume of two 4 x 4 slices, refused.
    seeds->push_back(WithData(Header(4, 4, dxt1, 0, 0x200000, 2), 2 * 8));
    seeds->push_back(WithData(Header(4, 4, argb, 3, 0), 64 + 16 + 4));
    seeds->push_back(WithData(Header(4, 4, xrgb, 0, 0xFE00), 6 * 64));
    seeds->push_back(WithData(Header(4, 4, pal8, 0, 0), 1024 + 16));
    seeds->push_back(WithData(Header(4, 2, l16, 0, 0), 16));
}

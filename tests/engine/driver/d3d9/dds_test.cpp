// DDS textures: the DXT block decoders bit for bit, files of each format the
// tests build read straight into device textures (mip chains and cube maps
// too), files the device cannot hold converted in software, and short or
// corrupted files refused.
#include "support/d3d9fixture.h"
#include "support/streamtest.h"

#include "driver/d3d9/d3d9dds.h"
#include "driver/d3d9/d3d9pixel.h"
#include "driver/d3d9/d3d9raster.h"
#include "geimage.h"
#include "geraster.h"
#include "getexture.h"
#include "tool/fsyst/gtfsmgr.h"
#include "tool/fsyst/gtwinfs.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace
{
GeRGBA Rgba(GeUInt8 r, GeUInt8 g, GeUInt8 b, GeUInt8 a)
{
    return {r, g, b, a};
}

// Two colours match only when all four channels are equal.
bool Same(const GeRGBA &a, const GeRGBA &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

TEST(DXTDecodeTest, ColourBlocks)
{
    // c0 = 0xFFFF, c1 = 0: four colours; row 0 holds indices 0, 1, 2, 3.
    const GeUInt8 fourColors[8] = {0xFF, 0xFF, 0x00, 0x00, 0xE4, 0, 0, 0};
    GeRGBA pixels[16] = {};
    // c0 = 0xFFFF above c1 = 0 selects four colours. White in 565 expands to 248, 252, 248 (31 <<
    // 3, 63 << 2). Index 2 is (2 x c0 + c1) / 3 = 165, 168, 165, and index 3 is (c0 + 2 x c1) / 3
    // = 82, 84, 82. The call returns false for this block and true for the three-colour one below.
    EXPECT_FALSE(_geD3D9DecompressDXT1(4, 4, pixels, fourColors));
    EXPECT_TRUE(Same(pixels[0], Rgba(248, 252, 248, 255)));
    EXPECT_TRUE(Same(pixels[1], Rgba(0, 0, 0, 255)));
    EXPECT_TRUE(Same(pixels[2], Rgba(165, 168, 165, 255)));
    EXPECT_TRUE(Same(pixels[3], Rgba(82, 84, 82, 255)));

    // c0 and c1 are both 0xF800, and c0 not above c1 selects three colours. Index 2 is their mean,
    // red 248, and index 3 is transparent black.
    const GeUInt8 threeColors[8] = {0x00, 0xF8, 0x00, 0xF8, 0xE4, 0, 0, 0};
    EXPECT_TRUE(_geD3D9DecompressDXT1(4, 4, pixels, threeColors));
    EXPECT_TRUE(Same(pixels[2], Rgba(248, 0, 0, 255)));
    EXPECT_TRUE(Same(pixels[3], Rgba(0, 0, 0, 0)));

    // DXT3: explicit alpha 8 on every pixel; the three-colour index 3 is black.
    GeUInt8 dxt3[16];
    // Eight bytes of 0x88 give every pixel the 4-bit alpha 8, which expands to 0x88 (8 x 17).
    std::memset(dxt3, 0x88, 8);
    std::memcpy(dxt3 + 8, threeColors, 8);
    _geD3D9DecompressDXT3(4, 4, pixels, dxt3);
    EXPECT_TRUE(Same(pixels[3], Rgba(0, 0, 0, 0x88)));
    EXPECT_TRUE(Same(pixels[15], Rgba(248, 0, 0, 0x88)));
}

TEST(DXTDecodeTest, InterpolatedAlpha)
{
    struct Case
    {
        GeUInt8 a0, a1;
        GeUInt32 index;
        GeUInt8 alpha;
    };
    // With a0 above a1, eight alphas are interpolated: index 2 is (6 x 255 + 0) / 7 = 218 and
    // index 7 is 255 / 7 = 36. With a0 not above a1 there are six, index 6 is fixed at 0 and 7 at
    // 255, and index 2 is 255 / 5 = 51.
    const Case cases[] = {{255, 0, 2, 218}, {255, 0, 7, 36}, {0, 255, 6, 0}, {0, 255, 7, 255}, {0, 255, 2, 51}};
    for (const Case &c : cases)
    {
        // Pixel 0 takes the index.
        GeUInt8 block[16] = {c.a0, c.a1, (GeUInt8)c.index, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
        GeRGBA pixels[16] = {};
        // Byte 2's low three bits are pixel 0's alpha index. The colour half has c0 = c1 = 0xFFFF
        // and every index 0, so red stays 248.
        _geD3D9DecompressDXT5(4, 4, pixels, block);
        EXPECT_EQ(pixels[0].alpha, c.alpha) << (int)c.a0 << " " << c.index;
        EXPECT_EQ(pixels[0].red, 248) << "the colours stay";
    }
}

TEST(DXTDecodeTest, OnlyWholeBlocksAreDecoded)
{
    GeUInt8 blocks[8 * 4];
    // Every block's c0 is 0xFFFF with all indices 0, so decoded pixels read red 248 and untouched
    // ones keep the 0x11 fill.
    std::memset(blocks, 0, sizeof(blocks));
    for (int n = 0; n < 4; n++)
    {
        blocks[n * 8] = 0xFF;
        blocks[n * 8 + 1] = 0xFF;
    }
    GeRGBA pixels[36];
    std::memset(pixels, 0x11, sizeof(pixels));
    // In a 6 x 6 picture only the top-left 4 x 4 block is whole. Pixel (3, 3) lies inside it,
    // while (4, 0) and (0, 4) fall in partial blocks.
    _geD3D9DecompressDXT1(6, 6, pixels, blocks);
    EXPECT_EQ(pixels[0].red, 248);
    EXPECT_EQ(pixels[3 * 6 + 3].red, 248);
    EXPECT_EQ(pixels[4].red, 0x11) << "the partial block on the right is not written";
    EXPECT_EQ(pixels[4 * 6].red, 0x11);
    std::memset(pixels, 0x11, sizeof(pixels));
    // A 2 x 2 picture holds no whole block, so nothing is written.
    EXPECT_FALSE(_geD3D9DecompressDXT1(2, 2, pixels, blocks));
    EXPECT_EQ(pixels[0].red, 0x11);

    // 10 x 8: stored rows of three blocks, the third partial; block n is red
    // (n + 1) x 8, so the second row's first block is the fourth stored.
    GeUInt8 rows[8 * 6] = {};
    for (int n = 0; n < 6; n++)
    {
        // Byte n x 8 + 1 is the high byte of block n's c0, so (n + 1) << 3 there puts n + 1 in the
        // 5-bit red field, decoded as (n + 1) x 8.
        rows[n * 8 + 1] = (GeUInt8)((n + 1) << 3);
    }
    GeRGBA wide[10 * 8];
    std::memset(wide, 0x11, sizeof(wide));
    // Two whole blocks are decoded per row. (4, 0) is block 1, red 16; (0, 4) is stored block 3,
    // red 32; (4, 4) is block 4, red 40; (8, 4) lies in the partial column and keeps 0x11.
    _geD3D9DecompressDXT1(10, 8, wide, rows);
    EXPECT_EQ(wide[4].red, 16);
    EXPECT_EQ(wide[4 * 10].red, 32);
    EXPECT_EQ(wide[4 * 10 + 4].red, 40);
    EXPECT_EQ(wide[4 * 10 + 8].red, 0x11);
}

// A DDS file: magic, header, then the data the test appends.
struct DDSFormat
{
    // Pixel format fields in the order the header writes them: flags, FourCC, bits per pixel, then
    // the red, green, blue and alpha masks.
    GeUInt32 pixelFlags, fourCC, bitCount, red, green, blue, alpha;
};

// Writes the 4-byte magic and the 124-byte header, 128 bytes in all, so data starts at offset 128.
// Offsets the tests poke: 8 flags, 12 height, 16 width, 20 pitch or linear size, 24 depth, 28
// level count, 80 pixel format flags, 84 FourCC.
Bytes DDSHeader(GeUInt32 width, GeUInt32 height, const DDSFormat &format, GeUInt32 levels = 0, GeUInt32 caps2 = 0,
                GeUInt32 pitch = 0, GeUInt32 extraFlags = 0)
{
    Bytes bytes;
    PutU32(&bytes, 0x20534444);
    PutU32(&bytes, 124);
    PutU32(&bytes, 0x1007 | (levels != 0 ? 0x20000 : 0) | extraFlags);
    PutU32(&bytes, height);
    PutU32(&bytes, width);
    PutU32(&bytes, pitch);
    // The depth is written as 0; the volume cases poke offset 24 afterwards.
    PutU32(&bytes, 0);
    PutU32(&bytes, levels);
    PutZeros(&bytes, 44);
    PutU32(&bytes, 32);
    PutU32(&bytes, format.pixelFlags);
    PutU32(&bytes, format.fourCC);
    PutU32(&bytes, format.bitCount);
    PutU32(&bytes, format.red);
    PutU32(&bytes, format.green);
    PutU32(&bytes, format.blue);
    PutU32(&bytes, format.alpha);
    PutU32(&bytes, caps2 != 0 ? 0x1008 : 0x1000);
    PutU32(&bytes, caps2);
    PutZeros(&bytes, 12);
    return bytes;
}

void PutPattern(Bytes *bytes, size_t count, GeUInt8 seed)
{
    for (size_t n = 0; n < count; n++)
    {
        // Byte n is n x 13 + seed, wrapping at 256: seed 1 gives 1, 14, 27 and so on. Because 13
        // is odd, the pattern repeats only every 256 bytes.
        bytes->push_back((GeUInt8)(n * 13 + seed));
    }
}

// pixelFlags 4 marks a FourCC format, the value MakeChain tests to use block sizes.
const DDSFormat DXT1 = {4, 0x31545844, 0, 0, 0, 0, 0};
const DDSFormat DXT3 = {4, 0x33545844, 0, 0, 0, 0, 0};
const DDSFormat DXT5 = {4, 0x35545844, 0, 0, 0, 0, 0};

// A mipmapped file of one face or a whole cube, stored as the DDS format
// lays it out: a DXT level covered by whole 4 x 4 blocks, ceil(w / 4) x
// ceil(h / 4) of them, an uncompressed one by its pixels. Every block (or
// pixel, of 3 bytes or more) begins with its face, level and place, so that a
// level read from another's bytes cannot match.
struct LevelChain
{
    Bytes file;
    std::vector<std::vector<Bytes>> levels; // [face][level], as written
};

LevelChain MakeChain(const DDSFormat &format, GeUInt32 width, GeUInt32 height, GeUInt32 levels, bool cube)
{
    LevelChain chain{DDSHeader(width, height, format, levels, cube ? 0xFE00 : 0), {}};
    const bool dxt = format.pixelFlags == 4;
    // A unit is 8 bytes for a DXT1 block, 16 for a DXT3 or DXT5 block and bitCount / 8 for an
    // uncompressed pixel.
    const size_t unitBytes = !dxt ? format.bitCount / 8 : format.fourCC == DXT1.fourCC ? 8 : 16;
    for (GeUInt8 face = 0; face < (cube ? 6 : 1); face++)
    {
        chain.levels.emplace_back();
        for (GeUInt8 level = 0; level < levels; level++)
        {
            // Each level halves the side, stopping at 1.
            const GeUInt32 w = (width >> level) > 0 ? width >> level : 1;
            const GeUInt32 h = (height >> level) > 0 ? height >> level : 1;
            // DXT levels round up to whole blocks: a 6 x 6 level has (6 + 3) / 4 = 2 blocks each
            // way, 4 in all.
            const size_t units = dxt ? (size_t)((w + 3) / 4) * ((h + 3) / 4) : (size_t)w * h;
            Bytes bytes;
            for (size_t unit = 0; unit < units; unit++)
            {
                bytes.insert(bytes.end(), {face, level, (GeUInt8)unit});
                PutPattern(&bytes, unitBytes - 3, (GeUInt8)(unit * 5 + level * 40 + face));
            }
            chain.levels.back().push_back(bytes);
            // Each face is written whole, level after level, before the next face, which is the
            // order the reader consumes.
            chain.file.insert(chain.file.end(), bytes.begin(), bytes.end());
        }
    }
    return chain;
}
const DDSFormat ARGB = {0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
const DDSFormat XRGB = {0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0};
const DDSFormat RGB565 = {0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0};
const DDSFormat ARGB1555 = {0x41, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000};
const DDSFormat ARGB4444 = {0x41, 0, 16, 0xF00, 0xF0, 0xF, 0xF000};
const DDSFormat RGB888 = {0x40, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0};
const DDSFormat LUM8 = {0x20000, 0, 8, 0xFF, 0, 0, 0};
const DDSFormat ALPHA8 = {0x2, 0, 8, 0, 0, 0, 0xFF};
const DDSFormat LUMALPHA = {0x20001, 0, 16, 0xFF, 0, 0, 0xFF00};
const DDSFormat PAL8 = {0x20, 0, 8, 0, 0, 0, 0};

class DDSTest : public D3D9EngineTest
{
  protected:
    // Lets the device take P8 textures, which the palette case needs.
    void ConfigureDevice() override { D3D9TestSetFormatSupport(D3DFMT_P8, D3D9_TEST_FORMAT_TEXTURE); }
    void TearDown() override
    {
        // Every raster that Read returned is destroyed here, so the tests do not destroy their
        // own.
        for (GeRaster *raster : rasters)
        {
            GeRasterDestroy(raster);
        }
        D3D9EngineTest::TearDown();
    }
    GeRaster *Read(const Bytes &bytes)
    {
        // Reads from the bytes in memory; a NULL result is not recorded.
        MemoryReader reader(bytes);
        GeRaster *raster = GeD3D9RasterStreamReadDDS(reader.stream());
        if (raster != NULL)
        {
            rasters.push_back(raster);
        }
        return raster;
    }
    // Locks a level for reading and copies its first bytes; the count given has to fit within the
    // level.
    static std::vector<GeUInt8> Level(GeRaster *raster, GeInt32 level, size_t bytes)
    {
        const GeUInt8 *pixels = GeRasterLock(raster, (GeUInt8)level, geRASTERLOCKREAD);
        EXPECT_NE(pixels, (const GeUInt8 *)NULL);
        std::vector<GeUInt8> copy(pixels, pixels + bytes);
        GeRasterUnlock(raster);
        return copy;
    }
    std::vector<GeRaster *> rasters;
};

TEST_F(DDSTest, EachFormatIsReadStraightIntoTheDevice)
{
    struct Case
    {
        const char *what;
        DDSFormat format;
        size_t bytes; // of an 8 x 8 level
        D3DFORMAT d3dFormat;
        GeUInt8 alpha;
    };
    // Sizes follow from 8 x 8: DXT1 is 2 x 2 blocks of 8 bytes = 32, and A8R8G8B8 is 64 pixels of
    // 4 bytes = 256.
    const Case cases[] = {
        {"DXT1", DXT1, 32, D3DFMT_DXT1, 0},
        {"DXT3", DXT3, 64, D3DFMT_DXT3, 1},
        {"DXT5", DXT5, 64, D3DFMT_DXT5, 1},
        {"A8R8G8B8", ARGB, 256, D3DFMT_A8R8G8B8, 1},
        {"X8R8G8B8", XRGB, 256, D3DFMT_X8R8G8B8, 0},
        {"R5G6B5", RGB565, 128, D3DFMT_R5G6B5, 0},
        {"A1R5G5B5", ARGB1555, 128, D3DFMT_A1R5G5B5, 1},
        {"A4R4G4B4", ARGB4444, 128, D3DFMT_A4R4G4B4, 1},
        {"R8G8B8", RGB888, 192, D3DFMT_R8G8B8, 0},
        {"L8", LUM8, 64, D3DFMT_L8, 0},
        {"A8", ALPHA8, 64, D3DFMT_A8, 1},
        {"A8L8", LUMALPHA, 128, D3DFMT_A8L8, 1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes file = DDSHeader(8, 8, c.format);
        const size_t start = file.size();
        PutPattern(&file, c.bytes, 1);
        // A DXT1 block with c0 not above c1 can decode with transparency. Setting c0's high byte
        // to 0xFF and c1's to 0x00 keeps every block opaque, matching the expected alpha of 0.
        if (c.d3dFormat == D3DFMT_DXT1)
        {
            // Opaque blocks: c0 above c1.
            for (size_t block = start; block < file.size(); block += 8)
            {
                file[block + 1] = 0xFF;
                file[block + 3] = 0x00;
            }
        }
        GeRaster *raster = Read(file);
        ASSERT_NE(raster, (GeRaster *)NULL);
        EXPECT_EQ(GED3D9RASTEREXT(raster)->d3dFormat, c.d3dFormat);
        EXPECT_EQ(GED3D9RASTEREXT(raster)->alpha, c.alpha);
        // Level 0 must hold exactly the bytes after the header, so the data reached the device
        // unconverted.
        EXPECT_EQ(Level(raster, 0, c.bytes), std::vector<GeUInt8>(file.begin() + (long)start, file.end()));
    }
}

TEST_F(DDSTest, AnOpaqueDXT1MipChainIs565AndATransparentOne1555)
{
    for (bool transparent : {false, true})
    {
        // 16 x 16 DXT1 in five levels: 16 blocks (128 bytes), 4 blocks (32), then one block each
        // for 4 x 4, 2 x 2 and 1 x 1.
        Bytes file = DDSHeader(16, 16, DXT1, 5);
        const size_t start = file.size();
        PutPattern(&file, 128 + 32 + 8 + 8 + 8, 3);
        for (size_t block = start; block < file.size(); block += 8)
        {
            file[block + 1] = 0xFF;
            file[block + 3] = 0x00;
        }
        // Changing only the last block switches the format, so blocks of the smallest level count
        // toward the choice too.
        if (transparent)
        {
            // The 1 x 1 level's block: three colours, its first pixel index 3.
            const size_t last = file.size() - 8;
            file[last + 1] = 0x00;
            file[last + 3] = 0xFF;
            file[last + 4] = 0x03;
        }
        GeRaster *raster = Read(file);
        ASSERT_NE(raster, (GeRaster *)NULL);
        EXPECT_EQ(GeRasterGetNumLevels(raster), 5);
        EXPECT_EQ(GeRasterGetFormat(raster) & geRASTERFORMATPIXELFORMATMASK,
                  transparent ? geRASTERFORMAT1555 : geRASTERFORMAT565);
        EXPECT_EQ(GED3D9RASTEREXT(raster)->alpha, transparent ? 1 : 0);
        EXPECT_EQ(GED3D9RASTEREXT(raster)->compressed, 1);
        EXPECT_TRUE(GeD3D9RasterIsCompressed(raster));
        // Level 2, the 4 x 4 one, is the single block after 128 + 32 = 160 bytes.
        EXPECT_EQ(Level(raster, 2, 8),
                  std::vector<GeUInt8>(file.begin() + (long)start + 160, file.begin() + (long)start + 168));
    }
}

TEST_F(DDSTest, CubeMapsReadTheirFacesInOrder)
{
    // Faces +X, -X and +Z only.
    Bytes file = DDSHeader(4, 4, XRGB, 0, 0x200 | 0x400 | 0x800 | 0x4000);
    for (GeUInt8 face = 0; face < 3; face++)
    {
        PutPattern(&file, 64, (GeUInt8)(face * 50));
    }
    GeRaster *raster = Read(file);
    ASSERT_NE(raster, (GeRaster *)NULL);
    GeD3D9RasterExt *ext = GED3D9RASTEREXT(raster);
    EXPECT_EQ(ext->cube, 1);
    // face follows Direct3D's face order, where 4 is +Z and 1 is -X; setting it chooses the face
    // that Level locks.
    ext->face = 4;
    EXPECT_EQ(Level(raster, 0, 1)[0], 100) << "+Z holds the third face stored";
    ext->face = 1;
    EXPECT_EQ(Level(raster, 0, 1)[0], 50);
    ext->face = 2;
    EXPECT_EQ(Level(raster, 0, 1)[0], 0) << "+Y was not in the file";
}

// Cube faces are square: a cube file taller or wider than square is refused,
// with enough bytes for either side's faces.
TEST_F(DDSTest, CubeMapsThatAreNotSquareAreRefused)
{
    for (size_t side : {12u, 16u}) // the height, then the width
    {
        SCOPED_TRACE(side);
        Bytes file = DDSHeader(4, 4, XRGB, 0, 0x200 | 0xFC00);
        // Offset 12 is the height and 16 the width, so each pass makes one side 254 while the
        // other stays 4.
        PokeU32(&file, side, 254);
        // Six faces of 254 x 4 pixels at 4 bytes each suffice for either shape, so the refusal
        // comes from the shape, not from missing bytes.
        PutPattern(&file, 6 * 254 * 4 * 4, 1);
        reports.Clear();
        EXPECT_EQ(Read(file), (GeRaster *)NULL);
        EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GeD3D9RasterStreamReadDDS",
                                "Cube texture faces are not square"));
    }
}

// Volume textures (the volume cap, or a depth of 2 or more that the depth
// flag makes valid) are refused whole: the reader makes 2D and cube rasters
// only. A depth the header does not mark valid, or of 1, is a plain texture.
TEST_F(DDSTest, VolumeTexturesAreRefused)
{
    struct Case
    {
        const char *what;
        DDSFormat format;
        size_t slice; // bytes of one 4 x 4 slice
        GeUInt32 caps2, flags, depth;
        bool volume;
    };
    const Case cases[] = {
        {"DXT1, the volume cap and a depth of 2", DXT1, 8, 0x200000, 0x800000, 2, true},
        {"X8R8G8B8, the volume cap and a depth of 4", XRGB, 64, 0x200000, 0x800000, 4, true},
        {"DXT5, a depth of 2 without the cap", DXT5, 16, 0, 0x800000, 2, true},
        {"X8R8G8B8, the volume cap without a depth", XRGB, 64, 0x200000, 0, 0, true},
        {"X8R8G8B8, a depth of 1", XRGB, 64, 0, 0x800000, 1, false},
        {"DXT1, a depth of 3 without the depth flag", DXT1, 8, 0, 0, 3, false},
    };
    // Two cases are read as plain textures. Their rasters live until teardown, so the count rises
    // by exactly 2.
    const GeInt32 rasters = _geD3D9RasterCounts.NumTextureRasters;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes file = DDSHeader(4, 4, c.format, 0, c.caps2, 0, c.flags);
        PokeU32(&file, 24, c.depth);
        // Every slice is supplied, so a refused volume is not refused for being short.
        PutPattern(&file, c.slice * (c.depth > 1 ? c.depth : 1), 3);
        reports.Clear();
        LogClear();
        GeRaster *raster = Read(file);
        const bool refused = reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GeD3D9RasterStreamReadDDS",
                                         "Volume texture not supported");
        if (c.volume)
        {
            EXPECT_EQ(raster, (GeRaster *)NULL);
            EXPECT_TRUE(refused);
            // A refused volume creates no texture of either kind.
            EXPECT_EQ(LogCount("CreateTexture") + LogCount("CreateCubeTexture"), 0);
        }
        else
        {
            ASSERT_NE(raster, (GeRaster *)NULL);
            EXPECT_FALSE(refused);
            // The plain read takes its first slice from offset 128, straight after the header.
            EXPECT_EQ(Level(raster, 0, c.slice), Bytes(file.begin() + 128, file.begin() + 128 + (long)c.slice));
        }
    }
    EXPECT_EQ(_geD3D9RasterCounts.NumTextureRasters, rasters + 2) << "the volumes left nothing behind";
}

TEST_F(DDSTest, CubeMapsWithoutCubeMipFilteringKeepOneLevelPerFace)
{
    // The cap is restored right after the read, before any assertion, so later tests see the
    // device's own value.
    const DWORD saved = _GeD3D9DeviceCaps.CubeTextureFilterCaps;
    _GeD3D9DeviceCaps.CubeTextureFilterCaps = 0;
    // 4 x 4 XRGB with three levels is 64 + 16 + 4 bytes per face, and face 5's data begins with
    // its seed, 100.
    Bytes file = DDSHeader(4, 4, XRGB, 3, 0xFE00);
    for (GeUInt8 face = 0; face < 6; face++)
    {
        PutPattern(&file, 64 + 16 + 4, (GeUInt8)(face * 20));
    }
    reports.Clear();
    GeRaster *raster = Read(file);
    _GeD3D9DeviceCaps.CubeTextureFilterCaps = saved;
    ASSERT_NE(raster, (GeRaster *)NULL);
    // Dropping the lower levels is reported as a message.
    EXPECT_FALSE(reports.Messages(geDEBUGMESSAGETYPEMESSAGE).empty());
    GED3D9RASTEREXT(raster)->face = 5;
    // Reading 100 at face 5 shows that the two lower levels of faces 0 to 4 were skipped by their
    // full sizes.
    EXPECT_EQ(Level(raster, 0, 1)[0], 100) << "the skipped levels were passed over";
}

// Levels 6, 10, 18, 12 or 3 pixels high (and as wide) hold a partial last
// row (and column) of blocks: each is read whole, so every later level and
// face starts where the file has it.
TEST_F(DDSTest, EveryLevelOfEveryFaceIsReadFromItsOwnBlocks)
{
    struct Case
    {
        const char *what;
        DDSFormat format;
        GeUInt32 width, height, levels;
        bool cube;
    };
    // For example, 20 x 20 DXT3 has levels 20, 10, 5, 2 and 1, stored as 25, 9, 4, 1 and 1 blocks
    // of 16 bytes.
    const Case cases[] = {
        {"12 x 12 DXT1", DXT1, 12, 12, 4, false},   {"20 x 20 DXT3", DXT3, 20, 20, 5, false},
        {"36 x 36 DXT5", DXT5, 36, 36, 6, false},   {"8 x 24 DXT1", DXT1, 8, 24, 5, false},
        {"16 x 12 DXT3", DXT3, 16, 12, 5, false},   {"24 x 24 DXT1 cube", DXT1, 24, 24, 5, true},
        {"24 x 24 DXT5 cube", DXT5, 24, 24, 5, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        const LevelChain chain = MakeChain(c.format, c.width, c.height, c.levels, c.cube);
        GeRaster *raster = Read(chain.file);
        ASSERT_NE(raster, (GeRaster *)NULL);
        // Every level the header counts is kept, since none of these chains goes below 1 x 1.
        EXPECT_EQ(GeRasterGetNumLevels(raster), (GeInt32)c.levels);
        for (size_t face = 0; face < chain.levels.size(); face++)
        {
            // Each stored face is selected in turn; a non-cube chain has face 0 alone.
            GED3D9RASTEREXT(raster)->face = (GeUInt8)face;
            for (size_t level = 0; level < c.levels; level++)
            {
                const Bytes &written = chain.levels[face][level];
                EXPECT_EQ(Level(raster, (GeInt32)level, written.size()), written)
                    << "face " << face << " level " << level;
            }
        }
    }
}

// Without cube mip filtering each face keeps its top level, and the levels
// below it are passed over by their whole blocks.
TEST_F(DDSTest, SkippedCubeLevelsArePassedOverByTheirWholeBlocks)
{
    const DWORD saved = _GeD3D9DeviceCaps.CubeTextureFilterCaps;
    _GeD3D9DeviceCaps.CubeTextureFilterCaps = 0;
    // Each face has levels of 24, 12, 6, 3 and 1 pixels, that is 36, 9, 4, 1 and 1 blocks of 8
    // bytes; only the first 36 blocks are kept.
    const LevelChain chain = MakeChain(DXT1, 24, 24, 5, true);
    GeRaster *raster = Read(chain.file);
    _GeD3D9DeviceCaps.CubeTextureFilterCaps = saved;
    ASSERT_NE(raster, (GeRaster *)NULL);
    for (GeUInt8 face = 0; face < 6; face++)
    {
        GED3D9RASTEREXT(raster)->face = face;
        // Each face keeps level 0 alone. Face 5 matching shows the 15 blocks of every earlier
        // face's lower levels were skipped.
        EXPECT_EQ(Level(raster, 0, chain.levels[face][0].size()), chain.levels[face][0]) << "face " << (int)face;
    }
}

// A header may count more levels than halving the side down to 1 x 1 gives:
// the raster has the levels the size allows, each face is read from its own
// bytes and its further 1 x 1 levels are passed over on the way to the next
// face. A plain texture of the same count reads alike. Cube levels without
// cube mip filtering are passed over by the bytes the file stores them in.
TEST_F(DDSTest, LevelsPastWhatTheSizeAllowsArePassedOverFaceByFace)
{
    struct Case
    {
        const char *what;
        DDSFormat format;
        GeUInt32 side, levels, rasterLevels;
        bool cube;
    };
    // rasterLevels is what the side allows: 4 gives 4, 2, 1; 8 and 12 each give four, such as 12,
    // 6, 3, 1.
    const Case cases[] = {
        {"4 x 4 DXT1 cube, 6 levels", DXT1, 4, 6, 3, true},
        {"4 x 4 DXT5 cube, 6 levels", DXT5, 4, 6, 3, true},
        {"8 x 8 DXT1 cube, 7 levels", DXT1, 8, 7, 4, true},
        {"8 x 8 DXT5 cube, 7 levels", DXT5, 8, 7, 4, true},
        {"12 x 12 DXT1 cube, 7 levels", DXT1, 12, 7, 4, true},
        {"12 x 12 DXT5 cube, 7 levels", DXT5, 12, 7, 4, true},
        {"4 x 4 X8R8G8B8 cube, 6 levels", XRGB, 4, 6, 3, true},
        {"8 x 8 R8G8B8 cube, 7 levels", RGB888, 8, 7, 4, true},
        {"12 x 12 X8R8G8B8 cube, 7 levels", XRGB, 12, 7, 4, true},
        {"4 x 4 DXT1, 6 levels", DXT1, 4, 6, 3, false},
        {"12 x 12 DXT5, 7 levels", DXT5, 12, 7, 4, false},
        {"8 x 8 X8R8G8B8, 7 levels", XRGB, 8, 7, 4, false},
    };
    const DWORD saved = _GeD3D9DeviceCaps.CubeTextureFilterCaps;
    for (const Case &c : cases)
    {
        for (bool cubeMipFiltering : {true, false})
        {
            SCOPED_TRACE(std::string(c.what) + (cubeMipFiltering ? "" : ", no cube mip filtering"));
            const LevelChain chain = MakeChain(c.format, c.side, c.side, c.levels, c.cube);
            _GeD3D9DeviceCaps.CubeTextureFilterCaps = cubeMipFiltering ? saved : 0;
            GeRaster *raster = Read(chain.file);
            _GeD3D9DeviceCaps.CubeTextureFilterCaps = saved;
            ASSERT_NE(raster, (GeRaster *)NULL);
            // Without cube mip filtering a cube keeps one level, whatever the size allows.
            const GeInt32 levels = c.cube && !cubeMipFiltering ? 1 : (GeInt32)c.rasterLevels;
            EXPECT_EQ(GeRasterGetNumLevels(raster), levels);
            for (size_t face = 0; face < chain.levels.size(); face++)
            {
                GED3D9RASTEREXT(raster)->face = (GeUInt8)face;
                for (GeInt32 level = 0; level < levels; level++)
                {
                    const Bytes &written = chain.levels[face][(size_t)level];
                    EXPECT_EQ(Level(raster, level, written.size()), written) << "face " << face << " level " << level;
                }
            }
            // Every face's levels up to the last face's are needed.
            const size_t needed = chain.file.size() - (c.levels - c.rasterLevels) * chain.levels.back().back().size();
            // Cutting 1 byte, or one more byte than a top level, must each make the read return
            // NULL.
            for (size_t cut : {(size_t)1, chain.levels.back()[0].size() + 1})
            {
                EXPECT_EQ(Read(Bytes(chain.file.begin(), chain.file.begin() + (long)(needed - cut))), (GeRaster *)NULL)
                    << cut << " bytes short";
            }
        }
    }
}

// A level stored without its partial last row of blocks, read or passed
// over, leaves the file short of the levels after it.
TEST_F(DDSTest, ALevelWithoutItsLastRowOfBlocksEndsTheFileEarly)
{
    struct Case
    {
        const char *what;
        LevelChain chain;
        size_t face, level, rows; // the level cut short, and its rows of blocks
        bool cubeMipFiltering;
    };
    // rows counts the rows of blocks in the shortened level: a 6 x 6 level has 2 and a 10 x 10
    // level has 3.
    const Case cases[] = {
        {"12 x 12 DXT1, its 6 x 6 level read", MakeChain(DXT1, 12, 12, 4, false), 0, 1, 2, true},
        {"20 x 20 DXT5, its 10 x 10 level read", MakeChain(DXT5, 20, 20, 5, false), 0, 1, 3, true},
        {"24 x 24 DXT1 cube, its last 6 x 6 level passed over", MakeChain(DXT1, 24, 24, 5, true), 5, 2, 2, false},
    };
    const DWORD saved = _GeD3D9DeviceCaps.CubeTextureFilterCaps;
    const GeInt32 rasters = _geD3D9RasterCounts.NumTextureRasters;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // The level's last row: its blocks end where the next level begins.
        size_t end = c.chain.file.size();
        // Steps back over everything stored after the target level. For 12 x 12 DXT1, levels of
        // 72, 32, 8 and 8 bytes with level 1 as the target, end = 120 - 8 - 8 = 104, and its last
        // row is 32 / 2 = 16 bytes, bytes 88 to 104.
        for (size_t face = c.chain.levels.size(); face-- > c.face;)
        {
            for (size_t level = c.chain.levels[face].size(); level-- > (face == c.face ? c.level + 1 : 0);)
            {
                end -= c.chain.levels[face][level].size();
            }
        }
        const size_t rowBytes = c.chain.levels[c.face][c.level].size() / c.rows;
        Bytes file = c.chain.file;
        file.erase(file.begin() + (long)(end - rowBytes), file.begin() + (long)end);
        _GeD3D9DeviceCaps.CubeTextureFilterCaps = c.cubeMipFiltering ? saved : 0;
        // Clears any earlier error so the one taken after the read belongs to this read.
        TakeError();
        EXPECT_EQ(Read(file), (GeRaster *)NULL);
        EXPECT_EQ(TakeError().errorCode, E_GE_ENDOFSTREAM);
        _GeD3D9DeviceCaps.CubeTextureFilterCaps = saved;
    }
    // Failed reads leave no texture counted.
    EXPECT_EQ(_geD3D9RasterCounts.NumTextureRasters, rasters) << "nothing left behind";
}

class DDSNoDXTTest : public DDSTest
{
  protected:
    // A device profile without DXT formats, so compressed files go through the software decoder.
    void ConfigureDevice() override { D3D9TestSetProfile(D3D9_TEST_PROFILE_NO_DXT); }
};

TEST_F(DDSNoDXTTest, CompressedFilesAreDecodedIntoAFormatTheDeviceHas)
{
    // 8 x 8 DXT1 in four levels takes 4 + 1 + 1 + 1 blocks.
    Bytes file = DDSHeader(8, 8, DXT1, 4);
    // Every block: c0 red, c1 blue, all pixels index 0.
    for (int block = 0; block < 4 + 1 + 1 + 1; block++)
    {
        // Little-endian, the low half 0xF800 is c0 and the high half 0x001F is c1; the zero word
        // that follows sets every index to 0, picking c0.
        PutU32(&file, 0x001FF800);
        PutU32(&file, 0);
    }
    reports.Clear();
    GeRaster *raster = Read(file);
    ASSERT_NE(raster, (GeRaster *)NULL);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GeD3D9RasterStreamReadDDS",
                            "Compressed texture format not supported, converting to a default texture format."));
    EXPECT_EQ(GeRasterGetFormat(raster) & geRASTERFORMATPIXELFORMATMASK, geRASTERFORMAT565);
    // The levels survive the decoding: the raster stays mipmapped but is no longer marked
    // compressed.
    EXPECT_NE(GeRasterGetFormat(raster) & geRASTERFORMATMIPMAP, 0);
    EXPECT_EQ(GED3D9RASTEREXT(raster)->compressed, 0);
    const std::vector<GeUInt8> pixels = Level(raster, 0, 2);
    // The first texel's two bytes, little-endian, make red 0xF800.
    EXPECT_EQ(pixels[0] | pixels[1] << 8, 0xF800);
}

// A top level with a partial column and row of blocks: the file holds all
// nine, and the whole ones are decoded from their own.
TEST_F(DDSNoDXTTest, ACompressedLevelWithPartialBlocksIsDecodedFromItsOwnBlocks)
{
    Bytes file = DDSHeader(10, 10, DXT1);
    // Block n: c0 red (n + 1) x 8, every pixel index 0.
    for (GeUInt32 block = 0; block < 9; block++)
    {
        // (block + 1) << 11 puts block + 1 in c0's red field, which the 565 result keeps
        // unchanged.
        PutU32(&file, (block + 1) << 11);
        PutU32(&file, 0);
    }
    // Nine blocks take 72 bytes; a file one block short is refused, even though the missing block
    // is partial and is never decoded.
    EXPECT_EQ(Read(Bytes(file.begin(), file.end() - 8)), (GeRaster *)NULL) << "the last block is missing";
    GeRaster *raster = Read(file);
    ASSERT_NE(raster, (GeRaster *)NULL);
    ASSERT_EQ(GeRasterGetFormat(raster) & geRASTERFORMATPIXELFORMATMASK, geRASTERFORMAT565);
    const std::vector<GeUInt8> pixels = Level(raster, 0, 10 * 10 * 2);
    const auto at = [&](size_t x, size_t y) { return pixels[(y * 10 + x) * 2] | pixels[(y * 10 + x) * 2 + 1] << 8; };
    // A stored row holds three blocks, so (4, 0) is block 1, (0, 4) block 3 and (7, 7) block 4.
    // (9, 9) lies in a partial block and reads 0.
    EXPECT_EQ(at(4, 0), 2 << 11);
    EXPECT_EQ(at(0, 4), 4 << 11) << "the second row of blocks begins with the fourth";
    EXPECT_EQ(at(7, 7), 5 << 11);
    EXPECT_EQ(at(9, 9), 0) << "partial blocks are not decoded";
}

// A picture of several rows and columns of blocks decoded in software:
// every texel of the raster is the colour (and alpha) that its own block and
// index give. Each block's two colours carry its place in red and green (blue
// tells them apart), and its pixels take index 0 or 1 (and an alpha) in a
// pattern of the block's own, so a block decoded from another's bytes or into
// another's place cannot match. Channels are multiples of 16, which 565 and
// 4444 hold exactly.
TEST_F(DDSNoDXTTest, EveryTexelOfSeveralRowsAndColumnsOfBlocksIsDecoded)
{
    struct Case
    {
        const char *what;
        DDSFormat format;
        GeUInt32 width, height;
    };
    const Case cases[] = {
        {"16 x 12 DXT1", DXT1, 16, 12}, {"24 x 20 DXT1", DXT1, 24, 20}, {"12 x 24 DXT1", DXT1, 12, 24},
        {"16 x 12 DXT3", DXT3, 16, 12}, {"24 x 20 DXT3", DXT3, 24, 20}, {"12 x 24 DXT3", DXT3, 12, 24},
        {"16 x 12 DXT5", DXT5, 16, 12}, {"24 x 20 DXT5", DXT5, 24, 20}, {"12 x 24 DXT5", DXT5, 12, 24},
    };
    // 565 keeps the top 5, 6 and 5 bits of the 8-bit channels; 4444 keeps the top nibble of each.
    const auto as565 = [](GeUInt32 r, GeUInt32 g, GeUInt32 b) { return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3; };
    const auto as4444 = [](GeUInt32 a, GeUInt32 r, GeUInt32 g, GeUInt32 b) {
        return (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        const bool dxt1 = c.format.fourCC == DXT1.fourCC;
        const bool dxt3 = c.format.fourCC == DXT3.fourCC;
        const GeUInt32 columns = c.width / 4;
        Bytes file = DDSHeader(c.width, c.height, c.format);
        std::vector<GeUInt32> expected(c.width * c.height);
        for (GeUInt32 block = 0; block < columns * (c.height / 4); block++)
        {
            // Red and green encode the block's place: block 17 has red 16 and green 0x90. Both are
            // multiples of 16, so 565 and 4444 keep them exactly.
            const GeUInt32 red = (block % 16) * 16;
            const GeUInt32 green = 0x80 + (block / 16) * 16;
            GeUInt64 alphaIndices = 0;
            GeUInt8 colorRows[4] = {};
            GeUInt8 explicitAlpha[8] = {};
            for (GeUInt32 pixel = 0; pixel < 16; pixel++)
            {
                // index picks c0 (blue 0xF0) or c1 (blue 0). Because c0's blue is higher, c0 is
                // above c1 and the block has four opaque colours.
                const GeUInt32 index = (block + pixel) % 3 == 0 ? 1 : 0;
                const GeUInt32 alphaIndex = (block + 2 * pixel) % 5 < 2 ? 1 : 0;
                const GeUInt32 nibble = (block * 3 + pixel) & 0xF;
                // Colour indices take 2 bits per pixel, a byte per row. Interpolated alpha indices
                // take 3 bits per pixel, 48 bits written as 6 bytes, low first. Explicit alpha
                // takes a nibble per pixel, low nibble first.
                colorRows[pixel / 4] |= (GeUInt8)(index << (2 * (pixel % 4)));
                alphaIndices |= (GeUInt64)alphaIndex << (3 * pixel);
                explicitAlpha[pixel / 2] |= (GeUInt8)(nibble << (4 * (pixel % 2)));
                const GeUInt32 blue = index == 0 ? 0xF0 : 0x00;
                // DXT3 alpha is the nibble times 17 (0xF gives 255). For DXT5, alpha index 0 is a0
                // = 0xE0 and index 1 is a1 = 0x30, with a0 above a1.
                const GeUInt32 alpha = dxt3 ? nibble * 17 : alphaIndex == 0 ? 0xE0 : 0x30;
                const GeUInt32 x = (block % columns) * 4 + pixel % 4;
                const GeUInt32 y = (block / columns) * 4 + pixel / 4;
                expected[y * c.width + x] = dxt1 ? as565(red, green, blue) : as4444(alpha, red, green, blue);
            }
            if (dxt3)
            {
                file.insert(file.end(), explicitAlpha, explicitAlpha + 8);
            }
            else if (!dxt1)
            {
                // a0 and a1, then the six index bytes; in DXT3 and DXT5 the colour block follows
                // the alpha part.
                file.insert(file.end(), {0xE0, 0x30});
                for (GeUInt32 n = 0; n < 6; n++)
                {
                    file.push_back((GeUInt8)(alphaIndices >> (8 * n)));
                }
            }
            const GeUInt32 c0 = as565(red, green, 0xF0);
            const GeUInt32 c1 = as565(red, green, 0x00);
            file.insert(file.end(), {(GeUInt8)c0, (GeUInt8)(c0 >> 8), (GeUInt8)c1, (GeUInt8)(c1 >> 8)});
            file.insert(file.end(), colorRows, colorRows + 4);
        }
        GeRaster *raster = Read(file);
        ASSERT_NE(raster, (GeRaster *)NULL);
        ASSERT_EQ(GeRasterGetFormat(raster) & geRASTERFORMATPIXELFORMATMASK,
                  dxt1 ? geRASTERFORMAT565 : geRASTERFORMAT4444);
        ASSERT_EQ(raster->width, (GeInt32)c.width);
        ASSERT_EQ(raster->height, (GeInt32)c.height);
        const GeUInt8 *pixels = GeRasterLock(raster, 0, geRASTERLOCKREAD);
        ASSERT_NE(pixels, (const GeUInt8 *)NULL);
        size_t wrong = 0;
        for (GeUInt32 y = 0; y < c.height; y++)
        {
            for (GeUInt32 x = 0; x < c.width; x++)
            {
                // Rows lie stride bytes apart, which can be more than width x 2.
                const GeUInt8 *texel = pixels + (size_t)y * (size_t)raster->stride + x * 2;
                const GeUInt32 got = (GeUInt32)texel[0] | (GeUInt32)texel[1] << 8;
                // Only the first mismatch is printed, but wrong counts every one.
                if (got != expected[y * c.width + x] && wrong++ == 0)
                {
                    ADD_FAILURE() << "first wrong texel at " << x << ", " << y << ": 0x" << std::hex << got
                                  << " for 0x" << expected[y * c.width + x];
                }
            }
        }
        GeRasterUnlock(raster);
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(DDSTest, FormatsTheDeviceLacksAreConverted)
{
    // Taking the format off the device sends the file to conversion.
    D3D9TestSetFormatSupport(D3DFMT_A2R10G10B10, 0);
    Bytes file = DDSHeader(2, 2, {0x41, 0, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000});
    for (int n = 0; n < 4; n++)
    {
        // All four pixels hold the same value, with both alpha bits set.
        PutU32(&file, 0xC0000000u | (0x3FCu << 20) | (0x200u << 10) | 0x3FCu);
    }
    GeRaster *raster = Read(file);
    ASSERT_NE(raster, (GeRaster *)NULL);
    EXPECT_EQ(GED3D9RASTEREXT(raster)->d3dFormat, D3DFMT_X8R8G8B8) << "opaque: alpha 3 x 85";
    const std::vector<GeUInt8> pixels = Level(raster, 0, 4);
    // The red channel is read from bits 22 to 29 of each pixel.
    EXPECT_EQ(pixels[2], 0xFF);
    EXPECT_EQ(pixels[3], 0xFF);
}

TEST_F(DDSTest, EachConvertedFormatDecodesItsPixels)
{
    struct Case
    {
        const char *what;
        DDSFormat format;
        D3DFORMAT d3dFormat;
        std::vector<GeUInt8> pixel; // one stored pixel, repeated
        GeRGBA color;
        int tolerance; // where the raster's format holds less
    };
    const Case cases[] = {
        {"R8G8B8", RGB888, D3DFMT_R8G8B8, {0x30, 0x20, 0x10}, {0x10, 0x20, 0x30, 255}, 0},
        {"X8R8G8B8", XRGB, D3DFMT_X8R8G8B8, {0x30, 0x20, 0x10, 0}, {0x10, 0x20, 0x30, 255}, 7},
        {"R5G6B5", RGB565, D3DFMT_R5G6B5, {0x00, 0xF8}, {248, 0, 0, 255}, 0},
        {"R3G3B2", {0x40, 0, 8, 0xE0, 0x1C, 0x3, 0}, D3DFMT_R3G3B2, {0xE0}, {224, 0, 0, 255}, 0},
        {"A8R8G8B8", ARGB, D3DFMT_A8R8G8B8, {0x30, 0x20, 0x10, 0x80}, {0x10, 0x20, 0x30, 0x80}, 15},
        {"A1R5G5B5", ARGB1555, D3DFMT_A1R5G5B5, {0x00, 0x7C}, {248, 0, 0, 0}, 0},
        {"A4R4G4B4", ARGB4444, D3DFMT_A4R4G4B4, {0x00, 0x8F}, {240, 0, 0, 128}, 0},
        {"A2B10G10R10",
         {0x41, 0, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000},
         D3DFMT_A2B10G10R10,
         {0xF0, 0x03, 0x00, 0xC0},
         {252, 0, 0, 255},
         0},
        {"A8R3G3B2", {0x41, 0, 16, 0xE0, 0x1C, 0x3, 0xFF00}, D3DFMT_A8R3G3B2, {0xE0, 0x80}, {224, 0, 0, 128}, 0},
        {"L16", {0x20000, 0, 16, 0xFFFF, 0, 0, 0}, D3DFMT_L16, {0x00, 0x80}, {128, 128, 128, 255}, 0},
        {"A8L8", LUMALPHA, D3DFMT_A8L8, {0x40, 0x80}, {64, 64, 64, 128}, 0},
        {"L8", LUM8, D3DFMT_L8, {0x40}, {64, 64, 64, 255}, 0},
        {"A8", ALPHA8, D3DFMT_A8, {0x80}, {255, 255, 255, 128}, 0},
        {"A4L4", {0x20001, 0, 8, 0xF, 0, 0, 0xF0}, D3DFMT_A4L4, {0x84}, {64, 64, 64, 128}, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes file = DDSHeader(4, 4, c.format);
        for (int n = 0; n < 16; n++)
        {
            file.insert(file.end(), c.pixel.begin(), c.pixel.end());
        }
        // 565 and 1555 are taken without asking the device: a size it has to
        // change sends them to the conversion.
        const bool untested = c.d3dFormat == D3DFMT_R5G6B5 || c.d3dFormat == D3DFMT_A1R5G5B5;
        // The 4-wide file is wider than 2, so 565 and 1555 are converted as well.
        const DWORD maxWidth = _GeD3D9DeviceCaps.MaxTextureWidth;
        if (untested)
        {
            _GeD3D9DeviceCaps.MaxTextureWidth = 2;
        }
        else
        {
            // Every other format is converted once the device lacks it.
            D3D9TestSetFormatSupport(c.d3dFormat, 0);
        }
        reports.Clear();
        GeRaster *raster = Read(file);
        _GeD3D9DeviceCaps.MaxTextureWidth = maxWidth;
        // Width and support are restored before any assertion can end the case early.
        D3D9TestSetFormatSupport(c.d3dFormat, D3D9_TEST_FORMAT_TEXTURE);
        ASSERT_NE(raster, (GeRaster *)NULL);
        EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GeD3D9RasterStreamReadDDS",
                                "Texture format or dimensions not supported, converting to a default texture."));
        GeImage *image = GeImageCreate(raster->width, raster->height, 32);
        ASSERT_NE(GeImageAllocatePixels(image), (GeImage *)NULL);
        // The converted raster is read back as 32-bit RGBA, and pixel 1 is checked.
        ASSERT_TRUE(_geD3D9ImageGetFromRaster(image, raster, 0));
        const GeRGBA got = ((const GeRGBA *)image->cpPixels)[1];
        // The tolerance allows for formats kept in fewer bits after conversion; 0 demands exact
        // values.
        EXPECT_NEAR(got.red, c.color.red, c.tolerance);
        EXPECT_NEAR(got.green, c.color.green, c.tolerance);
        EXPECT_NEAR(got.blue, c.color.blue, c.tolerance);
        EXPECT_NEAR(got.alpha, c.color.alpha, c.tolerance);
        GeImageDestroy(image);
    }
}

TEST_F(DDSTest, EveryShortFileAndEveryWrongHeaderIsRefused)
{
    // 8 x 8 DXT5 in four levels: 64 + 16 + 16 + 16 bytes after the header.
    Bytes mipmapped = DDSHeader(8, 8, DXT5, 4);
    PutPattern(&mipmapped, 64 + 16 + 16 + 16, 7);
    // An R3G3B2 file whose format is then taken off the device, so its reads go through
    // conversion.
    Bytes converted = DDSHeader(4, 4, {0x40, 0, 8, 0xE0, 0x1C, 0x3, 0});
    D3D9TestSetFormatSupport(D3DFMT_R3G3B2, 0);
    PutPattern(&converted, 16, 9);
    for (const Bytes *file : {&mipmapped, &converted})
    {
        // Every length shorter than the whole file, from 0 bytes up, must be refused.
        for (size_t length = 0; length < file->size(); length++)
        {
            EXPECT_EQ(Read(Bytes(file->begin(), file->begin() + (long)length)), (GeRaster *)NULL) << length;
        }
        EXPECT_NE(Read(*file), (GeRaster *)NULL);
    }
    // Both full reads left rasters behind; the header cases below must add none.
    const GeInt32 rasters = _geD3D9RasterCounts.NumTextureRasters;

    struct Case
    {
        const char *what;
        size_t offset;
        GeUInt32 value;
        const char *message;
    };
    const Case cases[] = {
        {"not DDS", 0, 0x20534443, NULL},
        {"no texture flags", 8, 0x20000, "This is not a texture"},
        {"no width", 16, 0, NULL},
        {"a side above 16384", 12, 16385, NULL},
        {"a DXT width the device refuses, not a multiple of 4", 16, 6, NULL},
        {"an unknown format", 80, 0x10, NULL},
        {"a FourCC without a decoder the device lacks", 84, 0x31313131, NULL},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes changed = mipmapped;
        // Each case changes one 32-bit field of the good mipmapped file.
        PokeU32(&changed, c.offset, c.value);
        reports.Clear();
        EXPECT_EQ(Read(changed), (GeRaster *)NULL);
        if (c.message != NULL)
        {
            EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GeD3D9RasterStreamReadDDS", c.message));
        }
    }
    EXPECT_EQ(_geD3D9RasterCounts.NumTextureRasters, rasters) << "nothing left behind";

    // A linear size smaller than the picture needs.
    Bytes linear = converted;
    // Adds 0x80000 so the field at offset 20 counts as the linear size. A 4 x 4 picture at one
    // byte per pixel needs 16, so 8 is refused.
    PokeU32(&linear, 8, 0x1007 | 0x80000);
    PokeU32(&linear, 20, 8);
    EXPECT_EQ(Read(linear), (GeRaster *)NULL);
    PokeU32(&linear, 20, 16);
    EXPECT_NE(Read(linear), (GeRaster *)NULL);

    // A level count past what the size allows is cut to it.
    Bytes many = mipmapped;
    // 40 levels on an 8 x 8 texture are cut to the four that 8, 4, 2 and 1 give.
    PokeU32(&many, 28, 40);
    GeRaster *raster = Read(many);
    ASSERT_NE(raster, (GeRaster *)NULL);
    EXPECT_EQ(GeRasterGetNumLevels(raster), 4);
}
// The device texture is made at the size the header claims, so a file that
// does not hold the top level of every stored face is refused first
// (E_GE_RANGE): a header of a few bytes costs no storage.
TEST_F(DDSTest, AFileWithoutItsTopLevelsIsRefusedBeforeAnythingIsMade)
{
    struct Case
    {
        const char *what;
        Bytes header;
        size_t topLevel; // bytes of every face's top level
    };
    const Case cases[] = {
        {"2048 x 2048 ARGB, mipmapped", DDSHeader(2048, 2048, ARGB, 12), 2048u * 2048u * 4u},
        {"4096 x 4096 DXT1", DDSHeader(4096, 4096, DXT1), 4096u * 4096u / 2u},
        {"a 256 x 256 cube of six XRGB faces", DDSHeader(256, 256, XRGB, 0, 0xFE00), 6u * 256u * 256u * 4u},
        {"16 x 16 P8 with its palette", DDSHeader(16, 16, PAL8), 1024u + 256u},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes file = c.header;
        // One byte short of every face's top level. For the P8 case that is 1024 palette bytes
        // plus 256 one-byte pixels.
        file.resize(file.size() + c.topLevel - 1, 0x5A);
        LogClear();
        EXPECT_EQ(Read(file), (GeRaster *)NULL);
        EXPECT_EQ(TakeError().errorCode, E_GE_RANGE);
        EXPECT_EQ(LogCount("CreateTexture") + LogCount("CreateCubeTexture"), 0);
    }
}

// Textures by name, through the engine's file system and image search path.
class DDSByNameTest : public DDSTest
{
  protected:
    void SetUp() override
    {
        DDSTest::SetUp();
        // Opens the file system manager and makes the new file system its default, so reads by
        // name go through it.
        ASSERT_TRUE(GtFSManagerOpen(-1));
        GtFileSystem *fs = GtWinFSystemInit(20, "", "unc");
        ASSERT_NE(fs, (GtFileSystem *)NULL);
        ASSERT_TRUE(GtFSManagerRegister(fs));
        GtFSManagerSetDefaultFileSystem(fs);
        char pattern[] = "/tmp/gelvane-dds-XXXXXX";
        // mkdtemp replaces the XXXXXX in place with the new folder's name.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // sky.dds is a 4 x 4 XRGB file with three levels: 64 + 16 + 4 bytes.
        Bytes file = DDSHeader(4, 4, XRGB, 3);
        PutPattern(&file, 64 + 16 + 4, 5);
        std::ofstream out(folder + "/sky.dds", std::ios::binary);
        out.write((const char *)file.data(), (std::streamsize)file.size());
    }
    void TearDown() override
    {
        // The image path is cleared before the file systems close and the folder is removed.
        GeImageSetPath(NULL);
        GtFSManagerClose();
        std::filesystem::remove_all(folder);
        DDSTest::TearDown();
    }
    std::string folder;
};

TEST_F(DDSByNameTest, TheSearchPathIsTriedElementByElement)
{
    // Elements are separated by ';'. The first names a folder that does not exist, so success
    // comes from the second.
    const std::string path = "./nowhere/;" + folder + "/";
    GeImageSetPath(path.c_str());
    // The name carries no extension; the file on disk is sky.dds.
    GeTexture *texture = GeD3D9DDSTextureRead("sky");
    ASSERT_NE(texture, (GeTexture *)NULL);
    EXPECT_STREQ(GeTextureGetName(texture), "sky");
    // This three-level file gets linear mip-linear filtering.
    EXPECT_EQ(GeTextureGetFilterMode(texture), (GeUInt32)geFILTERLINEARMIPLINEAR);
    EXPECT_EQ(GeRasterGetNumLevels(GeTextureGetRaster(texture)), 3);
    GeTextureDestroy(texture);

    TakeError();
    EXPECT_EQ(GeD3D9DDSTextureRead("cloud"), (GeTexture *)NULL);
    // A name found in no element of the path gives E_GE_READTEXMASK.
    EXPECT_EQ(TakeError().errorCode, E_GE_READTEXMASK);
}

TEST_F(DDSByNameTest, AnAbsoluteNameIsReadAsItIs)
{
    // The search path names a folder without the file, so success shows the absolute name was read
    // as given.
    const std::string path = "./elsewhere/";
    GeImageSetPath(path.c_str());
    GeTexture *texture = GeD3D9DDSTextureRead((folder + "/sky").c_str());
    ASSERT_NE(texture, (GeTexture *)NULL);
    GeTextureDestroy(texture);
}
} // namespace

// Native textures: textures written in the device's own form and read back
// (plain, mipmapped, DXT1, palettised, cube), their sizes, and files that are
// cut short or whose headers or counts are wrong.
#include "support/d3d9fixture.h"
#include "support/streamtest.h"
#include "support/texdictbuilder.h"

#include "driver/d3d9/d3d9native.h"
#include "driver/d3d9/d3d9raster.h"
#include "geraster.h"
#include "getexture.h"
#include "getexturestream.h"

#include <algorithm>
#include <cstring>

namespace
{
class NativeTextureTest : public D3D9EngineTest
{
  protected:
    // Palettised textures need P8 marked as a texture format before the device is made.
    void ConfigureDevice() override { D3D9TestSetFormatSupport(D3DFMT_P8, D3D9_TEST_FORMAT_TEXTURE); }
    void TearDown() override
    {
        // Every texture made by Texture or returned by a successful Read is destroyed here, so
        // tests must not destroy those themselves.
        for (GeTexture *texture : textures)
        {
            GeTextureDestroy(texture);
        }
        D3D9EngineTest::TearDown();
    }
    // A texture on a raster whose levels hold a pattern of their own.
    GeTexture *Texture(GeRaster *raster, const char *name)
    {
        EXPECT_NE(raster, (GeRaster *)NULL);
        GeTexture *texture = GeTextureCreate(raster);
        GeTextureSetName(texture, name);
        GeTextureSetMaskName(texture, "mask");
        GeTextureSetFilterMode(texture, 4);
        GeTextureSetAddressingU(texture, 2);
        GeTextureSetAddressingV(texture, 3);
        textures.push_back(texture);
        GeD3D9RasterExt *ext = GED3D9RASTEREXT(raster);
        // A cube's six faces are each filled, one face at a time, by selecting it through the
        // raster's face field.
        const GeInt32 faces = ext->cube ? 6 : 1;
        // A raster that generates its own mipmaps is written at its top level only.
        const GeInt32 levels = ext->automipmapgen ? 1 : GeRasterGetNumLevels(raster);
        for (GeInt32 face = 0; face < faces; face++)
        {
            ext->face = (GeUInt8)face;
            for (GeInt32 level = 0; level < levels; level++)
            {
                GeUInt8 *pixels = GeRasterLock(raster, (GeUInt8)level, geRASTERLOCKWRITE);
                EXPECT_NE(pixels, (GeUInt8 *)NULL);
                // Compressed levels are locked as rows of 4-pixel blocks, rounded up: a level 12
                // pixels high gives 3 rows, and one 6 high gives 2.
                const GeInt32 rows = ext->compressed ? (raster->height + 3) / 4 : raster->height;
                for (GeInt32 n = 0; n < raster->stride * rows; n++)
                {
                    // The byte mixes position, level and face, so two levels or faces copied into
                    // each other's places would not compare equal.
                    pixels[n] = (GeUInt8)(n * 7 + level * 31 + face * 5);
                }
                GeRasterUnlock(raster);
            }
        }
        // The face is reset so later locks, and the writer, start from face 0.
        ext->face = 0;
        return texture;
    }
    Bytes Write(GeTexture *texture)
    {
        GeStream *stream = OpenWriter();
        EXPECT_TRUE(_geD3D9NativeTextureWrite(stream, texture, 0));
        return TakeWritten(stream);
    }
    GeTexture *Read(const Bytes &bytes)
    {
        MemoryReader reader(bytes);
        GeTexture *texture = NULL;
        // The whole buffer is offered as the chunk's length. A failed read returns NULL and keeps
        // nothing for teardown.
        if (!_geD3D9NativeTextureRead(reader.stream(), &texture, (GeInt32)bytes.size()))
        {
            return NULL;
        }
        textures.push_back(texture);
        return texture;
    }
    // Copies the locked bytes of one face and level, using the same row count as Texture, and
    // leaves the raster on face 0.
    static std::vector<GeUInt8> Level(GeRaster *raster, GeInt32 face, GeInt32 level)
    {
        GeD3D9RasterExt *ext = GED3D9RASTEREXT(raster);
        ext->face = (GeUInt8)face;
        const GeUInt8 *pixels = GeRasterLock(raster, (GeUInt8)level, geRASTERLOCKREAD);
        EXPECT_NE(pixels, (const GeUInt8 *)NULL);
        const GeInt32 rows = ext->compressed ? (raster->height + 3) / 4 : raster->height;
        std::vector<GeUInt8> bytes(pixels, pixels + raster->stride * rows);
        GeRasterUnlock(raster);
        ext->face = 0;
        return bytes;
    }
    // Checks the attributes Texture set, the formats, size and alpha, then the bytes of every
    // level of every face.
    void ExpectSame(GeTexture *original, GeTexture *copy)
    {
        ASSERT_NE(copy, (GeTexture *)NULL);
        EXPECT_STREQ(copy->name, original->name);
        EXPECT_STREQ(copy->mask, "mask");
        EXPECT_EQ(GeTextureGetFilterMode(copy), 4u);
        EXPECT_EQ(GeTextureGetAddressingU(copy), 2u);
        EXPECT_EQ(GeTextureGetAddressingV(copy), 3u);
        GeRaster *a = original->raster;
        GeRaster *b = copy->raster;
        EXPECT_EQ(GeRasterGetFormat(b), GeRasterGetFormat(a));
        EXPECT_EQ(GED3D9RASTEREXT(b)->d3dFormat, GED3D9RASTEREXT(a)->d3dFormat);
        EXPECT_EQ(b->width, a->width);
        EXPECT_EQ(b->height, a->height);
        EXPECT_EQ(GED3D9RASTEREXT(b)->alpha, GED3D9RASTEREXT(a)->alpha);
        const GeInt32 faces = GED3D9RASTEREXT(a)->cube ? 6 : 1;
        for (GeInt32 face = 0; face < faces; face++)
        {
            for (GeInt32 level = 0; level < GeRasterGetNumLevels(a); level++)
            {
                EXPECT_EQ(Level(b, face, level), Level(a, face, level)) << "face " << face << " level " << level;
            }
        }
    }

    // Textures this fixture destroys at teardown.
    std::vector<GeTexture *> textures;
};

TEST_F(NativeTextureTest, SizesCountEveryLevelAsTheDeviceLocksIt)
{
    GeTexture *bare = GeTextureCreate(NULL);
    textures.push_back(bare);
    GeUInt32 size = 0;
    ASSERT_TRUE(_geD3D9NativeTextureGetSize(&size, bare, 0));
    // A texture with no raster still has a size, but there is nothing for the writer to write.
    EXPECT_EQ(size, 84u);
    GeStream *stream = OpenWriter();
    EXPECT_FALSE(_geD3D9NativeTextureWrite(stream, bare, 0)) << "nothing to write without a raster";
    TakeWritten(stream);

    GeTexture *mipmapped =
        Texture(GeRasterCreate(64, 64, 0, geRASTERTYPETEXTURE | geRASTERFORMAT8888 | geRASTERFORMATMIPMAP), "m");
    ASSERT_TRUE(_geD3D9NativeTextureGetSize(&size, mipmapped, 0));
    // 64 x 64 8888 has seven levels of 16384, 4096, 1024, 256, 64, 16 and 4 bytes, 21844 in all.
    // Adding a 4-byte count per level and a 100-byte header gives 21972, and the written bytes
    // match.
    EXPECT_EQ(size, 21972u);
    EXPECT_EQ(Write(mipmapped).size(), 21972u);

    GeTexture *palettised = Texture(GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE | geRASTERFORMATPAL8 | 0x600), "p");
    ASSERT_TRUE(_geD3D9NativeTextureGetSize(&size, palettised, 0));
    // The header, a palette of 256 four-byte entries, then the single 8 x 8 level of one byte per
    // pixel after its count.
    EXPECT_EQ(size, 100u + 1024u + 4u + 64u);

    // DXT1 levels 8 and 2 pixels high: two block rows, then one.
    GeTexture *dxt = Texture(GeD3D9RasterCreate(8, 8, D3DFMT_DXT1, geRASTERTYPETEXTURE | geRASTERFORMATMIPMAP), "d");
    ASSERT_TRUE(_geD3D9NativeTextureGetSize(&size, dxt, 0));
    EXPECT_EQ(size, 100u + (4 + 2 * 16) + (4 + 8) + (4 + 8) + (4 + 8));

    // DXT1 levels 12, 6, 3, 1 and 1 pixels high: 3, 2, 1, 1 and 1 block
    // rows, the partial last one counted whole.
    GeTexture *partial =
        Texture(GeD3D9RasterCreate(16, 12, D3DFMT_DXT1, geRASTERTYPETEXTURE | geRASTERFORMATMIPMAP), "r");
    ASSERT_TRUE(_geD3D9NativeTextureGetSize(&size, partial, 0));
    EXPECT_EQ(size, 100u + (4 + 3 * 32) + (4 + 2 * 16) + 3 * (4 + 8));
}

// A compressed level whose height is no multiple of 4 keeps its partial last
// row of blocks: every block of every level comes back, and the size agrees
// with the bytes written.
TEST_F(NativeTextureTest, CompressedLevelsComeBackWithTheirPartialLastRowOfBlocks)
{
    struct Size
    {
        GeInt32 width;
        GeInt32 height;
    };
    // Heights 12 and 20 give partial block rows at level 0, while 16 reaches them only at the
    // smaller levels.
    const Size sizes[] = {{16, 12}, {24, 20}, {8, 16}};
    for (const D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5})
    {
        for (const Size &s : sizes)
        {
            SCOPED_TRACE(testing::Message() << "format " << format << " " << s.width << " x " << s.height);
            GeTexture *texture = Texture(
                GeD3D9RasterCreate(s.width, s.height, format, geRASTERTYPETEXTURE | geRASTERFORMATMIPMAP), "dxt");
            GeUInt32 size = 0;
            ASSERT_TRUE(_geD3D9NativeTextureGetSize(&size, texture, 0));
            const Bytes bytes = Write(texture);
            EXPECT_EQ(bytes.size(), size);
            ExpectSame(texture, Read(bytes));
        }
    }
}

// Earlier files hold a compressed level's whole rows of blocks only (one row
// below 4 pixels high): such a level is read as it stands, its partial last
// row left as the new raster has it, and the levels after it still line up.
TEST_F(NativeTextureTest, CompressedLevelsStoredWithWholeBlockRowsOnlyStillRead)
{
    struct Case
    {
        D3DFORMAT format;
        GeInt32 width;
        GeInt32 height;
    };
    const Case cases[] = {{D3DFMT_DXT1, 16, 12}, {D3DFMT_DXT5, 24, 20}, {D3DFMT_DXT3, 8, 20}, {D3DFMT_DXT1, 8, 8}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " " << c.width << " x " << c.height);
        GeRaster *raster =
            GeD3D9RasterCreate(c.width, c.height, c.format, geRASTERTYPETEXTURE | geRASTERFORMATMIPMAP);
        GeTexture *texture = Texture(raster, "old");
        const GeInt32 levels = GeRasterGetNumLevels(raster);
        const Bytes written = Write(texture);
        // Keeps the 12-byte chunk header and 88-byte texture header, up to the first level's
        // count.
        Bytes bytes(written.begin(), written.begin() + 12 + 88);
        std::vector<size_t> kept;
        for (GeInt32 level = 0; level < levels; level++)
        {
            const GeInt32 height = std::max(1, c.height >> level);
            const std::vector<GeUInt8> pixels = Level(raster, 0, level);
            // The pitch is one block row's bytes. For DXT1 16 x 12 at level 1, 6 pixels high, 32
            // bytes over 2 rows gives 16, and one whole row of 16 bytes is kept.
            const size_t pitch = pixels.size() / (size_t)((height + 3) / 4);
            kept.push_back(pitch * (size_t)(height < 4 ? 1 : height / 4));
            PutU32(&bytes, (GeUInt32)kept.back());
            bytes.insert(bytes.end(), pixels.begin(), pixels.begin() + (long)kept.back());
        }
        // The chunk's length at offset 4 counts the bytes after its 12-byte header, and it must
        // match the shortened levels.
        PokeU32(&bytes, 4, (GeUInt32)bytes.size() - 12);

        GeTexture *copy = Read(bytes);
        ASSERT_NE(copy, (GeTexture *)NULL);
        ASSERT_EQ(GeRasterGetNumLevels(copy->raster), levels);
        for (GeInt32 level = 0; level < levels; level++)
        {
            const std::vector<GeUInt8> original = Level(raster, 0, level);
            const std::vector<GeUInt8> read = Level(copy->raster, 0, level);
            ASSERT_EQ(read.size(), original.size());
            // Only the kept bytes are compared, because the rest of a partial row is whatever the
            // new raster held.
            EXPECT_TRUE(std::equal(original.begin(), original.begin() + (long)kept[(size_t)level], read.begin()))
                << "level " << level;
        }
    }
}

// A compressed level stores all its rows of blocks or, as earlier files do,
// its whole rows only; any other count is refused (E_GE_RANGE).
TEST_F(NativeTextureTest, ACompressedLevelOfAnyOtherByteCountIsRefused)
{
    GeTexture *texture =
        Texture(GeD3D9RasterCreate(16, 12, D3DFMT_DXT3, geRASTERTYPETEXTURE | geRASTERFORMATMIPMAP), "counts");
    const Bytes written = Write(texture);
    // Level 1, 8 x 6, follows level 0's three rows of four 16-byte blocks; it
    // has two rows of two blocks, the last row partial.
    const size_t countAt = 12 + 88 + 4 + 3 * 64;
    const size_t levelEnd = countAt + 4 + PeekU32(written, countAt);
    struct Case
    {
        GeUInt32 count;
        bool read;
    };
    // Only the full 64 and the whole-rows-only 32 are read. An empty level, half a row, a row and
    // a half, or extra bytes are refused.
    const Case cases[] = {{64, true}, {32, true}, {0, false}, {16, false}, {48, false}, {96, false}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.count);
        Bytes bytes(written.begin(), written.begin() + (long)countAt);
        // The level is replaced by filler of the given length. The levels after it are appended
        // unchanged, and the chunk's length is fixed.
        bytes.resize(countAt + 4 + c.count, 0x5A);
        PokeU32(&bytes, countAt, c.count);
        bytes.insert(bytes.end(), written.begin() + (long)levelEnd, written.end());
        PokeU32(&bytes, 4, (GeUInt32)bytes.size() - 12);
        EXPECT_EQ(Read(bytes) != NULL, c.read);
        if (!c.read)
        {
            EXPECT_EQ(TakeError().errorCode, E_GE_RANGE);
        }
    }
}

TEST_F(NativeTextureTest, TexturesComeBackAsTheyWereWritten)
{
    // The cube raster is made without storage, and its cube texture is created separately. Its
    // Direct3D format is set by hand so the writer and ExpectSame see it.
    GeRaster *cube = GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE | geRASTERFORMAT888 | geRASTERDONTALLOCATE);
    ASSERT_TRUE(_geD3D9CubeRasterCreate(cube, D3DFMT_X8R8G8B8, 1));
    GED3D9RASTEREXT(cube)->d3dFormat = D3DFMT_X8R8G8B8;
    struct Case
    {
        const char *what;
        GeRaster *raster;
    };
    const Case cases[] = {
        {"plain", GeRasterCreate(16, 8, 0, geRASTERTYPETEXTURE | geRASTERFORMAT8888)},
        {"mipmapped", GeRasterCreate(16, 16, 0, geRASTERTYPETEXTURE | geRASTERFORMAT565 | geRASTERFORMATMIPMAP)},
        {"DXT1", GeD3D9RasterCreate(16, 16, D3DFMT_DXT1, geRASTERTYPETEXTURE | geRASTERFORMATMIPMAP)},
        {"P8", GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE | geRASTERFORMATPAL8 | geRASTERFORMAT888)},
        {"L8", GeD3D9RasterCreate(8, 4, D3DFMT_A8L8, geRASTERTYPETEXTURE)},
        {"cube", cube},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        GeTexture *texture = Texture(c.raster, c.what);
        if (GeRasterGetFormat(c.raster) & geRASTERFORMATPAL8)
        {
            GeUInt8 *palette = GeRasterLockPalette(c.raster, geRASTERLOCKWRITE);
            // Palette bytes run four to an entry, so byte 17 is entry 4's second byte, its green.
            palette[17] = 99;
            GeRasterUnlockPalette(c.raster);
        }
        const Bytes bytes = Write(texture);
        GeTexture *copy = Read(bytes);
        ExpectSame(texture, copy);
        if (copy != NULL && (GeRasterGetFormat(c.raster) & geRASTERFORMATPAL8))
        {
            EXPECT_EQ(GED3D9RASTEREXT(copy->raster)->palette->entries[4].peGreen, 99);
        }
    }
}

TEST_F(NativeTextureTest, EveryShortFileAndEveryWrongHeaderIsRefused)
{
    GeTexture *texture =
        Texture(GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE | geRASTERFORMATPAL8 | geRASTERFORMAT888), "prefix");
    const Bytes bytes = Write(texture);
    // Every length from empty to one byte short of the whole file must be refused.
    for (size_t length = 0; length < bytes.size(); length++)
    {
        const Bytes prefix(bytes.begin(), bytes.begin() + (long)length);
        EXPECT_EQ(Read(prefix), (GeTexture *)NULL) << length;
    }
    // Counts texture rasters before the header cases. Only one case reads, and its copy is kept
    // until teardown.
    const GeInt32 rasters = _geD3D9RasterCounts.NumTextureRasters;

    struct Case
    {
        const char *what;
        size_t offset;
        GeUInt32 value;
        bool read;
    };
    // Offsets are taken from the end of the 12-byte chunk header, except the version word at 8,
    // which lies inside the chunk header.
    const size_t body = 12;
    const Case cases[] = {
        {"version 0x34FFF", 8, _geChunkLibraryStamp(0x34FFF, 0), false},
        {"version 0x37003", 8, _geChunkLibraryStamp(0x37003, 45), false},
        {"version 0x35000", 8, _geChunkLibraryStamp(0x35000, 1), true},
        {"another platform", body, 8, false},
        {"a Direct3D format it was not made as", body + 76, D3DFMT_X8R8G8B8, false},
        {"no Direct3D format", body + 76, 0, false},
        {"a camera raster", body + 84, 0x00020108, false},
        {"a size the device shrinks", body + 80, 0x00080FA0, false},
        {"a level count larger than the level", body + 88 + 1024, 65, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes changed = bytes;
        PokeU32(&changed, c.offset, c.value);
        EXPECT_EQ(Read(changed) != NULL, c.read);
    }
    // The count rises by one, the version row's copy, so none of the refused reads left a raster
    // behind.
    EXPECT_EQ(_geD3D9RasterCounts.NumTextureRasters, rasters + 1) << "refused reads leave no raster behind";
}

// A level holds exactly its size's bytes: one that holds fewer is refused
// (E_GE_RANGE) rather than left as the device cleared it, and when the chunk
// cannot hold even the top level the texture is refused before its raster is
// made.
TEST_F(NativeTextureTest, LevelsHoldingFewerBytesThanTheirSizeAreRefused)
{
    GeTexture *texture =
        Texture(GeRasterCreate(16, 16, 0, geRASTERTYPETEXTURE | geRASTERFORMAT565 | geRASTERFORMATMIPMAP), "levels");
    const Bytes bytes = Write(texture);
    // Levels of 512, 128, 32, 8 and 2 bytes, each after its count, end the chunk.
    const size_t levelsAt = bytes.size() - (5 * 4 + 512 + 128 + 32 + 8 + 2);
    // The last count sits just before the last level's 2 bytes.
    const size_t lastCountAt = bytes.size() - 6;
    struct Case
    {
        const char *what;
        size_t countAt;
        GeUInt32 count;
        size_t kept; // bytes of the chunk kept
        bool rasterMade;
    };
    const Case cases[] = {
        {"the last level empty", lastCountAt, 0, lastCountAt + 4, true},
        {"the last level a byte short", lastCountAt, 1, lastCountAt + 5, true},
        {"the last level a byte long", lastCountAt, 3, bytes.size() + 1, true},
        {"no level at all", levelsAt, 0, levelsAt + 4, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes changed = bytes;
        changed.resize(c.kept, 0);
        PokeU32(&changed, c.countAt, c.count);
        PokeU32(&changed, 4, (GeUInt32)changed.size() - 12);
        LogClear();
        EXPECT_EQ(Read(changed), (GeTexture *)NULL);
        EXPECT_EQ(TakeError().errorCode, E_GE_RANGE);
        EXPECT_EQ(LogCount("CreateTexture") > 0, c.rasterMade);
    }
    Bytes levelCountZero = bytes;
    // The header byte at body offset 85 is set to 0; the message below takes this as a level count
    // of zero.
    levelCountZero[12 + 85] = 0;
    EXPECT_EQ(Read(levelCountZero), (GeTexture *)NULL) << "a texture stores at least its top level";
    EXPECT_EQ(TakeError().errorCode, E_GE_RANGE);
}

// What the chunk must hold is sized before any device texture is made: a
// Direct3D format word above the largest signed 32-bit value names no format
// to size, and a cube holds six faces, so one whose last face is missing is
// refused even though it holds five.
TEST_F(NativeTextureTest, AFormatBeyondEveryDirect3DFormatOrACubeShortOfAFaceIsRefusedFirst)
{
    const Bytes plain = Write(Texture(GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE | geRASTERFORMAT8888), "plain"));
    GeRaster *cube = GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE | geRASTERFORMAT888 | geRASTERDONTALLOCATE);
    ASSERT_TRUE(_geD3D9CubeRasterCreate(cube, D3DFMT_X8R8G8B8, 1));
    GED3D9RASTEREXT(cube)->d3dFormat = D3DFMT_X8R8G8B8;
    const Bytes cubeBytes = Write(Texture(cube, "cube"));
    // One face is its 4-byte count and 8 x 8 four-byte pixels, 260 bytes, so the six faces and
    // both headers make 1660.
    const size_t face = 4 + 8 * 8 * 4;
    ASSERT_EQ(cubeBytes.size(), 12 + 88 + 6 * face);

    struct Case
    {
        const char *what;
        Bytes bytes;
    };
    Case cases[] = {{"format 0x80000000", plain}, {"format 0xFFFFFFFF", plain}, {"a cube of five faces", cubeBytes}};
    PokeU32(&cases[0].bytes, 12 + 76, 0x80000000u);
    PokeU32(&cases[1].bytes, 12 + 76, 0xFFFFFFFFu);
    // The last face is dropped and the chunk's length fixed, so only the missing face can cause
    // the refusal.
    cases[2].bytes.resize(cubeBytes.size() - face);
    PokeU32(&cases[2].bytes, 4, (GeUInt32)cases[2].bytes.size() - 12);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        LogClear();
        EXPECT_EQ(Read(c.bytes), (GeTexture *)NULL);
        EXPECT_EQ(TakeError().errorCode, E_GE_RANGE);
        // Neither kind of device texture may be created for any of the three.
        EXPECT_EQ(LogCount("CreateTexture") + LogCount("CreateCubeTexture"), 0);
    }
}

// Eight 2048 x 2048 mipmapped textures whose levels hold nothing, 1.4 KB:
// each would cost 22 MB of cleared storage. The dictionary is refused
// before any device texture is made.
TEST_F(NativeTextureTest, ADictionaryOfLargeTexturesWithEmptyLevelsIsRefusedBeforeAnyIsMade)
{
    const Bytes bytes = EmptyLevelDictionary(8, 2048);
    // A small file describing large textures shows the size check, not the file's own length,
    // decides refusal.
    EXPECT_LT(bytes.size(), 1500u);

    MemoryReader reader(bytes);
    // The reader is placed at the dictionary chunk before the dictionary is read.
    ASSERT_TRUE(GeStreamFindChunk(reader.stream(), geID_TEXDICTIONARY, NULL, NULL));
    LogClear();
    EXPECT_EQ(GeTexDictionaryStreamRead(reader.stream()), (GeTexDictionary *)NULL);
    EXPECT_EQ(TakeError().errorCode, E_GE_RANGE);
    EXPECT_EQ(LogCount("CreateTexture"), 0);
}

// The device makes a cube's faces square from the width, so a cube stored
// with another height is refused (it could not be written back).
TEST_F(NativeTextureTest, ACubeOfUnequalSidesOrOfCameraTexturesIsRefused)
{
    GeRaster *cube = GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE | geRASTERFORMAT888 | geRASTERDONTALLOCATE);
    ASSERT_TRUE(_geD3D9CubeRasterCreate(cube, D3DFMT_X8R8G8B8, 1));
    GED3D9RASTEREXT(cube)->d3dFormat = D3DFMT_X8R8G8B8;
    GeTexture *texture = Texture(cube, "cube");
    Bytes bytes = Write(texture);
    const size_t widthAndHeight = 12 + 80;
    // The width stays 8 while the height changes, and only the square cube reads.
    for (GeUInt32 height : {8u, 4u, 16u})
    {
        PokeU32(&bytes, widthAndHeight, 8u | height << 16);
        EXPECT_EQ(Read(bytes) != NULL, height == 8) << height;
    }
    // Nor is a cube of camera textures, which the driver cannot lock.
    PokeU32(&bytes, widthAndHeight, 8u | 8u << 16);
    bytes[12 + 86] = 5;
    EXPECT_EQ(Read(bytes), (GeTexture *)NULL);
}

TEST_F(NativeTextureTest, NamesAreCutAtTheirLastByte)
{
    GeTexture *texture = Texture(GeRasterCreate(4, 4, 0, geRASTERTYPETEXTURE | geRASTERFORMAT8888), "short");
    Bytes bytes = Write(texture);
    // The 32-byte name field at body offset 8 is filled with no terminating byte. The copy keeps
    // the first 31 bytes.
    std::memset(bytes.data() + 12 + 8, 'n', 32);
    GeTexture *copy = Read(bytes);
    ASSERT_NE(copy, (GeTexture *)NULL);
    EXPECT_EQ(std::string(copy->name), std::string(31, 'n'));
}
TEST_F(NativeTextureTest, ADictionaryCarriesItsTexturesInTheNativeForm)
{
    GeTexDictionary *dict = GeTexDictionaryCreate();
    ASSERT_NE(dict, (GeTexDictionary *)NULL);
    GeTexture *grass =
        Texture(GeRasterCreate(16, 16, 0, geRASTERTYPETEXTURE | geRASTERFORMAT565 | geRASTERFORMATMIPMAP), "grass");
    GeTexture *leaf = Texture(GeD3D9RasterCreate(8, 8, D3DFMT_DXT1, geRASTERTYPETEXTURE), "leaf");
    // The dictionary takes its own references, because the fixture also destroys these textures at
    // teardown.
    GeTexDictionaryAddTexture(dict, GeTextureAddRef(grass));
    GeTexDictionaryAddTexture(dict, GeTextureAddRef(leaf));
    GeStream *stream = OpenWriter();
    ASSERT_NE(GeTexDictionaryStreamWrite(dict, stream), (const GeTexDictionary *)NULL);
    const Bytes bytes = TakeWritten(stream);
    // The written bytes are the dictionary's size plus its 12-byte chunk header.
    EXPECT_EQ(bytes.size(), 12u + GeTexDictionaryStreamGetSize(dict));

    MemoryReader reader(bytes);
    ASSERT_TRUE(GeStreamFindChunk(reader.stream(), geID_TEXDICTIONARY, NULL, NULL));
    GeTexDictionary *copy = GeTexDictionaryStreamRead(reader.stream());
    ASSERT_NE(copy, (GeTexDictionary *)NULL);
    // Textures found in the copy are not kept by the fixture; destroying the copy disposes of
    // them.
    ExpectSame(grass, GeTexDictionaryFindNamedTexture(copy, "grass"));
    ExpectSame(leaf, GeTexDictionaryFindNamedTexture(copy, "leaf"));
    GeTexDictionaryDestroy(copy);
    GeTexDictionaryDestroy(dict);
}
} // namespace

// Texture and dictionary chunks: the texture word and its mipmapping for one
// read, textures met again, names that are not plain relative names (refused
// unread and told), and dictionaries through the driver's native form, with
// every prefix and damaged length refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "getextureimpl.h"
#include "getexturestream.h"
#include "imagetest.h"
#include "support/null_driver_raster.h"

namespace {

struct ReadSpy
{
    int calls = 0;
    std::string name, mask;
    BOOL mipmapping = FALSE, autoMipmapping = FALSE;
};
ReadSpy spy;
// The names the chunk reader refused, in order.
std::vector<std::string> refusedNames;

void RecordRefused(const GeChar *name)
{
    refusedNames.push_back(name);
}

// A read callback that records what it was asked and makes a texture of
// that name without a raster.
GeTexture *SpyRead(const GeChar *name, const GeChar *mask)
{
    spy.calls++;
    spy.name = name;
    spy.mask = mask ? mask : "(null)";
    spy.mipmapping = GeTextureGetMipmapping();
    spy.autoMipmapping = GeTextureGetAutoMipmapping();
    GeTexture *texture = GeTextureCreate(nullptr);
    GeTextureSetName(texture, name);
    return texture;
}

class TextureChunkTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        NullDriverInstallRasterFunctions();
        spy = ReadSpy();
        GeTextureSetReadCallBack(SpyRead);
    }

    Bytes Write(const GeTexture *texture)
    {
        GeStream *stream = OpenWriter();
        EXPECT_EQ(GeTextureStreamWrite(texture, stream), texture);
        return TakeWritten(stream);
    }

    // Reads a texture chunk; remaining receives the bytes left unread.
    GeTexture *Read(const Bytes &bytes, GeUInt32 *remaining = nullptr)
    {
        MemoryReader reader(bytes);
        GeTexture *texture = nullptr;
        if (GeStreamFindChunk(reader.stream(), geID_TEXTURE, nullptr, nullptr))
            texture = GeTextureStreamRead(reader.stream());
        if (remaining)
            *remaining = reader.Remaining();
        return texture;
    }

    // A texture chunk with this word and these names and an empty extension.
    static Bytes Chunk(GeUInt32 word, const std::string &name, const std::string &mask)
    {
        Bytes strings;
        for (const std::string *s : {&name, &mask})
        {
            size_t padded = (s->size() + 4) & ~(size_t)3;
            PutHeader(&strings, geID_STRING, (GeUInt32)padded);
            PutBytes(&strings, *s);
            PutZeros(&strings, padded - s->size());
        }
        Bytes bytes;
        PutHeader(&bytes, geID_TEXTURE, (GeUInt32)(16 + strings.size() + 12));
        PutHeader(&bytes, geID_STRUCT, 4);
        PutU32(&bytes, word);
        bytes.insert(bytes.end(), strings.begin(), strings.end());
        PutHeader(&bytes, geID_EXTENSION, 0);
        return bytes;
    }
};

TEST_F(TextureChunkTest, WordCarriesModesAndWhetherLevelsAreMadeByHand)
{
    GeRaster *raster = GeRasterCreate(4, 4, 0, geRASTERTYPETEXTURE | geRASTERFORMATMIPMAP);
    GeTexture *texture = GeTextureCreate(raster);
    GeTextureSetName(texture, "bark");
    GeTextureSetMaskName(texture, "barkmask");
    GeTextureSetFilterMode(texture, geFILTERLINEARMIPPOINT);
    GeTextureSetAddressingU(texture, geTEXTUREADDRESSWRAP);
    GeTextureSetAddressingV(texture, geTEXTUREADDRESSCLAMP);
    texture->filterAddressing |= 0x50000; // higher bits are not written

    Bytes bytes = Write(texture);
    EXPECT_EQ(GeTextureStreamGetSize(texture), 52u + 8 + 12);
    ASSERT_EQ(bytes.size(), 12u + 52 + 8 + 12);
    Bytes expected;
    PutHeader(&expected, geID_TEXTURE, 52 + 8 + 12);
    PutHeader(&expected, geID_STRUCT, 4);
    PutU32(&expected, 0x13104);
    PutHeader(&expected, geID_STRING, 8);
    PutBytes(&expected, "bark");
    PutZeros(&expected, 4);
    PutHeader(&expected, geID_STRING, 12);
    PutBytes(&expected, "barkmask");
    PutZeros(&expected, 4);
    PutHeader(&expected, geID_EXTENSION, 0);
    EXPECT_EQ(bytes, expected);

    GeTextureSetRaster(texture, nullptr);
    PokeU32(&expected, 24, 0x3104);
    EXPECT_EQ(Write(texture), expected);
    GeRasterDestroy(raster);
    GeTextureDestroy(texture);
}

TEST_F(TextureChunkTest, ReadingSetsMipmappingForTheOneRead)
{
    struct Case
    {
        GeUInt32 word;
        BOOL mipmapping, autoMipmapping;
        GeUInt32 stored;
    } cases[] = {{0x0102, FALSE, FALSE, 0x1102},  // V 0 takes U
                 {0x3306, TRUE, TRUE, 0x3306},
                 {0x13303, TRUE, FALSE, 0x3303},
                 {0x12201, FALSE, FALSE, 0x2201}};
    GeTextureSetMipmapping(TRUE);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.word);
        spy = ReadSpy();
        GeTexture *texture = Read(Chunk(c.word, "leaf", ""));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(spy.name, "leaf");
        EXPECT_EQ(spy.mipmapping, c.mipmapping);
        EXPECT_EQ(spy.autoMipmapping, c.autoMipmapping);
        EXPECT_EQ(texture->filterAddressing, c.stored);
        EXPECT_TRUE(GeTextureGetMipmapping());
        EXPECT_FALSE(GeTextureGetAutoMipmapping());
        GeTextureDestroy(texture);
    }
}

TEST_F(TextureChunkTest, ATextureMetAgainKeepsItsModes)
{
    GeTexture *first = Read(Chunk(0x1101, "leaf", ""));
    ASSERT_NE(first, nullptr);
    GeUInt32 remaining = 99;
    GeTexture *again = Read(Chunk(0x3306, "LEAF", ""), &remaining);
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->refCount, 2);
    EXPECT_EQ(first->filterAddressing, 0x1101u);
    EXPECT_EQ(remaining, 0u);
    EXPECT_EQ(spy.calls, 1);
    GeTextureDestroy(first);
    GeTextureDestroy(first);
}

TEST_F(TextureChunkTest, NamesThatLeaveTheImagePathOpenNoFile)
{
    refusedNames.clear();
    GeTextureSetNameRefusedCallBack(RecordRefused);
    const char *names[] = {"../x", "/x", "C:x", "\\x", "a/../x", "a\\..\\x", "..", "x:y"};
    for (const char *name : names)
    {
        SCOPED_TRACE(name);
        for (bool asMask : {false, true})
        {
            GeUInt32 remaining = 99;
            EXPECT_EQ(Read(Chunk(0x1101, asMask ? "ok" : name, asMask ? name : ""), &remaining),
                      nullptr);
            EXPECT_EQ(remaining, 0u);
            EXPECT_EQ(TakeError().errorCode, E_GE_READTEXMASK);
            // The refused name is told, whether it names the texture or
            // its mask.
            EXPECT_EQ(refusedNames, std::vector<std::string>{name});
            refusedNames.clear();
        }
    }
    EXPECT_EQ(spy.calls, 0);
    // Dots inside names are plain.
    GeTexture *texture = Read(Chunk(0x1101, "a/..b/c.d", "m..n"));
    EXPECT_NE(texture, nullptr);
    EXPECT_EQ(spy.name, "a/..b/c.d");
    EXPECT_TRUE(refusedNames.empty());
    GeTextureDestroy(texture);
    GeTextureSetNameRefusedCallBack(NULL);
}

// The names are looked for inside the texture chunk, as every chunk search
// is: a name claiming more than the chunk holds, or a mask that is not
// there, is a length out of range, and the chunk after it is left unread.
TEST_F(TextureChunkTest, NamesAreLookedForInsideTheTextureChunk)
{
    // Texture and struct headers and the word (28 bytes), the name's
    // header and "leaf" (48), the mask's header and its empty body.
    Bytes longName = Chunk(0x1101, "leaf", "");
    PokeU32(&longName, 32, 0x100);
    Bytes noMask = Chunk(0x1101, "leaf", "");
    PokeU32(&noMask, 48, 0x30);
    for (Bytes *bytes : {&longName, &noMask})
    {
        Bytes next;
        PutHeader(&next, geID_STRING, 4);
        PutU32(&next, 0);
        bytes->insert(bytes->end(), next.begin(), next.end());
        GeUInt32 remaining = 0;
        EXPECT_EQ(Read(*bytes, &remaining), nullptr);
        EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_RANGE));
        EXPECT_GE(remaining, next.size());
    }
    EXPECT_EQ(spy.calls, 0);
}

TEST_F(TextureChunkTest, LongNamesAndDamagedStructsAreRefused)
{
    EXPECT_EQ(Read(Chunk(0x1101, std::string(127, 'n'), "")) != nullptr, true);
    EXPECT_EQ(Read(Chunk(0x1101, std::string(128, 'n'), "")), nullptr);
    EXPECT_EQ(Read(Chunk(0x1101, "n", std::string(128, 'm'))), nullptr);

    // A longer struct is read up to its word; a shorter one leaves zeros.
    Bytes longer = Chunk(0x1102, "long", "");
    PokeU32(&longer, 16, 8);
    longer.insert(longer.begin() + 28, 4, 0xAB);
    PokeU32(&longer, 4, (GeUInt32)(longer.size() - 12));
    GeTexture *texture = Read(longer);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->filterAddressing, 0x1102u);
    Bytes shorter = Chunk(0x1102, "short", "");
    PokeU32(&shorter, 16, 1);
    shorter.erase(shorter.begin() + 25, shorter.begin() + 28);
    PokeU32(&shorter, 4, (GeUInt32)(shorter.size() - 12));
    GeTexture *small = Read(shorter);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->filterAddressing, 0x0002u);
    Bytes empty = Chunk(0x1102, "empty", "");
    PokeU32(&empty, 16, 0);
    empty.erase(empty.begin() + 24, empty.begin() + 28);
    PokeU32(&empty, 4, (GeUInt32)(empty.size() - 12));
    GeTexture *none = Read(empty);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->filterAddressing, 0u);
    GeTextureDestroy(none);
    Bytes huge = Chunk(0x1102, "huge", "");
    PokeU32(&huge, 16, 0xFFFFFFF0u);
    EXPECT_EQ(Read(huge), nullptr);
    GeTextureDestroy(texture);
    GeTextureDestroy(small);
}

TEST_F(TextureChunkTest, EveryPrefixIsRefused)
{
    Bytes bytes = Chunk(0x1101, "leaf", "mask");
    // Cut short, the texture chunk claims more than the prefix holds: it is
    // refused before any of it is read.
    for (size_t length = 0; length < bytes.size(); length++)
    {
        Bytes prefix(bytes.begin(), bytes.begin() + (long)length);
        EXPECT_EQ(Read(prefix), nullptr) << length;
    }
    EXPECT_EQ(spy.calls, 0);
    // Claiming only what the prefix holds, the chunks inside it claim more.
    // The prefixes that hold both names but not the whole extension read the
    // texture and let it go again.
    for (size_t length = 12; length < bytes.size(); length++)
    {
        Bytes prefix(bytes.begin(), bytes.begin() + (long)length);
        PokeU32(&prefix, 4, (GeUInt32)(length - 12));
        EXPECT_EQ(Read(prefix), nullptr) << length;
    }
    EXPECT_EQ(spy.calls, 12);
    EXPECT_EQ(GeTexDictionaryFindNamedTexture(GeTexDictionaryGetCurrent(), "leaf"), nullptr);
}

TEST_F(TextureChunkTest, ChunkInfoReadsTheStructOnly)
{
    MemoryReader reader(Chunk(0x2306, "leaf", ""));
    ASSERT_TRUE(GeStreamFindChunk(reader.stream(), geID_TEXTURE, nullptr, nullptr));
    GeTextureChunkInfo info;
    GeInt32 bytesRead = 0;
    ASSERT_EQ(_geTextureChunkInfoRead(reader.stream(), &info, &bytesRead), &info);
    EXPECT_EQ(info.filtering, 6);
    EXPECT_EQ(info.addressingU, 3);
    EXPECT_EQ(info.addressingV, 2);
    EXPECT_EQ(bytesRead, 16);
}

class DictionaryChunkTest : public TextureChunkTest
{
protected:
    GeTexture *Named(GeTexDictionary *dict, const char *name)
    {
        GeTexture *texture = GeTextureCreate(nullptr);
        GeTextureSetName(texture, name);
        GeTexDictionaryAddTexture(dict, texture);
        return texture;
    }

    Bytes WriteDict(GeTexDictionary *dict)
    {
        GeStream *stream = OpenWriter();
        EXPECT_EQ(GeTexDictionaryStreamWrite(dict, stream), dict);
        return TakeWritten(stream);
    }

    GeTexDictionary *ReadDict(const Bytes &bytes)
    {
        MemoryReader reader(bytes);
        if (!GeStreamFindChunk(reader.stream(), geID_TEXDICTIONARY, nullptr, nullptr))
            return nullptr;
        return GeTexDictionaryStreamRead(reader.stream());
    }

    static std::vector<std::string> Names(GeTexDictionary *dict)
    {
        std::vector<std::string> names;
        GeTexDictionaryForAllTextures(
            dict,
            [](GeTexture *t, void *data) {
                ((std::vector<std::string> *)data)->push_back(t->name);
                return t;
            },
            &names);
        return names;
    }
};

TEST_F(DictionaryChunkTest, TexturesComeBackInReverseOrder)
{
    NullDriverConfig().deviceId = 2;
    GeTexDictionary *dict = GeTexDictionaryCreate();
    Named(dict, "c");
    Named(dict, "b");
    Named(dict, "a")->filterAddressing = 0x3206;
    ASSERT_EQ(Names(dict), (std::vector<std::string>{"a", "b", "c"}));

    Bytes bytes = WriteDict(dict);
    GeUInt32 size = GeTexDictionaryStreamGetSize(dict);
    EXPECT_EQ(size, 16u + 3 * (12 + 84 + 12) + 12);
    ASSERT_EQ(bytes.size(), 12u + size);
    EXPECT_EQ(bytes[24], 3);  // texture count
    EXPECT_EQ(bytes[26], 2);  // device id
    EXPECT_EQ(bytes[27], 0);

    GeTexDictionary *back = ReadDict(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(GeTexDictionaryGetCurrent(), back);
    EXPECT_EQ(Names(back), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(GeTexDictionaryFindNamedTexture(back, "a")->filterAddressing, 0x3206u);
    GeTexDictionaryDestroy(back);
    GeTexDictionaryDestroy(dict);
}

TEST_F(DictionaryChunkTest, DictionariesOfAnotherDeviceAreRefused)
{
    GeTexDictionary *dict = GeTexDictionaryCreate();
    Named(dict, "a");
    Bytes bytes = WriteDict(dict);
    EXPECT_EQ(bytes[26], 0);
    GeTexDictionaryDestroy(dict);

    NullDriverConfig().deviceId = 2;
    GeTexDictionary *any = ReadDict(bytes); // id 0: any device
    ASSERT_NE(any, nullptr);
    GeTexDictionaryDestroy(any);

    bytes[26] = 5;
    EXPECT_EQ(ReadDict(bytes), nullptr);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GeTexDictionaryStreamRead",
                            "Texture dictionary for wrong platform"));
    // A file's device id is data: it is refused without an assertion.
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

// Names read that the dictionary already holds (in any case) are reported
// once each, as adding them by hand reports them.
TEST_F(DictionaryChunkTest, DuplicateNamesReadAreReportedOnce)
{
    GeTexDictionary *dict = GeTexDictionaryCreate();
    Named(dict, "grass");
    Named(dict, "stone");
    Named(dict, "GRASS");
    Bytes bytes = WriteDict(dict);
    GeTexDictionaryDestroy(dict);
    reports.Clear();
    GeTexDictionary *back = ReadDict(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEMESSAGE),
              (std::vector<std::string>{"Texture name \"grass\" already exist in the dictionary."}));
    EXPECT_EQ(Names(back), (std::vector<std::string>{"grass", "stone", "GRASS"}));
    GeTexDictionaryDestroy(back);
}

TEST_F(DictionaryChunkTest, FailuresPartWayLeaveNothingBehind)
{
    GeTexDictionary *dict = GeTexDictionaryCreate();
    Named(dict, "a");
    Named(dict, "b");
    Bytes bytes = WriteDict(dict);
    for (size_t length = 0; length < bytes.size(); length++)
    {
        Bytes prefix(bytes.begin(), bytes.begin() + (long)length);
        EXPECT_EQ(ReadDict(prefix), nullptr) << length;
    }
    // A count larger than the chunk holds.
    Bytes more = bytes;
    more[24] = 9;
    EXPECT_EQ(ReadDict(more), nullptr);

    NullRasterConfig().failNativeSize = true;
    EXPECT_EQ(GeTexDictionaryStreamGetSize(dict), 0u);
    GeStream *stream = OpenWriter();
    EXPECT_EQ(GeTexDictionaryStreamWrite(dict, stream), nullptr);
    EXPECT_TRUE(TakeWritten(stream).empty());
    GeTexDictionaryDestroy(dict);

    // Only the default dictionary is left.
    int dictionaries = 0;
    GeTexDictionaryForAllTexDictionaries(
        [](GeTexDictionary *d, void *data) {
            ++*(int *)data;
            return d;
        },
        &dictionaries);
    EXPECT_EQ(dictionaries, 1);
}

} // namespace

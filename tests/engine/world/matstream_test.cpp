// matstream_test.cpp - the material and material-list chunks: their bytes,
// reading them back, and refusing short, corrupt or inconsistent data.
#include <gtest/gtest.h>

#include "getexturestream.h"
#include "pipe/p2/gepipeline.h"
#include "support/streamtest.h"
#include "worldtest.h"
#include "world/bamatlst.h"
#include "world/bamatstream.h"
#include "world/baworldplugin.h"

namespace {

// The word each built struct carries for all three surface properties. It is the same word the
// engine writes for a default material's properties, as the first write test shows.
const GeUInt32 one = 0x3F800000u;

// The body of a struct chunk of a material: flags, colour, unused, textured
// and the surface properties, cut to length bytes.
void PutMaterialStruct(Bytes *bytes, GeUInt32 length, GeUInt32 color = 0xFFFFFFFFu)
{
    // Seven 4-byte words give a full 28-byte record. Resize then cuts it or pads it with zeros to
    // `length`, the length the header claims.
    Bytes record;
    PutU32(&record, 0);
    PutU32(&record, color);
    PutU32(&record, 0);
    PutU32(&record, 0);
    for (int i = 0; i < 3; i++)
        PutU32(&record, one);
    PutHeader(bytes, geID_STRUCT, length);
    record.resize(length, 0);
    bytes->insert(bytes->end(), record.begin(), record.end());
}

// A whole material chunk with an empty extension.
Bytes MaterialChunk(GeUInt32 color, GeUInt32 structLength = 28)
{
    // The material's length counts the 12-byte struct header, the struct body and the 12-byte
    // header of an empty extension: 52 for a 28-byte struct.
    Bytes bytes;
    PutHeader(&bytes, gpID_MATERIAL, 12 + structLength + 12);
    PutMaterialStruct(&bytes, structLength, color);
    PutHeader(&bytes, geID_EXTENSION, 0);
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A list chunk with the given entries and material chunks.
Bytes ListChunk(const std::vector<GeInt32> &entries, const std::vector<Bytes> &materials)
{
    Bytes body;
    // The struct holds the count and then one 4-byte entry per slot: 4 + 4n bytes. An entry of -1
    // means a material chunk follows, and an entry of 0 or more names an earlier slot.
    PutHeader(&body, geID_STRUCT, 4 + 4 * (GeUInt32)entries.size());
    PutU32(&body, (GeUInt32)entries.size());
    for (GeInt32 entry : entries)
        PutU32(&body, (GeUInt32)entry);
    // Material chunks follow the struct in slot order, one for each -1 entry.
    for (const Bytes &m : materials)
        body.insert(body.end(), m.begin(), m.end());
    Bytes bytes;
    PutHeader(&bytes, gpID_MATLIST, (GeUInt32)body.size());
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// A plugin on materials whose rights callback records what it was given.
const GeUInt32 rightsPluginID = 0xF0F3;
struct RightsCall
{
    int calls = 0;
    void *object = nullptr;
    GeUInt32 extraData = 0;
};
RightsCall rightsCall;

// Counts calls and keeps the object and extra data of the last one. Returning 1 lets the read
// continue.
GeInt32 RecordRights(void *object, GeInt32, GeInt32, GeUInt32 extraData)
{
    rightsCall.calls++;
    rightsCall.object = object;
    rightsCall.extraData = extraData;
    return 1;
}

// A material chunk whose extension holds one rights sub-chunk of these words.
Bytes MaterialWithRights(const std::vector<GeUInt32> &words)
{
    Bytes sub;
    // The sub-chunk holds the given words. Per RightsReachTheirPluginWithItsExtraData, the first
    // is the plugin ID and a second is its extra data.
    PutHeader(&sub, 0x1F, 4 * (GeUInt32)words.size());
    for (GeUInt32 w : words)
        PutU32(&sub, w);
    Bytes bytes;
    PutHeader(&bytes, gpID_MATERIAL, 12 + 28 + 12 + (GeUInt32)sub.size());
    PutMaterialStruct(&bytes, 28);
    PutHeader(&bytes, geID_EXTENSION, (GeUInt32)sub.size());
    bytes.insert(bytes.end(), sub.begin(), sub.end());
    return bytes;
}

class MaterialStreamTest : public WorldTest
{
protected:
    void RegisterWorldPlugins() override
    {
        // A plugin with no data and no callbacks, registered only so that a rights callback can be
        // attached to it.
        ASSERT_GE(GpMaterialRegisterPlugin(0, rightsPluginID, nullptr, nullptr, nullptr), 0);
        ASSERT_GE(GpMaterialSetStreamRightsCallBack(rightsPluginID, RecordRights), 0);
        // Resets the record so each test counts calls from zero.
        rightsCall = RightsCall();
    }

    // Reads a material chunk (header included) from the bytes.
    GpMaterial *ReadMaterial(const Bytes &bytes)
    {
        MemoryReader reader(bytes);
        // A missing material header returns nullptr without calling the material reader.
        if (!GeStreamFindChunk(reader.stream(), gpID_MATERIAL, nullptr, nullptr))
            return nullptr;
        return GpMaterialStreamRead(reader.stream());
    }

    // Reads a list chunk (header included); the list is left empty on failure.
    GpMaterialList *ReadList(const Bytes &bytes, GpMaterialList *list)
    {
        MemoryReader reader(bytes);
        if (!GeStreamFindChunk(reader.stream(), gpID_MATLIST, nullptr, nullptr))
        {
            // Initializes the list even when no chunk is found, so callers can always check
            // numMaterials and materials.
            _gpMaterialListInitialize(list);
            return nullptr;
        }
        return _gpMaterialListStreamRead(reader.stream(), list);
    }

    // Materials alive in the material module.
    static int LiveMaterials()
    {
        int count = 0;
        // Counts the used entries of the module's free list. A failed read must leave this at
        // zero.
        GeFreeListForAllUsed(GEMODULEGLOBALS(GpMaterialGlobals, materialModule)->materialFreeList,
                             [](void *, void *data) { (*(int *)data)++; }, &count);
        return count;
    }

    Bytes WriteList(const GpMaterialList *list)
    {
        GeStream *stream = OpenWriter();
        EXPECT_EQ(_gpMaterialListStreamWrite(list, stream), list);
        return TakeWritten(stream);
    }
};

TEST_F(MaterialStreamTest, ADefaultMaterialWritesTheStructAndAnEmptyExtension)
{
    GpMaterial *material = GpMaterialCreate();
    // 52 = struct header 12 + 28-byte struct + empty extension header 12. The material's own
    // 12-byte header is not included.
    EXPECT_EQ(GpMaterialStreamGetSize(material), 52u);
    GeStream *stream = OpenWriter();
    ASSERT_EQ(GpMaterialStreamWrite(material, stream), material);
    Bytes expected;
    PutHeader(&expected, 7, 52);
    PutHeader(&expected, 1, 28);
    for (GeUInt32 word : {0u, 0xFFFFFFFFu, 0u, 0u, one, one, one})
        PutU32(&expected, word);
    PutHeader(&expected, 3, 0);
    EXPECT_EQ(TakeWritten(stream), expected);
    EXPECT_EQ(expected[8], 0x2D);
    EXPECT_EQ(expected[11], 0x1C) << "stamp 2D 00 02 1C";
    GpMaterialDestroy(material);
}

TEST_F(MaterialStreamTest, AMaterialReadsBackItsColourAndSurfaceProperties)
{
    GpMaterial *material = MakeMaterial(1, 2, 3, 4);
    GpSurfaceProperties props = {0.5f, 0.25f, 2.0f};
    GpMaterialSetSurfaceProperties(material, &props);
    GeStream *stream = OpenWriter();
    GpMaterialStreamWrite(material, stream);
    Bytes bytes = TakeWritten(stream);
    GpMaterial *read = ReadMaterial(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(GpMaterialGetColor(read)->blue, 3);
    EXPECT_EQ(GpMaterialGetColor(read)->alpha, 4);
    EXPECT_EQ(GpMaterialGetSurfaceProperties(read)->diffuse, 2.0f);
    // The material read back is a new object with a single reference.
    EXPECT_EQ(RefCount(read), 1);
    GpMaterialDestroy(read);
    GpMaterialDestroy(material);
}

TEST_F(MaterialStreamTest, StructLengthsFrom16To28AreZeroFilledLongerOnesSkipped)
{
    // The 16 bytes hold flags, colour, the unused word and the textured word. Red comes from the
    // colour word's low byte (0x10), and the missing properties read as zero.
    GpMaterial *shortStruct = ReadMaterial(MaterialChunk(0x80402010u, 16));
    ASSERT_NE(shortStruct, nullptr);
    EXPECT_EQ(GpMaterialGetColor(shortStruct)->red, 0x10);
    EXPECT_EQ(GpMaterialGetSurfaceProperties(shortStruct)->ambient, 0.0f);
    GpMaterialDestroy(shortStruct);

    // A 36-byte struct is read for its 28 bytes and the 8 extra are skipped, so diffuse keeps the
    // written 1.0.
    GpMaterial *longStruct = ReadMaterial(MaterialChunk(0xFFFFFFFFu, 36));
    ASSERT_NE(longStruct, nullptr);
    EXPECT_EQ(GpMaterialGetSurfaceProperties(longStruct)->diffuse, 1.0f);
    GpMaterialDestroy(longStruct);

    // 12 bytes cannot hold the four words before the properties, so the read is refused with
    // E_GE_RANGE.
    EXPECT_EQ(ReadMaterial(MaterialChunk(0xFFFFFFFFu, 12)), nullptr);
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_RANGE));
}

TEST_F(MaterialStreamTest, TheChunkInfoReaderGivesShortStructsUnitSurfaceProperties)
{
    Bytes bytes;
    PutMaterialStruct(&bytes, 16);
    MemoryReader reader(bytes);
    GpMaterialChunkInfo info;
    GeInt32 bytesRead = 0;
    ASSERT_EQ(_gpMaterialChunkInfoRead(reader.stream(), &info, &bytesRead), &info);
    // 28 = 12-byte header + 16-byte body. Unlike GpMaterialStreamRead, this reader gives the
    // missing properties 1.0.
    EXPECT_EQ(bytesRead, 28);
    EXPECT_EQ(info.surfaceProps.ambient, 1.0f);
    EXPECT_EQ(info.surfaceProps.diffuse, 1.0f);
}

TEST_F(MaterialStreamTest, EveryPrefixOfAMaterialFailsWithAnError)
{
    Bytes whole = MaterialChunk(0x11223344u);
    // Each cut from just the 12-byte header up to one byte short must fail and leave an error
    // pending.
    for (size_t length = 12; length < whole.size(); length++)
    {
        SCOPED_TRACE(length);
        Bytes prefix(whole.begin(), whole.begin() + (long)length);
        EXPECT_EQ(ReadMaterial(prefix), nullptr);
        EXPECT_NE(TakeErrorPair().second, E_GE_NOERROR);
    }
}

TEST_F(MaterialStreamTest, ATexturedMaterialReadsItsTextureThroughTheDictionary)
{
    GeTexture *texture = GeTextureCreate(nullptr);
    GeTextureSetName(texture, "bark");
    GeTexDictionaryAddTexture(GeTexDictionaryGetCurrent(), texture);
    GpMaterial *material = GpMaterialCreate();
    GpMaterialSetTexture(material, texture);
    GeStream *stream = OpenWriter();
    ASSERT_EQ(GpMaterialStreamWrite(material, stream), material);
    Bytes bytes = TakeWritten(stream);
    EXPECT_EQ(bytes.size(), 12 + GpMaterialStreamGetSize(material));
    // Offset 36 is the first byte of the textured word: material header, struct header, then three
    // struct words of 4 bytes each.
    EXPECT_EQ(bytes[12 + 12 + 12], 1) << "textured";
    // The texture chunk's 12-byte header is added to the texture's own size.
    EXPECT_EQ(GpMaterialStreamGetSize(material), 52 + 12 + GeTextureStreamGetSize(texture));

    GpMaterial *read = ReadMaterial(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(GpMaterialGetTexture(read), texture);
    // The creator, `material` and `read` each hold one reference, giving 3.
    EXPECT_EQ(texture->refCount, 3);
    GpMaterialDestroy(read);

    // Without the texture in the dictionary (and no image file), untextured.
    GeTexDictionaryRemoveTexture(texture);
    read = ReadMaterial(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(GpMaterialGetTexture(read), nullptr);
    GpMaterialDestroy(read);
    // Clears the pending error of the texture that was not found, so it does not leak into the
    // prefix checks.
    TakeError();

    for (size_t length = 12; length < bytes.size(); length++)
    {
        SCOPED_TRACE(length);
        EXPECT_EQ(ReadMaterial(Bytes(bytes.begin(), bytes.begin() + (long)length)), nullptr);
        TakeError();
    }
    GpMaterialDestroy(material);
    // With every material released, only the creator's reference is left.
    EXPECT_EQ(texture->refCount, 1);
    GeTextureDestroy(texture);
}

// A material with the texture, written by the engine. For a texture named
// "bark" the material header and struct come first, then the texture chunk
// at barkTextureAt: its header, struct header and word, the name in 8 bytes
// from barkNameAt (header included), the empty mask in 4, and its extension
// at barkExtensionAt; the material's extension ends the chunk.
const size_t barkTextureAt = 12 + 12 + 28, barkStructAt = barkTextureAt + 12, barkNameAt = barkStructAt + 16;
// The extension starts at 80 + 12 + 8 + 12 + 4 = 116, and the whole material is 116 + 12 + 12 =
// 140.
const size_t barkExtensionAt = barkNameAt + 12 + 8 + 12 + 4, barkMaterialSize = barkExtensionAt + 12 + 12;

Bytes TexturedMaterial(GeTexture *texture)
{
    GpMaterial *material = GpMaterialCreate();
    GpMaterialSetTexture(material, texture);
    GeStream *stream = OpenWriter();
    EXPECT_EQ(GpMaterialStreamWrite(material, stream), material);
    // Destroying the material after writing leaves the caller's texture with its previous count.
    GpMaterialDestroy(material);
    return TakeWritten(stream);
}

// A texture chunk damaged within its length leaves the material untextured,
// as names that find no texture do; the damage is kept, once, to be told,
// and no error of the texture read stays pending.
TEST_F(MaterialStreamTest, ADamagedTextureChunkLeavesTheMaterialUntexturedAndIsKept)
{
    GeTexture *bark = GeTextureCreate(nullptr);
    GeTextureSetName(bark, "bark");
    GeTexDictionaryAddTexture(GeTexDictionaryGetCurrent(), bark);
    const Bytes whole = TexturedMaterial(bark);
    // Confirms the engine's layout matches the offsets above before any case pokes into it.
    ASSERT_EQ(whole.size(), barkMaterialSize);
    ASSERT_EQ(whole[barkTextureAt], geID_TEXTURE);
    ASSERT_EQ(whole[barkNameAt + 12], 'b');
    const struct
    {
        const char *what;
        size_t at;
        GeUInt32 value;
        bool damaged;
    } cases[] = {
        {"whole", 0, gpID_MATERIAL, false},
        {"a name that finds no texture", barkNameAt + 12, 'z', false},
        {"a name longer than the chunk", barkNameAt + 4, 200, true},
        {"a struct of another type", barkStructAt, 0x0F, true},
        {"a struct longer than its word", barkStructAt + 4, 8, true},
        {"an extension longer than the chunk", barkExtensionAt + 4, 4, true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes bytes = whole;
        // Overwrites one 4-byte word at `at`. The "whole" case writes the material ID at offset 0,
        // where the chunk's ID already sits, so the bytes read back as written.
        PokeU32(&bytes, c.at, c.value);
        GpMaterial *read = ReadMaterial(bytes);
        ASSERT_NE(read, nullptr);
        // Only the undamaged chunk finds the texture. A wrong name and each kind of damage leave
        // the material untextured.
        EXPECT_EQ(GpMaterialGetTexture(read), c.at == 0 ? bark : nullptr);
        GpMaterialDestroy(read);
        EXPECT_EQ(bark->refCount, 1);
        EXPECT_EQ(TakeErrorPair().second, E_GE_NOERROR);
        GeError damage;
        // Taking the damage clears it, so the second take must report E_GE_NOERROR.
        GpMaterialStreamTakeTextureDamage(&damage);
        EXPECT_EQ(damage.errorCode != E_GE_NOERROR, c.damaged);
        GpMaterialStreamTakeTextureDamage(&damage);
        EXPECT_EQ(damage.errorCode, E_GE_NOERROR) << "taken once";
    }
    GeTextureDestroy(bark);
}

// A material cut inside its own extension is refused for the cut, whether
// its texture was found or not: the error of a texture not found does not
// stand for a later failure.
TEST_F(MaterialStreamTest, AMaterialCutAfterATextureNotFoundIsRefusedForTheCut)
{
    GeTexture *bark = GeTextureCreate(nullptr);
    GeTextureSetName(bark, "bark");
    GeTexDictionaryAddTexture(GeTexDictionaryGetCurrent(), bark);
    Bytes found = TexturedMaterial(bark);
    ASSERT_EQ(found.size(), barkMaterialSize);
    Bytes missing = found;
    missing[barkNameAt + 12] = 'z';
    std::pair<GeInt32, GeInt32> errors[2];
    for (Bytes *bytes : {&found, &missing})
    {
        // Cuts 6 bytes from the end, which lands inside the material's extension. The length word
        // at offset 4 is rewritten to match, so the extension is the only thing short.
        bytes->resize(bytes->size() - 6);
        PokeU32(bytes, 4, (GeUInt32)bytes->size() - 12);
        EXPECT_EQ(ReadMaterial(*bytes), nullptr);
        // errors[0] comes from `found` and errors[1] from `missing`.
        errors[bytes == &missing] = TakeErrorPair();
    }
    EXPECT_NE(errors[0].second, E_GE_NOERROR);
    // Both reads fail with the same error, so the missing texture's error does not take the place
    // of the cut's.
    EXPECT_EQ(errors[1], errors[0]);
    EXPECT_EQ(bark->refCount, 1);
    GeTextureDestroy(bark);
}

TEST_F(MaterialStreamTest, RightsReachTheirPluginWithItsExtraData)
{
    GxPipeline pipeline = {};
    pipeline.pluginId = rightsPluginID;
    // Writing with this pipeline adds a rights sub-chunk holding the plugin ID and 77, as the
    // expected bytes show.
    pipeline.pluginExtraData = 77;
    GpMaterial *material = GpMaterialCreate();
    GpMaterialSetPipeline(material, &pipeline);
    GeStream *stream = OpenWriter();
    ASSERT_EQ(GpMaterialStreamWrite(material, stream), material);
    Bytes bytes = TakeWritten(stream);
    EXPECT_EQ(bytes, MaterialWithRights({rightsPluginID, 77}));
    GpMaterial *read = ReadMaterial(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(rightsCall.calls, 1);
    EXPECT_EQ(rightsCall.object, read);
    EXPECT_EQ(rightsCall.extraData, 77u);
    GpMaterialDestroy(read);

    read = ReadMaterial(MaterialWithRights({rightsPluginID}));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(rightsCall.calls, 2);
    EXPECT_EQ(rightsCall.extraData, 0u) << "a 4-byte sub-chunk has no extra data";
    GpMaterialDestroy(read);

    pipeline.pluginId = 0;
    // With no plugin ID, no rights sub-chunk is written and the size falls back to 52.
    EXPECT_EQ(GpMaterialStreamGetSize(material), 52u) << "no plugin, no rights";
    GpMaterialDestroy(material);
}

TEST_F(MaterialStreamTest, RightsOfOtherLengthsAreRefusedOrTrimmed)
{
    EXPECT_EQ(ReadMaterial(MaterialWithRights({})), nullptr);
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_RANGE));

    // Twelve bytes: the first two words are used and the third is dropped with the message checked
    // below.
    GpMaterial *read = ReadMaterial(MaterialWithRights({rightsPluginID, 5, 6}));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(rightsCall.extraData, 5u);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "_gpRightsStreamRead",
                            "Render rights of 12 bytes: 4 or 8 expected"));
    GpMaterialDestroy(read);
}

TEST_F(MaterialStreamTest, ListsShareMaterialsThroughEarlierSlots)
{
    GpMaterial *a = MakeMaterial(10, 0, 0), *b = MakeMaterial(0, 20, 0);
    struct Case
    {
        std::vector<GpMaterial *> slots;
        std::vector<GeInt32> entries;
    };
    // A -1 entry writes a material chunk, and 0 or more names an earlier slot. {a,b,a} writes
    // {-1,-1,0}; {a,a,a} writes {-1,0,1}, each slot naming the one before it.
    for (const Case &c : {Case{{a, b, a}, {-1, -1, 0}}, Case{{a, a, a}, {-1, 0, 1}}})
    {
        GpMaterialList list;
        _gpMaterialListInitialize(&list);
        for (GpMaterial *m : c.slots)
            _gpMaterialListAppendMaterial(&list, m);
        Bytes bytes = WriteList(&list);
        EXPECT_EQ(bytes.size(), 12 + _gpMaterialListStreamGetSize(&list));
        Bytes chunks;
        for (size_t i = 0; i < c.entries.size(); i++)
            if (c.entries[i] < 0)
                chunks = Concat({chunks, MaterialChunk(c.slots[i] == a ? 0xFF00000Au
                                                                     : 0xFF001400u)});
        EXPECT_EQ(bytes, ListChunk(c.entries, {chunks}));

        GpMaterialList read;
        ASSERT_EQ(ReadList(bytes, &read), &read);
        ASSERT_EQ(read.numMaterials, 3);
        EXPECT_EQ(read.materials[2], c.slots[2] == a ? read.materials[0] : read.materials[1]);
        // Every slot of the read list holds a reference. Slot 0's material has 3 when a fills all
        // three slots, and 2 when b sits in slot 1.
        EXPECT_EQ(RefCount(read.materials[0]), c.slots[1] == a ? 3 : 2);
        EXPECT_EQ(GpMaterialGetColor(read.materials[0])->red, 10);
        _gpMaterialListDeinitialize(&read);
        _gpMaterialListDeinitialize(&list);
    }
    GpMaterialDestroy(a);
    GpMaterialDestroy(b);
}

TEST_F(MaterialStreamTest, ACountOfZeroReadsAnEmptyListWithoutArray)
{
    GpMaterialList list;
    ASSERT_EQ(ReadList(ListChunk({}, {}), &list), &list);
    EXPECT_EQ(list.numMaterials, 0);
    EXPECT_EQ(list.materials, nullptr);
}

TEST_F(MaterialStreamTest, BadCountsLengthsAndBackReferencesAreRefused)
{
    Bytes material = MaterialChunk(0xFFFFFFFFu);
    Bytes good = ListChunk({-1, 0}, {material});
    struct Case
    {
        const char *name;
        Bytes bytes;
    };
    Bytes negativeCount = good;
    // Offset 24 is the count, just after the list header and the struct header. This sets it to
    // -1.
    PokeU32(&negativeCount, 24, 0xFFFFFFFFu);
    Bytes hugeCount = good;
    // A count of 0x40000000 would need 4 GiB of entries, far beyond the 12-byte struct.
    PokeU32(&hugeCount, 24, 0x40000000u);
    Bytes shortStruct = good;
    // Offset 16 is the struct's length word. A length of 2 cannot hold even the 4-byte count.
    PokeU32(&shortStruct, 16, 2);
    const Case cases[] = {
        {"forward reference", ListChunk({-1, 1}, {material})},
        {"self reference", ListChunk({0}, {})},
        {"reference to a later slot", ListChunk({-1, 5, -1}, {material, material})},
        {"negative count", negativeCount},
        {"count beyond the struct", hugeCount},
        {"struct shorter than its count", shortStruct},
        {"missing material chunk", ListChunk({-1, -1}, {material})},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        GpMaterialList list;
        EXPECT_EQ(ReadList(c.bytes, &list), nullptr);
        // Every refused list is left empty, with no array.
        EXPECT_EQ(list.numMaterials, 0);
        EXPECT_EQ(list.materials, nullptr);
        EXPECT_NE(TakeErrorPair().second, E_GE_NOERROR);
    }
}

// Each slot holds a reference and a material counts them in 16 bits: a list
// names one material in at most 32,767 slots, and one slot more is refused
// with nothing left behind rather than wrapping the count.
TEST_F(MaterialStreamTest, AMaterialNamedByMoreSlotsThanItsCountHoldsIsRefused)
{
    for (GeInt32 slots : {gpMATERIALMAXREFCOUNT, gpMATERIALMAXREFCOUNT + 1})
    {
        SCOPED_TRACE(slots);
        // Slot 0 reads the one material chunk, and every other slot names slot 0, so each slot
        // adds a reference to that single material.
        std::vector<GeInt32> entries((size_t)slots, 0);
        entries[0] = -1;
        GpMaterialList list;
        GpMaterialList *read = ReadList(ListChunk(entries, {MaterialChunk(1)}), &list);
        if (slots == gpMATERIALMAXREFCOUNT)
        {
            ASSERT_EQ(read, &list);
            // The list's references alone fill the count exactly to its limit.
            EXPECT_EQ(RefCount(list.materials[slots - 1]), gpMATERIALMAXREFCOUNT);
            _gpMaterialListDeinitialize(&list);
            EXPECT_EQ(TakeErrorPair().second, E_GE_NOERROR);
        }
        else
        {
            EXPECT_EQ(read, nullptr);
            EXPECT_EQ(list.numMaterials, 0);
            EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_RANGE));
        }
        // Either way no material stays alive: deinitializing releases the accepted list, and the
        // refused read releases what it had read.
        EXPECT_EQ(LiveMaterials(), 0);
    }
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

TEST_F(MaterialStreamTest, EveryPrefixOfAListFailsAndReleasesWhatWasRead)
{
    // Two material chunks and then a back-reference. Every cut must fail and release any materials
    // already read.
    Bytes whole = ListChunk({-1, -1, 0}, {MaterialChunk(1), MaterialChunk(2)});
    for (size_t length = 12; length < whole.size(); length++)
    {
        SCOPED_TRACE(length);
        GpMaterialList list;
        EXPECT_EQ(ReadList(Bytes(whole.begin(), whole.begin() + (long)length), &list), nullptr);
        EXPECT_EQ(list.numMaterials, 0);
        EXPECT_NE(TakeErrorPair().second, E_GE_NOERROR);
    }
}

} // namespace

// matfx_test.cpp - material effects: kinds and their slots, the parameter
// set-up, the bumped texture, copies, and the extension data of materials
// and atomics (its bytes, round trips and refusals of corrupt data).
#include <gtest/gtest.h>

#include "getexturestream.h"
#include "levelbuilder/levelbuilder.h"
#include "matfxtest.h"
#include "plugin/matfx/d3d9/effectPipesD3D9.h"
#include "support/failalloc.h"
#include "support/modelbuilder.h"
#include "support/streamtest.h"
#include "world/baclumpstream.h"
#include "world/babinwor.h"
#include "world/bamatstream.h"
#include "world/baworldplugin.h"

namespace
{
const GeUInt32 half = 0x3F000000u;    // 0.5
const GeUInt32 quarter = 0x3E800000u; // 0.25

// The payload that the material writer gives, through a memory stream.
Bytes WritePayload(const GpMaterial *material)
{
    GeStream *stream = OpenWriter();
    // The writer is given the size computed for the same material, and a non-null return marks a
    // written payload.
    GeInt32 size = MatFXMaterialStreamGetSize(material, 0, 0);
    EXPECT_NE(MatFXMaterialStreamWrite(stream, size, material, 0, 0), nullptr);
    return TakeWritten(stream);
}

// Reads a payload into a new material; the material, or NULL (destroyed).
GpMaterial *ReadPayload(const Bytes &bytes)
{
    GpMaterial *material = GpMaterialCreate();
    MemoryReader reader(bytes);
    // The whole buffer length is passed as the payload size, so a shortened buffer is read as a
    // shortened payload.
    if (!MatFXMaterialStreamRead(reader.stream(), (GeInt32)bytes.size(), material, 0, 0))
    {
        // A refused read still leaves a material to free; the prefix and corruption cases check
        // afterwards that no texture count stays raised.
        GpMaterialDestroy(material);
        return nullptr;
    }
    return material;
}

// The bytes of a texture block holding the texture.
Bytes TextureBlock(GeTexture *texture)
{
    GeStream *stream = OpenWriter();
    EXPECT_NE(_gpMatFXStreamWriteTexture(stream, texture), nullptr);
    return TakeWritten(stream);
}

class MatFXDataTest : public MatFXTest
{
};

TEST_F(MatFXDataTest, EachKindGivesItsSlotTypes)
{
    struct Case
    {
        GeInt32 kind;
        GeInt32 slot0, slot1;
    };
    // Kind 3 fills both slots with types 1 and 2, and kind 6 with types 5 and 4; each kind with a
    // single effect leaves slot 1 at type 0.
    const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 1, 2}, {4, 4, 0}, {5, 5, 0}, {6, 5, 4}};
    for (const Case &c : cases)
    {
        GpMaterial *material = GpMaterialCreate();
        EXPECT_EQ(GpMatFXMaterialGetEffects(material), 0);
        ASSERT_EQ(GpMatFXMaterialSetEffects(material, c.kind), material);
        const GpMatFXMaterialData *data = _gpMatFXMaterialData(material);
        EXPECT_EQ(GpMatFXMaterialGetEffects(material), c.kind);
        EXPECT_EQ(data->slot[0].effectType, c.slot0) << c.kind;
        EXPECT_EQ(data->slot[1].effectType, c.slot1) << c.kind;
        // The dual kinds start with blend modes 5 and 6 before any set-up call.
        if (c.kind == 4 || c.kind == 6)
        {
            GeInt32 src = 0, dst = 0;
            GpMatFXMaterialGetDualBlendModes(material, &src, &dst);
            EXPECT_EQ(src, 5);
            EXPECT_EQ(dst, 6);
        }
        GpMaterialDestroy(material);
    }
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(MatFXDataTest, TheSameKindKeepsParametersButResetsBlendModesAnotherKindReleasesAll)
{
    GeTexture *dual = MakeTexture("dual");
    GpMaterial *material = GpMaterialCreate();
    GpMatFXMaterialSetEffects(material, gpMATFXEFFECTDUAL);
    GpMatFXMaterialSetupDualTexture(material, dual, 2, 2);
    // One of the two references belongs to the dual slot; the other stays after the slot lets go.
    EXPECT_EQ(dual->refCount, 2);
    // Setting the same kind again keeps the dual texture but puts the blend modes 2, 2 back to the
    // defaults 5, 6.
    GpMatFXMaterialSetEffects(material, gpMATFXEFFECTDUAL);
    EXPECT_EQ(DescribeEffects(material), "kind 4 [4 dual 5 6] [0]");

    // A different kind releases the dual texture's reference, which leaves a count of 1, and
    // starts an empty env-map slot.
    GpMatFXMaterialSetEffects(material, gpMATFXEFFECTENVMAP);
    EXPECT_EQ(dual->refCount, 1);
    EXPECT_EQ(DescribeEffects(material), "kind 2 [2 - 0 0] [0]");
    GpMaterialDestroy(material);
}

TEST_F(MatFXDataTest, SettersStoreWhatGettersReturn)
{
    GeTexture *env = MakeTexture("env");
    GpMaterial *material = GpMaterialCreate();
    GpMatFXMaterialSetEffects(material, gpMATFXEFFECTBUMPENVMAP);
    GpMatFXMaterialSetBumpMapCoefficient(material, 2.0f);
    // The coefficient is stored negated and the getter negates it back, so 2 is held as -2.
    EXPECT_EQ(_gpMatFXMaterialData(material)->slot[0].data.bumpMap.coef, -2.0f);
    EXPECT_EQ(GpMatFXMaterialGetBumpMapCoefficient(material), 2.0f);

    GeFrame *frame = GeFrameCreate();
    ASSERT_EQ(GpMatFXMaterialSetupEnvMap(material, env, frame, TRUE, 0.25f), material);
    // Setting the texture it already holds keeps it alive.
    GpMatFXMaterialSetEnvMapTexture(material, env);
    EXPECT_EQ(env->refCount, 2);
    EXPECT_EQ(GpMatFXMaterialGetEnvMapTexture(material), env);
    EXPECT_EQ(GpMatFXMaterialGetEnvMapFrame(material), frame);
    EXPECT_EQ(GpMatFXMaterialGetEnvMapFrameBufferAlpha(material), TRUE);
    EXPECT_EQ(GpMatFXMaterialGetEnvMapCoefficient(material), 0.25f);
    GpMaterialDestroy(material);
    EXPECT_EQ(env->refCount, 1);
    GeFrameDestroy(frame);

    GeMatrix base, dualMatrix;
    material = GpMaterialCreate();
    GpMatFXMaterialSetEffects(material, gpMATFXEFFECTDUALUVTRANSFORM);
    // The material keeps the pointers it was given rather than copies, so the getter returns the
    // address of dualMatrix; the matrices are never read here, only their addresses compared.
    GpMatFXMaterialSetUVTransformMatrices(material, &base, &dualMatrix);
    GeMatrix *gotDual = nullptr;
    // A null out-pointer for the base matrix is skipped, and the call returns the material.
    EXPECT_EQ(GpMatFXMaterialGetUVTransformMatrices(material, nullptr, &gotDual), material);
    EXPECT_EQ(gotDual, &dualMatrix);
    GpMaterialDestroy(material);
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(MatFXDataTest, ASetterOnAKindWithoutItsSlotIsReportedAndChangesNothing)
{
    GpMaterial *material = GpMaterialCreate();
    GpMatFXMaterialSetEffects(material, gpMATFXEFFECTENVMAP);
    // Kind 2 has no bump slot, so the setter asserts twice, returns NULL and leaves the material
    // unchanged.
    EXPECT_EQ(GpMatFXMaterialSetBumpMapCoefficient(material, 1.0f), nullptr);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT),
              (std::vector<std::string>{"FALSE", "bumpMapData"}));
    EXPECT_EQ(DescribeEffects(material), "kind 2 [2 - 0 0] [0]");
    GpMaterialDestroy(material);
}

TEST_F(MatFXDataTest, BumpedTextureNamesInterleaveTheTwoNames)
{
    struct Case
    {
        const char *base;
        const char *mask;
        const char *expected;
    };
    // Characters alternate base then mask until one name ends, the rest of the longer name
    // follows, and the result stops at 30 characters; with no base texture the mask name is
    // interleaved with itself.
    const Case cases[] = {
        {"abc", "wxyz", "awbxcyz"},
        {"abcdefghijklmnopqrst", "ABCDEFGHIJKLMNOPQRST", "aAbBcCdDeEfFgGhHiIjJkKlLmMnNoO"},
        {nullptr, "ab", "aabb"},
    };
    for (const Case &c : cases)
    {
        GeTexture *base = c.base ? MakeTexture(c.base) : nullptr;
        GeTexture *mask = MakeTexture(c.mask);
        char name[32] = {};
        GenBumpedTextureName(name, base, mask);
        EXPECT_STREQ(name, c.expected);
    }
}

TEST_F(MatFXDataTest, TheBumpedTextureIsTheBaseWithTheBumpMapsBrightestChannelAsAlpha)
{
    GeTexture *base = MakeTexture("base", 64, 64, [](GeInt32, GeInt32) { return 0xFF336699u; });
    // The bump's left half has 0xC0 as its largest colour byte and its right half 0x40; those
    // bytes become the bumped texture's alpha.
    GeTexture *bump = MakeTexture("bump", 32, 32, [](GeInt32 x, GeInt32) {
        return x < 16 ? 0xFF00C000u : 0xFF000040u;
    });
    GpMaterial *material = GpMaterialCreate();
    GpMaterialSetTexture(material, base);
    GpMatFXMaterialSetEffects(material, gpMATFXEFFECTBUMPMAP);
    ASSERT_EQ(GpMatFXMaterialSetBumpMapTexture(material, bump), material);
    GeTexture *bumped = GpMatFXMaterialGetBumpMapBumpedTexture(material);
    ASSERT_NE(bumped, nullptr);
    // The name interleaves "base" and "bump", and the bumped texture takes the base's 64 by 64
    // size rather than the bump's 32 by 32.
    EXPECT_STREQ(GeTextureGetName(bumped), "bbausmep");
    EXPECT_EQ(GeRasterGetWidth(GeTextureGetRaster(bumped)), 64);
    EXPECT_EQ(GeRasterGetHeight(GeTextureGetRaster(bumped)), 64);
    const std::vector<GeUInt32> texels = ReadTexels(bumped);
    // Texel (8,8) lies under the bump's left half and (56,8) under its right half once the 32-wide
    // bump is scaled to 64, so their top bytes are 0xC0 and 0x40 over the unchanged base colour.
    EXPECT_EQ(texels[8 * 64 + 8], 0xC0336699u);
    EXPECT_EQ(texels[8 * 64 + 56], 0x40336699u);
    // The step is one texel of the 64-wide bumped texture.
    EXPECT_EQ(_gpMatFXMaterialData(material)->slot[0].data.bumpMap.invBumpWidth, 1.0f / 64);

    // A second material with the same pair shares it through the dictionary.
    GpMaterial *second = GpMaterialCreate();
    GpMaterialSetTexture(second, base);
    GpMatFXMaterialSetEffects(second, gpMATFXEFFECTBUMPMAP);
    GpMatFXMaterialSetBumpMapTexture(second, bump);
    EXPECT_EQ(GpMatFXMaterialGetBumpMapBumpedTexture(second), bumped);
    // Two references, one for each material; the dictionary entry adds none, as the count of 1
    // after the second destroy shows.
    EXPECT_EQ(bumped->refCount, 2);
    GpMaterialDestroy(second);
    EXPECT_EQ(bumped->refCount, 1);
    // The materials held the only references: the last one takes it out of
    // the dictionary.
    GpMaterialDestroy(material);
    // When the last reference goes the texture leaves the dictionary, and the bump texture is back
    // to its single starting reference.
    EXPECT_EQ(GeTexDictionaryFindNamedTexture(dictionary, "bbausmep"), nullptr);
    EXPECT_EQ(bump->refCount, 1);
}

// Each slot holds a reference to its textures: a texture whose count is
// full is refused (E_GE_RANGE) and its count stays; the slots keep the
// textures they had, the bump slot its bumped texture too.
TEST_F(MatFXDataTest, ARefusedTextureLeavesTheSlotAsItWas)
{
    GeTexture *kept = MakeTexture("kept");
    GeTexture *full = MakeTexture("full");
    // With the count at the maximum, any further reference to this texture is refused.
    full->refCount = geTEXTUREMAXREFCOUNT;
    GpMaterial *env = GpMaterialCreate();
    GpMatFXMaterialSetEffects(env, gpMATFXEFFECTENVMAP);
    GpMatFXMaterialSetEnvMapTexture(env, kept);
    EXPECT_EQ(GpMatFXMaterialSetEnvMapTexture(env, full), nullptr);
    EXPECT_EQ(GpMatFXMaterialGetEnvMapTexture(env), kept);
    GpMaterial *dual = GpMaterialCreate();
    GpMatFXMaterialSetEffects(dual, gpMATFXEFFECTDUAL);
    GpMatFXMaterialSetDualTexture(dual, kept);
    EXPECT_EQ(GpMatFXMaterialSetDualTexture(dual, full), nullptr);
    EXPECT_EQ(GpMatFXMaterialGetDualTexture(dual), kept);
    // Three: the starting reference plus one each from the env and dual slots.
    EXPECT_EQ(kept->refCount, 3);
    GpMaterial *bump = GpMaterialCreate();
    GpMaterialSetTexture(bump, kept);
    GpMatFXMaterialSetEffects(bump, gpMATFXEFFECTBUMPMAP);
    ASSERT_EQ(GpMatFXMaterialSetBumpMapTexture(bump, kept), bump);
    GeTexture *keptBumped = GpMatFXMaterialGetBumpMapBumpedTexture(bump);
    ASSERT_NE(keptBumped, nullptr);
    EXPECT_EQ(GpMatFXMaterialSetBumpMapTexture(bump, full), nullptr);
    EXPECT_EQ(full->refCount, geTEXTUREMAXREFCOUNT);
    EXPECT_EQ(GpMatFXMaterialGetBumpMapTexture(bump), kept);
    EXPECT_EQ(GpMatFXMaterialGetBumpMapBumpedTexture(bump), keptBumped);
    // The step still matches the width of the kept bumped texture, so the refusal left
    // invBumpWidth untouched as well.
    EXPECT_EQ(_gpMatFXMaterialData(bump)->slot[0].data.bumpMap.invBumpWidth,
              1.0f / GeRasterGetWidth(keptBumped->raster));

    // A bumped texture already made for the pair is shared by name: full, it
    // is refused too, and so is one that cannot be made; either way the slot
    // keeps its bump and bumped textures, their counts and its step, and the
    // refused bump texture's count stays.
    full->refCount = 1;
    // With its count lowered the same texture is accepted, which builds the bumped texture for the
    // pair (kept, full) that second will later find by name.
    ASSERT_EQ(GpMatFXMaterialSetBumpMapTexture(bump, full), bump);
    GeTexture *bumped = GpMatFXMaterialGetBumpMapBumpedTexture(bump);
    ASSERT_NE(bumped, nullptr);
    // Filling the shared bumped texture's count makes second's later lookup of that name refuse
    // it.
    bumped->refCount = geTEXTUREMAXREFCOUNT;
    GpMaterial *second = GpMaterialCreate();
    GpMaterialSetTexture(second, kept);
    GpMatFXMaterialSetEffects(second, gpMATFXEFFECTBUMPMAP);
    // A separate bump texture gives second its own bumped texture and step, to compare against
    // after each refusal.
    GeTexture *before = MakeTexture("before", 16);
    ASSERT_EQ(GpMatFXMaterialSetBumpMapTexture(second, before), second);
    GeTexture *beforeBumped = GpMatFXMaterialGetBumpMapBumpedTexture(second);
    ASSERT_NE(beforeBumped, nullptr);
    const GeReal beforeStep = _gpMatFXMaterialData(second)->slot[0].data.bumpMap.invBumpWidth;
    const GeInt32 beforeCount = before->refCount, beforeBumpedCount = beforeBumped->refCount;
    GeTexture *unmade = MakeTexture("unmade");
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
    // INT_MAX lets every allocation through, so only the full count refuses; 0 makes the first
    // allocation fail, so no bumped texture can be made for (kept, unmade).
    const struct
    {
        const char *what;
        GeTexture *texture;
        int allowed; // allocations before they fail
    } refusals[] = {{"bumped texture full", full, INT_MAX}, {"bumped texture not made", unmade, 0}};
    for (const auto &refusal : refusals)
    {
        SCOPED_TRACE(refusal.what);
        // The count is taken before the call so that any reference taken and not given back shows
        // up afterwards.
        const GeInt32 count = refusal.texture->refCount;
        {
            FailingAllocations failing(refusal.allowed);
            EXPECT_EQ(GpMatFXMaterialSetBumpMapTexture(second, refusal.texture), nullptr);
        }
        EXPECT_EQ(refusal.texture->refCount, count);
        EXPECT_EQ(GpMatFXMaterialGetBumpMapTexture(second), before);
        EXPECT_EQ(GpMatFXMaterialGetBumpMapBumpedTexture(second), beforeBumped);
        EXPECT_EQ(before->refCount, beforeCount);
        EXPECT_EQ(beforeBumped->refCount, beforeBumpedCount);
        EXPECT_EQ(_gpMatFXMaterialData(second)->slot[0].data.bumpMap.invBumpWidth, beforeStep);
    }
    EXPECT_EQ(bumped->refCount, geTEXTUREMAXREFCOUNT);
    bumped->refCount = 1;
    // The refusals leave E_GE_RANGE as the pending error.
    EXPECT_EQ(TakeError().errorCode, E_GE_RANGE);
    for (GpMaterial *material : {env, dual, bump, second})
        GpMaterialDestroy(material);
    // Once all four materials are gone, kept and before are back to one reference each, so every
    // slot released what it held.
    EXPECT_EQ(kept->refCount, 1);
    EXPECT_EQ(before->refCount, 1);
}

TEST_F(MatFXDataTest, WithoutABumpTextureTheStepComesFromTheBaseTexture)
{
    GpMaterial *material = GpMaterialCreate();
    GpMaterialSetTexture(material, MakeTexture("wide", 128, 4, [](GeInt32, GeInt32) { return 0u; }));
    GpMatFXMaterialSetEffects(material, gpMATFXEFFECTBUMPMAP);
    // With no bump texture no bumped texture is made, and the step comes from the 128-wide base:
    // 1/128.
    ASSERT_EQ(GpMatFXMaterialSetBumpMapTexture(material, nullptr), material);
    EXPECT_EQ(GpMatFXMaterialGetBumpMapBumpedTexture(material), nullptr);
    EXPECT_EQ(_gpMatFXMaterialData(material)->slot[0].data.bumpMap.invBumpWidth, 1.0f / 128);
    GpMaterialDestroy(material);
}

TEST_F(MatFXDataTest, AClonedMaterialSharesTexturesAndMatrices)
{
    GeTexture *base = MakeTexture("base");
    GeTexture *bump = MakeTexture("bump");
    GeTexture *env = MakeTexture("env");
    GpMaterial *material = GpMaterialCreate();
    GpMaterialSetTexture(material, base);
    GpMatFXMaterialSetEffects(material, gpMATFXEFFECTBUMPENVMAP);
    GpMatFXMaterialSetupBumpMap(material, bump, nullptr, 0.5f);
    GpMatFXMaterialSetupEnvMap(material, env, nullptr, TRUE, 0.25f);
    GpMaterial *clone = GpMaterialClone(material);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(DescribeEffects(clone), DescribeEffects(material));
    // The clone repeats every slot, including the bumped texture named from "base" and "bump".
    EXPECT_EQ(DescribeEffects(clone), "kind 3 [1 bbausmep bump -0.5 0.125] [2 env 0.25 1]");
    GpMaterialDestroy(material);
    GpMaterialDestroy(clone);
    // Both counts are back to one after the original and the clone are destroyed, so each copy
    // released its own references.
    EXPECT_EQ(bump->refCount, 1);
    EXPECT_EQ(env->refCount, 1);
}

// The bytes of two fixtures laid out by hand: an environment map without a
// texture (24 bytes) and a bump map with two textures (48 + both bodies).
TEST_F(MatFXDataTest, ThePayloadHasTheLayoutOfTheFormat)
{
    GpMaterial *env = GpMaterialCreate();
    GpMatFXMaterialSetEffects(env, gpMATFXEFFECTENVMAP);
    GpMatFXMaterialSetEnvMapCoefficient(env, 0.25f);
    GpMatFXMaterialSetEnvMapFrameBufferAlpha(env, TRUE);
    Bytes expected;
    // Word by word: kind 2, slot type 2, coefficient 0.25, frame-buffer alpha 1, a 0 word for the
    // absent texture, and type 0 for the empty second slot.
    for (GeUInt32 word : {2u, 2u, quarter, 1u, 0u, 0u})
        PutU32(&expected, word);
    EXPECT_EQ(MatFXMaterialStreamGetSize(env, 0, 0), 24);
    EXPECT_EQ(WritePayload(env), expected);
    GpMaterialDestroy(env);

    GeTexture *base = MakeTexture("base");
    GeTexture *bump = MakeTexture("bump");
    GpMaterial *bumped = GpMaterialCreate();
    GpMaterialSetTexture(bumped, base);
    GpMatFXMaterialSetEffects(bumped, gpMATFXEFFECTBUMPMAP);
    GpMatFXMaterialSetupBumpMap(bumped, bump, nullptr, 0.5f);
    GeTexture *made = GpMatFXMaterialGetBumpMapBumpedTexture(bumped);
    // Three words and the trailing slot-1 type come to 16 bytes, so each texture block carries 16
    // bytes beyond its texture's stream size to reach 48 + s1 + s2.
    const GeUInt32 s1 = GeTextureStreamGetSize(made), s2 = GeTextureStreamGetSize(bump);
    expected.clear();
    for (GeUInt32 word : {1u, 1u, half})
        PutU32(&expected, word);
    for (GeTexture *texture : {made, bump})
    {
        const Bytes block = TextureBlock(texture);
        // A present texture's block starts with the byte 1, while an absent texture is written as
        // a single 0 word.
        EXPECT_EQ(block[0], 1);
        expected.insert(expected.end(), block.begin(), block.end());
    }
    PutU32(&expected, 0);
    EXPECT_EQ(MatFXMaterialStreamGetSize(bumped, 0, 0), (GeInt32)(48 + s1 + s2));
    EXPECT_EQ(WritePayload(bumped), expected);
    EXPECT_EQ(expected.size(), 48 + s1 + s2);
    GpMaterialDestroy(bumped);

    GpMaterial *plain = GpMaterialCreate();
    // A material with no effects, or with the null kind set, writes no payload at all.
    EXPECT_EQ(MatFXMaterialStreamGetSize(plain, 0, 0), 0);
    GpMatFXMaterialSetEffects(plain, gpMATFXEFFECTNULL);
    EXPECT_EQ(MatFXMaterialStreamGetSize(plain, 0, 0), 0);
    GpMaterialDestroy(plain);
}

// One material of each kind, with every texture it can hold.
GpMaterial *BuildKind(GeInt32 kind, GeTexture *base, GeTexture *a, GeTexture *b, GeMatrix *matrix)
{
    GpMaterial *material = GpMaterialCreate();
    GpMaterialSetTexture(material, base);
    GpMatFXMaterialSetEffects(material, kind);
    // Only kind 3 turns frame-buffer alpha on; kind 3 gets both a bump map and an env map, and
    // kind 6 gets a dual texture and the UV matrices.
    if (kind == 1 || kind == 3)
        GpMatFXMaterialSetupBumpMap(material, a, nullptr, 0.5f);
    if (kind == 2 || kind == 3)
        GpMatFXMaterialSetupEnvMap(material, b, nullptr, kind == 3, 0.75f);
    if (kind == 4 || kind == 6)
        GpMatFXMaterialSetupDualTexture(material, b, 9, 1);
    if (kind == 5 || kind == 6)
        GpMatFXMaterialSetUVTransformMatrices(material, matrix, matrix);
    return material;
}

TEST_F(MatFXDataTest, MaterialsOfEveryKindReadBackEqualFromTheirChunks)
{
    GeTexture *base = MakeTexture("base");
    GeTexture *a = MakeTexture("a");
    GeTexture *b = MakeTexture("b");
    GeMatrix matrix;
    // Kind 0 is skipped because it writes no payload, so there would be nothing to read back.
    for (GeInt32 kind = 1; kind < gpMATFXEFFECTMAX; kind++)
    {
        GpMaterial *material = BuildKind(kind, base, a, b, &matrix);
        GeStream *writer = OpenWriter();
        ASSERT_NE(GpMaterialStreamWrite(material, writer), nullptr);
        const Bytes bytes = TakeWritten(writer);
        MemoryReader reader(bytes);
        ASSERT_TRUE(GeStreamFindChunk(reader.stream(), gpID_MATERIAL, nullptr, nullptr));
        GpMaterial *copy = GpMaterialStreamRead(reader.stream());
        ASSERT_NE(copy, nullptr) << kind;
        // No bytes may remain, so the size written in the chunk matches exactly what the reader
        // consumes.
        EXPECT_EQ(reader.Remaining(), 0u);
        EXPECT_EQ(DescribeEffects(copy), DescribeEffects(material)) << kind;
        GpMaterialDestroy(copy);
        GpMaterialDestroy(material);
    }
    EXPECT_EQ(a->refCount, 1);
    EXPECT_EQ(b->refCount, 1);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

TEST_F(MatFXDataTest, ABumpMapWithOnlyItsBumpTextureBuildsTheBumpedTextureOnReading)
{
    GeTexture *base = MakeTexture("base");
    GeTexture *bump = MakeTexture("bump");
    Bytes payload;
    // Kind 1, slot type 1, coefficient 0.5, then a 0 word in place of the bumped texture, followed
    // by the bump's block and 0 for the empty second slot.
    for (GeUInt32 word : {1u, 1u, half, 0u})
        PutU32(&payload, word);
    const Bytes block = TextureBlock(bump);
    payload.insert(payload.end(), block.begin(), block.end());
    PutU32(&payload, 0);
    GpMaterial *material = GpMaterialCreate();
    GpMaterialSetTexture(material, base);
    MemoryReader reader(payload);
    ASSERT_NE(MatFXMaterialStreamRead(reader.stream(), (GeInt32)payload.size(), material, 0, 0),
              nullptr);
    // The reader rebuilds the bumped texture from the material's base texture and the bump
    // texture, under the same interleaved name.
    EXPECT_EQ(DescribeEffects(material), "kind 1 [1 bbausmep bump -0.5 0.125] [0]");
    GpMaterialDestroy(material);
    EXPECT_EQ(bump->refCount, 1);
}

TEST_F(MatFXDataTest, ATextureThatIsNotFoundReadsAsNone)
{
    GeTexture *env = MakeTexture("env");
    GpMaterial *material = BuildKind(gpMATFXEFFECTENVMAP, nullptr, nullptr, env, nullptr);
    const Bytes bytes = WritePayload(material);
    GpMaterialDestroy(material);
    // Removing and destroying env means the name in the payload can no longer be found.
    GeTexDictionaryRemoveTexture(env);
    GeTextureDestroy(env);

    material = ReadPayload(bytes);
    ASSERT_NE(material, nullptr);
    // The missing texture reads as none and raises no error, while the rest of the slot,
    // coefficient 0.75, survives.
    EXPECT_EQ(DescribeEffects(material), "kind 2 [2 - 0.75 0] [0]");
    EXPECT_EQ(TakeError().errorCode, E_GE_NOERROR);
    GpMaterialDestroy(material);
}

TEST_F(MatFXDataTest, EveryPrefixOfAPayloadIsRefusedWithoutKeepingATexture)
{
    GeTexture *base = MakeTexture("base");
    GeTexture *a = MakeTexture("a");
    GeTexture *b = MakeTexture("b");
    // For each of these kinds every truncated length, from empty to one byte short, is tried.
    for (GeInt32 kind : {1, 2, 3, 4, 6})
    {
        GpMaterial *material = BuildKind(kind, base, a, b, nullptr);
        const Bytes bytes = WritePayload(material);
        GpMaterialDestroy(material);
        for (size_t length = 0; length < bytes.size(); length++)
        {
            EXPECT_EQ(ReadPayload(Bytes(bytes.begin(), bytes.begin() + (long)length)), nullptr)
                << kind << " " << length;
            // The error from each refusal is collected so the next length starts without one.
            TakeError();
        }
        EXPECT_EQ(a->refCount, 1) << kind;
        EXPECT_EQ(b->refCount, 1) << kind;
    }
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

TEST_F(MatFXDataTest, CorruptKindsSlotTypesAndTextureChunksAreRefused)
{
    GeTexture *a = MakeTexture("a");
    GeTexture *b = MakeTexture("b");
    GpMaterial *material = BuildKind(gpMATFXEFFECTBUMPENVMAP, nullptr, a, b, nullptr);
    const Bytes good = WritePayload(material);
    // Kind, slot type, coefficient, then the bumped and the bump texture.
    const size_t slot1 = 12 + TextureBlock(GpMatFXMaterialGetBumpMapBumpedTexture(material)).size() +
                         TextureBlock(a).size();
    GpMaterialDestroy(material);
    struct Case
    {
        const char *what;
        size_t offset;
        GeUInt32 value;
    };
    // Kinds run from 0 to 6, so 7 and -1 are out of range; slot 0 of kind 3 must hold type 1 and
    // slot 1 type 2; the last two cases put a wrong chunk type at offset 16 and an oversized chunk
    // length at offset 20 in the first texture block.
    const Case cases[] = {
        {"kind 7", 0, 7},
        {"kind -1", 0, 0xFFFFFFFFu},
        {"slot 0 another type", 4, 2},
        {"slot 0 type 3", 4, 3},
        {"slot 1 another type", slot1, 4},
        {"slot 1 type 6", slot1, 6},
        {"not a texture chunk", 16, 7},
        {"texture chunk past the end", 20, 0x10000},
    };
    for (const Case &c : cases)
    {
        Bytes bytes = good;
        // Only the one word at the case's offset differs from the good payload.
        PokeU32(&bytes, c.offset, c.value);
        EXPECT_EQ(ReadPayload(bytes), nullptr) << c.what;
        EXPECT_EQ(TakeError().errorCode, E_GE_RANGE) << c.what;
        EXPECT_EQ(a->refCount, 1) << c.what;
        EXPECT_EQ(b->refCount, 1) << c.what;
    }
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

// Counts the atomics with the flag set and those on the effect pipeline.
GpAtomic *CountEffects(GpAtomic *atomic, void *data)
{
    int *counts = (int *)data;
    GxPipeline *pipeline = nullptr;
    GpAtomicGetPipeline(atomic, &pipeline);
    counts[0] += GpMatFXAtomicQueryEffects(atomic);
    // The null check keeps an atomic that has no pipeline from matching a null pipeline lookup.
    counts[1] += pipeline && pipeline == GpMatFXGetD3D9Pipeline(gpMATFXD3D9ATOMICPIPELINE);
    return atomic;
}

TEST_F(MatFXDataTest, AnAtomicWithEffectsReadsBackOnTheEffectPipeline)
{
    GpGeometry *cube = BuildCube();
    GpMaterial *material = GpGeometryGetMaterial(cube, 0);
    GpMatFXMaterialSetEffects(material, gpMATFXEFFECTDUAL);
    GpMatFXMaterialSetupDualTexture(material, MakeTexture("dual"), 9, 1);
    GpClump *clump = GpClumpCreate();
    GeFrame *frame = GeFrameCreate();
    GpClumpSetFrame(clump, frame);
    for (GeInt32 i = 0; i < 2; i++)
    {
        GpAtomic *atomic = GpAtomicCreate();
        GpAtomicSetFrame(atomic, frame);
        GpAtomicSetGeometry(atomic, cube, 0);
        GpClumpAddAtomic(clump, atomic);
        if (i == 0)
        {
            // Only the first of the two atomics sharing the cube gets effects, so both counts must
            // be 1 before and after the round trip.
            ASSERT_EQ(GpMatFXAtomicEnableEffects(atomic), atomic);
        }
    }
    GpGeometryDestroy(cube);
    int counts[2] = {0, 0};
    GpClumpForAllAtomics(clump, CountEffects, counts);
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[1], 1);

    GeStream *writer = OpenWriter();
    ASSERT_NE(GpClumpStreamWrite(clump, writer), nullptr);
    const Bytes bytes = TakeWritten(writer);
    GpClumpDestroy(clump);
    MemoryReader reader(bytes);
    ASSERT_TRUE(GeStreamFindChunk(reader.stream(), gpID_CLUMP, nullptr, nullptr));
    GpClump *copy = GpClumpStreamRead(reader.stream());
    ASSERT_NE(copy, nullptr);
    counts[0] = counts[1] = 0;
    GpClumpForAllAtomics(copy, CountEffects, counts);
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[1], 1);
    GpGeometry *geometry = nullptr;
    // The lambda keeps the geometry of the last atomic visited, whose first material must still
    // carry the dual set-up with modes 9 and 1.
    GpClumpForAllAtomics(
        copy,
        [](GpAtomic *atomic, void *data) -> GpAtomic * {
            *(GpGeometry **)data = GpAtomicGetGeometry(atomic);
            return atomic;
        },
        &geometry);
    EXPECT_EQ(DescribeEffects(GpGeometryGetMaterial(geometry, 0)), "kind 4 [4 dual 9 1] [0]");
    GpClumpDestroy(copy);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}
} // namespace

namespace
{
TEST_F(MatFXDataTest, OpeningLogsTheFixedFunctionChoiceOnce)
{
    int count = 0;
    // startReports holds what was logged while the engine started, and this message must appear
    // exactly once.
    for (const CapturedReport &report : startReports)
        count += report.message == "Device doesn't support pixel shaders, using fixed function pipeline.";
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(StartReported(geDEBUGMESSAGETYPEMESSAGE, "MatFX plugin",
                              "Device doesn't support pixel shaders, using fixed function pipeline."));
    EXPECT_NE(GpMatFXGetD3D9Pipeline(gpMATFXD3D9ATOMICPIPELINE), nullptr);
    // Index 3 is past the pipeline count, so the call asserts and returns NULL.
    EXPECT_EQ(GpMatFXGetD3D9Pipeline(3), nullptr);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GpMatFXGetD3D9Pipeline",
                            "gpMATFXD3D9PIPELINEMAX > index"));
}

// A material still held when the engine stops loses its effects before the
// plugin's free list goes (the sanitizers watch the stop).
TEST_F(MatFXDataTest, MaterialsStillHeldAtStopReleaseTheirEffects)
{
    GpMaterial *material =
        BuildKind(gpMATFXEFFECTDUAL, nullptr, nullptr, MakeTexture("dual"), nullptr);
    // The material is left alive past the test body, so the engine stop has to release it and its
    // dual texture.
    EXPECT_EQ(GpMatFXMaterialGetEffects(material), gpMATFXEFFECTDUAL);
}
} // namespace

namespace
{
// Counts the sectors with effects, and turns them on for the first one.
GpWorldSector *EnableFirstSector(GpWorldSector *sector, void *data)
{
    int *counts = (int *)data;
    // counts[1] counts visits, so only the first sector visited is enabled; counts[0] is not
    // touched here.
    if (counts[1]++ == 0)
        GpMatFXWorldSectorEnableEffects(sector);
    return sector;
}

// Counts the sectors with the flag and those on the effect pipeline.
GpWorldSector *CountSectorEffects(GpWorldSector *sector, void *data)
{
    ((int *)data)[0] += GpMatFXWorldSectorQueryEffects(sector);
    // A sector counts only if the matfx sector pipeline exists and is the sector's pipeline.
    GxPipeline *effects = GpMatFXGetD3D9Pipeline(gpMATFXD3D9WORLDSECTORPIPELINE);
    ((int *)data)[1] += effects && sector->pipeline == effects;
    return sector;
}

// A level's materials and sectors keep their effects through the level file.
TEST_F(MatFXDataTest, ALevelKeepsItsEffectsThroughItsFile)
{
    // The env texture goes into the dictionary before the level is built, so the lookup below can
    // find it.
    MakeTexture("env");
    const Bytes level = BuildLevel(LevelLayout());
    MemoryReader reader(level);
    ASSERT_TRUE(GeStreamFindChunk(reader.stream(), gpID_WORLD, nullptr, nullptr));
    GpWorld *world = GpWorldStreamRead(reader.stream());
    ASSERT_NE(world, nullptr);
    GpMaterial *material = GpWorldGetMaterial(world, 1);
    GpMatFXMaterialSetEffects(material, gpMATFXEFFECTENVMAP);
    GpMatFXMaterialSetupEnvMap(material, GeTexDictionaryFindNamedTexture(dictionary, "env"), nullptr,
                               TRUE, 0.5f);
    const std::string effects = DescribeEffects(material);
    int counts[2] = {0, 0};
    // Only the first sector gets effects, so after the round trip exactly one sector has both the
    // flag and the pipeline.
    GpWorldForAllWorldSectors(world, EnableFirstSector, counts);
    GeStream *writer = OpenWriter();
    ASSERT_NE(GpWorldStreamWrite(world, writer), nullptr);
    const Bytes bytes = TakeWritten(writer);
    GpWorldDestroy(world);

    MemoryReader again(bytes);
    ASSERT_TRUE(GeStreamFindChunk(again.stream(), gpID_WORLD, nullptr, nullptr));
    GpWorld *copy = GpWorldStreamRead(again.stream());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(DescribeEffects(GpWorldGetMaterial(copy, 1)), effects);
    // Material 0 was never given effects, so its description stays "none".
    EXPECT_EQ(DescribeEffects(GpWorldGetMaterial(copy, 0)), "none");
    counts[0] = counts[1] = 0;
    GpWorldForAllWorldSectors(copy, CountSectorEffects, counts);
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[1], 1);
    GpWorldDestroy(copy);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}
} // namespace

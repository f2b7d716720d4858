// The animation toolkit: registering keyframe schemes and their errors,
// animations with and without custom data, the node count, and the table
// emptied when the toolkit's module closes.
#include <gtest/gtest.h>

#include "animtest.h"

namespace {

using AnimSchemeTest = AnimTest;

// Copies the standard keyframe scheme and changes only its id and custom data size, so every
// callback stays the standard one; a test that needs another callback sets it on the copy, as the
// keyframe reader test does.
GtAnimInterpolatorInfo SchemeWithID(GeInt32 typeID, GeInt32 customDataSize = 0)
{
    GtAnimInterpolatorInfo info = gpHAnimStdKeyFrameScheme;
    info.typeID = typeID;
    info.customDataSize = customDataSize;
    return info;
}

TEST_F(AnimSchemeTest, TableHoldsSixteenSchemes)
{
    // The plugin registered the standard scheme when the engine opened.
    ASSERT_NE(GtAnimGetInterpolatorInfo(gpHANIMSTDKEYFRAMETYPEID), nullptr);
    // The duplicate asks for 99 bytes of custom data, so the check that the registered entry still
    // reports 0 shows a refused registration leaves the existing scheme untouched.
    const GtAnimInterpolatorInfo duplicate = SchemeWithID(gpHANIMSTDKEYFRAMETYPEID, 99);
    EXPECT_FALSE(GtAnimRegisterInterpolationScheme(&duplicate));
    EXPECT_EQ(TakeErrorPair(), std::make_pair(0x1B7, (GeInt32)E_GT_ANIM_INTERP_IDINUSE));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "GtAnimRegisterInterpolationScheme",
                            "E_GT_ANIM_INTERP_IDINUSE : Interpolation scheme ID already in use."));
    EXPECT_EQ(GtAnimGetInterpolatorInfo(gpHANIMSTDKEYFRAMETYPEID)->customDataSize, 0);

    // The standard scheme already holds one entry, so ids 2 to 16 add 15 more and bring the table
    // to sixteen, its limit here.
    for (GeInt32 id = 2; id <= 16; id++)
    {
        const GtAnimInterpolatorInfo info = SchemeWithID(id);
        EXPECT_TRUE(GtAnimRegisterInterpolationScheme(&info)) << id;
    }
    // Full: the same answer for a new id and for one in use.
    for (GeInt32 id : {17, 1})
    {
        // Id 1 is in use, yet the answer is BLOCKFULL, not IDINUSE: once the table is full, that
        // error is the one reported for any id.
        const GtAnimInterpolatorInfo info = SchemeWithID(id);
        EXPECT_FALSE(GtAnimRegisterInterpolationScheme(&info));
        EXPECT_EQ(TakeErrorPair(), std::make_pair(0x1B7, (GeInt32)E_GT_ANIM_INTERP_BLOCKFULL));
    }
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "GtAnimRegisterInterpolationScheme",
                            "E_GT_ANIM_INTERP_BLOCKFULL : Maximum number of interpolation "
                            "schemes in use."));

    // An unknown id returns null, and it also sets the IDUNKNOWN error and posts an error report,
    // so looking up an id leaves an error behind.
    EXPECT_EQ(GtAnimGetInterpolatorInfo(42), nullptr);
    EXPECT_EQ(TakeErrorPair(), std::make_pair(0x1B7, (GeInt32)E_GT_ANIM_INTERP_IDUNKNOWN));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "GtAnimGetInterpolatorInfo",
                            "E_GT_ANIM_INTERP_IDUNKNOWN : Unregistered interpolation scheme ID."));
}

TEST_F(AnimSchemeTest, CustomDataFollowsTheKeyFrames)
{
    // Scheme 7 asks for 16 bytes of custom data in each of its animations.
    const GtAnimInterpolatorInfo info = SchemeWithID(7, 16);
    ASSERT_TRUE(GtAnimRegisterInterpolationScheme(&info));
    // The arguments are type id, keyframe count, flags and duration: 4 keyframes, flags 3 (checked
    // below), duration 2.0.
    GtAnimAnimation *plain = GtAnimAnimationCreate(gpHANIMSTDKEYFRAMETYPEID, 4, 3, 2.0f);
    GtAnimAnimation *custom = GtAnimAnimationCreate(7, 4, 0, 2.0f);
    ASSERT_TRUE(plain && custom);
    EXPECT_EQ(plain->customData, nullptr);
    // The keyframe array starts right after the animation struct, in the same allocation.
    EXPECT_EQ(plain->pFrames, (void *)(plain + 1));
    EXPECT_EQ(plain->flags, 3);
    EXPECT_EQ(GtAnimAnimationGetTypeID(custom), 7);
    // KeyFrame(custom, 4) is one past the last of the 4 keyframes, counted in standard keyframe
    // size, which scheme 7 copies. The custom data starts right there.
    EXPECT_EQ((GeUInt8 *)custom->customData, (GeUInt8 *)(KeyFrame(custom, 4)));
    // Writing every byte lets a memory checker catch a block too short for the custom data.
    memset(custom->customData, 0xAB, 16); // the block holds all 16 bytes
    EXPECT_TRUE(GtAnimAnimationDestroy(plain));
    EXPECT_TRUE(GtAnimAnimationDestroy(custom));
    // An unregistered type id makes creation return null.
    EXPECT_EQ(GtAnimAnimationCreate(99, 4, 0, 1.0f), nullptr);
}

TEST_F(AnimSchemeTest, NodeCountFromThePredecessors)
{
    // Three nodes of 4 keyframes make 12 keyframes, yet the count is 3, so it comes from the
    // predecessor links rather than numFrames.
    GtAnimAnimation *animation = BuildAnimation(SampleKeys(3, 4, 1.0f, false), 1.0f);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(GtAnimAnimationGetNumNodes(animation), 3);
    // No keyframe follows the first one: nothing to count, said once.
    for (int i = 0; i < animation->numFrames; i++)
        KeyFrame(animation, i)->prevFrame = nullptr;
    EXPECT_EQ(GtAnimAnimationGetNumNodes(animation), 0);
    // Exactly one report is posted, at message level, even though the links of all 12 keyframes
    // were cleared.
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEMESSAGE),
              std::vector<std::string>{"Invalid prevFrame pointers in animation."});
    GtAnimAnimationDestroy(animation);
}

// A keyframe reader that moves the keyframes elsewhere, then fails.
GtAnimAnimation *MovingReader(GeStream *, GtAnimAnimation *animation)
{
    // Shifts the array by 8 bytes, so the stream reader can tell that its keyframe array was
    // replaced.
    animation->pFrames = (GeUInt8 *)animation->pFrames + 8;
    return nullptr;
}

TEST_F(AnimSchemeTest, KeyFrameReaderMustFillTheArrayInPlace)
{
    GtAnimInterpolatorInfo info = SchemeWithID(9);
    info.keyFrameStreamReadCB = MovingReader;
    ASSERT_TRUE(GtAnimRegisterInterpolationScheme(&info));
    Bytes bytes;
    // The body is 20 bytes of animation header plus two 36-byte keyframes.
    PutHeader(&bytes, 27, 20 + 2 * 36);
    // In order: version, type id 9 (the moving reader's scheme), 2 keyframes, flags 0, and the
    // duration's bit pattern.
    for (GeUInt32 word : {0x100u, 9u, 2u, 0u, 0x3F800000u})
        PutU32(&bytes, word);
    PutZeros(&bytes, 2 * 36);
    MemoryReader reader(bytes);
    ASSERT_TRUE(GeStreamFindChunk(reader.stream(), gtID_ANIMANIMATION, nullptr, nullptr));
    // The read fails and the moved array is reported once, at message level.
    EXPECT_EQ(GtAnimAnimationStreamRead(reader.stream()), nullptr);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEMESSAGE),
              std::vector<std::string>{
                  "This function has allocated memory for keyframes, but this appears to have "
                  "been done a second time in the keyFrameStreamReadCB."});
}

TEST_F(AnimSchemeTest, ClosingTheToolkitEmptiesTheTable)
{
    GtAnimAnimation *animation = BuildAnimation(SampleKeys(2, 2, 1.0f, false), 1.0f);
    // The bytes are written while the standard scheme is still registered.
    const Bytes bytes = WriteAnimation(animation);
    GtAnimAnimationDestroy(animation);

    // The toolkit alone: its close emptied the table, and nothing fills it.
    ASSERT_TRUE(GeEngineStop());
    ASSERT_TRUE(GeEngineClose());
    ASSERT_TRUE(GeEngineTerm());
    // Only the toolkit is initialized again; without GpHAnimPluginAttach the standard scheme is
    // never registered.
    ASSERT_TRUE(GeEngineInit(nullptr, 0, 2u << 20));
    ASSERT_TRUE(GtAnimInitialize());
    GeEngineOpenParams params = {nullptr};
    ASSERT_TRUE(GeEngineOpen(&params));
    ASSERT_TRUE(GeEngineStart());
    // Clears any error left by the restart, so the pair taken below comes from the read alone.
    TakeError();
    {
        MemoryReader reader(bytes);
        ASSERT_TRUE(GeStreamFindChunk(reader.stream(), gtID_ANIMANIMATION, nullptr, nullptr));
        EXPECT_EQ(GtAnimAnimationStreamRead(reader.stream()), nullptr);
        // The stream names the standard type id, which the emptied table no longer knows.
        EXPECT_EQ(TakeErrorPair(), std::make_pair(0x1B7, (GeInt32)E_GT_ANIM_INTERP_IDUNKNOWN));
    }
}

} // namespace

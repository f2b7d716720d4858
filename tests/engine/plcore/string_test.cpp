// The string-function table and the engine's own string functions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/enginefixture.h"

namespace {

class StringTest : public EngineTest
{
};

TEST_F(StringTest, EverySlotIsFilledAndCallable)
{
    GeChar buffer[64];
    EXPECT_EQ(geSprintf(buffer, "%s-%d", "tree", 3), 6);
    EXPECT_STREQ(buffer, "tree-3");
    geStrcpy(buffer, "Image");
    geStrcat(buffer, "/Textures");
    EXPECT_EQ(geStrlen(buffer), 14u);
    // geStrncat appends at most 2 characters of "/abc", so only "/a" is added and the result stays
    // terminated: 14 + 2 gives the 16 characters of "Image/Textures/a".
    geStrncat(buffer, "/abc", 2);
    EXPECT_STREQ(buffer, "Image/Textures/a");
    // Offsets count from the start of "Image/Textures/a": "Tex" begins at 6, the first '/' is at 5
    // and the last '/' is at 14.
    EXPECT_EQ(geStrstr(buffer, "Tex"), buffer + 6);
    EXPECT_EQ(geStrchr(buffer, '/'), buffer + 5);
    EXPECT_EQ(geStrrchr(buffer, '/'), buffer + 14);
    EXPECT_EQ(geStrcmp("a", "a"), 0);
    EXPECT_LT(geStrncmp("abc", "abd", 3), 0);
    EXPECT_EQ(geStricmp("PNG", "png"), 0);
    EXPECT_STREQ(geStrupr(buffer), "IMAGE/TEXTURES/A");
    EXPECT_STREQ(geStrlwr(buffer), "image/textures/a");
    GeChar copy[8];
    // Filling with 'z' first shows that the terminator comes from geStrncpy: a count of 4 covers
    // "bmp" and its zero, while a count of 3 would leave the buffer unterminated.
    memset(copy, 'z', sizeof(copy));
    geStrncpy(copy, "bmp", 4);
    EXPECT_STREQ(copy, "bmp");
    // geStrtok writes into its input, so the tokens sit in a writable array rather than in a
    // string literal.
    GeChar tokens[] = "png;bmp";
    EXPECT_STREQ(geStrtok(tokens, ";"), "png");
    int size = 0;
    EXPECT_EQ(geSscanf("8", "%d", &size), 1);
    EXPECT_EQ(size, 8);
}

TEST(StrICmpTest, FoldsOnlyAsciiLettersAndComparesSignedBytes)
{
    struct Case
    {
        const char *a;
        const char *b;
        int expected;
    };
    // Each expected value is the difference of the first mismatching bytes after A-Z fold to lower
    // case: "abc" against "ab" gives 'c' - 0, and "Z" against "a" gives 'z' - 'a'.
    const Case cases[] = {
        {"Clump.DFF", "clump.dff", 0},
        {"abc", "ab", 'c'},
        {"ab", "ABC", -'c'},
        {"a[", "A{", '[' - '{'},     // brackets are not letters
        {"Z", "a", 'z' - 'a'},
        {"\xE9", "a", (int)(GeInt8)'\xE9' - 'a'}, // a byte above 127 is negative
        {"", "", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StrICmp(c.a, c.b), c.expected) << c.a << " / " << c.b;
    // A null argument on either side compares as equal and is not dereferenced.
    EXPECT_EQ(StrICmp(nullptr, "a"), 0);
    EXPECT_EQ(StrICmp("a", nullptr), 0);
}

TEST(StrCaseTest, ConvertsInPlaceAndLeavesOtherBytes)
{
    GeChar text[] = "Tree_01.PNG\xE9";
    EXPECT_EQ(StrUpr(text), text);
    EXPECT_STREQ(text, "TREE_01.PNG\xE9");
    EXPECT_EQ(StrLwr(text), text);
    EXPECT_STREQ(text, "tree_01.png\xE9");
    EXPECT_EQ(StrUpr(nullptr), nullptr);
    EXPECT_EQ(StrLwr(nullptr), nullptr);
}

TEST(StrChrTest, SearchesIncludeTheTerminator)
{
    const GeChar *path = "a/b/c";
    EXPECT_EQ(StrChr(path, '/'), path + 1);
    EXPECT_EQ(StrRChr(path, '/'), path + 3);
    // Searching for 0 finds the terminator at offset 5 of the five-character path, from either
    // end.
    EXPECT_EQ(StrChr(path, 0), path + 5);
    EXPECT_EQ(StrRChr(path, 0), path + 5);
    EXPECT_EQ(StrChr(path, 'x'), nullptr);
    EXPECT_EQ(StrRChr(path, 'x'), nullptr);
}

TEST_F(StringTest, SearchingNullIsAssertedAndFindsNothing)
{
    EXPECT_EQ(StrChr(nullptr, 'a'), nullptr);
    EXPECT_EQ(StrRChr(nullptr, 'a'), nullptr);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "StrChr", "NULL != s"));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "StrRChr", "NULL != s"));
}

TEST_F(StringTest, DestroyFreesThroughTheMemoryFunctions)
{
    // The string is allocated through the engine allocator, so _geStringDestroy can release it
    // through the same memory functions.
    GeChar *name = (GeChar *)GeMalloc(8, geMEMHINTOBJECT);
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(_geStringDestroy(name));
}

} // namespace

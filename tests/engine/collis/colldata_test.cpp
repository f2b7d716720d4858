// Collision trees in model and level files: the layout byte for byte and its
// round trip, the old layout converted, truncations refused, and trees that
// the walks could not follow dropped while their owner loads.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "collistest.h"
#include "plugin/userdata/gpusrdat.h"
#include "support/colltreebuilder.h"

namespace
{

const std::string streamFailure = "E_GP_COLLIS_STREAM_FAILURE : Collision stream failure.";
const std::string conversionMessage =
    "Unable to convert pre 3.6001 collision data. Requires re-building via API or re-exporting.";

// Writes a float's bit pattern as a 32-bit word.
void PutF32(Bytes *bytes, float value)
{
    GeUInt32 word;
    memcpy(&word, &value, 4);
    PutU32(bytes, word);
}

// Writes a node as 8 bytes: type, count, index low byte then high byte, then the value. Two nodes
// make a 16-byte split record.
void PutNode(Bytes *bytes, const GpCollTreeNode &node)
{
    bytes->push_back(node.type);
    bytes->push_back(node.count);
    bytes->push_back((GeUInt8)node.index);
    bytes->push_back((GeUInt8)(node.index >> 8));
    PutF32(bytes, node.value);
}

// A tree's collision data in the current layout, written field by field.
struct TreeBytes
{
    // 0x36001 also reads as this layout and 0x36000 does not, as TheFirstWordChoosesTheLayout
    // shows.
    GeUInt32 version = 0x37002;
    GeUInt32 flags = 1;
    // The first member is sup and the second is inf, as ATreeWithoutMapOrSplitsIsOneLeaf checks.
    // Payload writes inf first.
    GeBBox box = {{10, 2, 10}, {-10, -2, -10}};
    GeUInt32 numEntries = 0;
    std::vector<GpCollTreeSplit> splits;
    std::vector<GeUInt16> map;

    Bytes Payload() const
    {
        // The 48 bytes are the 12-byte struct header plus 36 bytes of flags, box, entry count and
        // split count. Each split adds 16 bytes and each map entry 2. With the version and the
        // tree header the payload is 64 bytes plus the rest.
        const GeUInt32 length = 48 + 16 * (GeUInt32)splits.size() + 2 * (GeUInt32)map.size();
        Bytes bytes;
        PutU32(&bytes, version);
        // The tree chunk wraps a struct chunk of type 1, whose length leaves out its own 12-byte
        // header.
        PutHeader(&bytes, geID_COLLTREE, length);
        PutHeader(&bytes, 1, length - 12);
        PutU32(&bytes, flags);
        for (float f : {box.inf.x, box.inf.y, box.inf.z, box.sup.x, box.sup.y, box.sup.z})
            PutF32(&bytes, f);
        PutU32(&bytes, numEntries);
        PutU32(&bytes, (GeUInt32)splits.size());
        for (const GpCollTreeSplit &split : splits)
        {
            PutNode(&bytes, split.leftNode);
            PutNode(&bytes, split.rightNode);
        }
        for (GeUInt16 entry : map)
        {
            bytes.push_back((GeUInt8)entry);
            bytes.push_back((GeUInt8)(entry >> 8));
        }
        return bytes;
    }
};

GpCollTreeNode Leaf(int first, int count)
{
    // A leaf has type 0, covers `count` entries starting at `first`, and has value 0.
    return {0, (GeUInt8)count, (GeUInt16)first, 0.0f};
}

GpCollTreeNode Split(int index, float value = 0.0f)
{
    // The gpCOLLTREENODESPLIT count marks a node whose index is another split.
    return {0, gpCOLLTREENODESPLIT, (GeUInt16)index, value};
}

// Where a sub-chunk's body starts in written bytes, or npos.
size_t FindSubChunk(const Bytes &bytes, GeUInt32 type, GeUInt32 length)
{
    Bytes header;
    PutHeader(&header, type, length);
    auto at = std::search(bytes.begin(), bytes.end(), header.begin(), header.end());
    // The 12 header bytes are skipped so that the result points at the body.
    return at == bytes.end() ? std::string::npos : (size_t)(at - bytes.begin()) + 12;
}

GeUInt32 WordAt(const Bytes &bytes, size_t offset)
{
    GeUInt32 word;
    memcpy(&word, &bytes[offset], 4);
    return word;
}

// The geometry's bytes (written without collision or user data) with the
// given sub-chunks added at the end of its extension, its last chunk.
Bytes WithExtension(const Bytes &plain, const std::vector<std::pair<GeUInt32, Bytes>> &chunks)
{
    size_t extension = 12;
    // Top-level chunks start after the outer 12-byte header, and each spans 12 plus its length.
    // The walk stops at type 3, the extension.
    while (extension + 12 <= plain.size() && WordAt(plain, extension) != 3)
        extension += 12 + WordAt(plain, extension + 4);
    // The extension must end the geometry exactly, so that chunks appended to the bytes fall
    // inside it.
    EXPECT_EQ(extension + 12 + WordAt(plain, extension + 4), plain.size());
    Bytes bytes = plain;
    GeUInt32 added = 0;
    for (const auto &chunk : chunks)
    {
        PutHeader(&bytes, chunk.first, (GeUInt32)chunk.second.size());
        bytes.insert(bytes.end(), chunk.second.begin(), chunk.second.end());
        added += 12 + (GeUInt32)chunk.second.size();
    }
    // Both the extension's length and the outer chunk's length grow by the bytes added.
    PokeU32(&bytes, extension + 4, WordAt(plain, extension + 4) + added);
    PokeU32(&bytes, 4, WordAt(plain, 4) + added);
    return bytes;
}

// One user-data array {"after", int 7}: proof that data after the collision
// data still reads.
Bytes UserDataPayload()
{
    Bytes bytes;
    PutU32(&bytes, 1);
    PutU32(&bytes, 6);
    bytes.insert(bytes.end(), {'a', 'f', 't', 'e', 'r', 0});
    PutU32(&bytes, 1);
    PutU32(&bytes, 1);
    PutU32(&bytes, 7);
    return bytes;
}

class CollisionDataTest : public CollisionTest
{
protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        sheet = BuildBumpyGeometry(4); // 32 triangles
        plain = WriteGeometry(sheet);
    }
    void TearDown() override
    {
        GpGeometryDestroy(sheet);
        CollisionTest::TearDown();
    }

    // Reads the sheet with this collision data followed by user data.
    GpGeometry *ReadWith(const Bytes &collision)
    {
        // The user data comes after the collision data, so a read that stops in the wrong place
        // loses it.
        return ReadGeometry(
            WithExtension(plain, {{gpCOLLISPLUGINID, collision}, {gpUSERDATAPLUGINID,
                                                                  UserDataPayload()}}));
    }

    // The data holds no usable tree: the sheet loads without one, the error
    // says why, and the user data after it is read.
    void ExpectDropped(const Bytes &collision, const std::string &what)
    {
        SCOPED_TRACE(what);
        reports.Clear();
        GpGeometry *read = ReadWith(collision);
        ASSERT_NE(read, nullptr);
        // A dropped tree leaves the geometry loaded but with no collision data. It reports one
        // stream failure, fires no assert, and still reads the user data.
        EXPECT_FALSE(GpCollisionGeometryQueryData(read));
        GeError error = TakeError();
        EXPECT_EQ(error.pluginID, gpCOLLISPLUGINID);
        EXPECT_EQ(error.errorCode, E_GP_COLLIS_STREAM_FAILURE);
        EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEERROR), std::vector<std::string>{streamFailure});
        EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
        ASSERT_EQ(GpGeometryGetUserDataArrayCount(read), 1);
        EXPECT_EQ(GpUserDataArrayGetInt(GpGeometryGetUserDataArray(read, 0), 0), 7);
        GpGeometryDestroy(read);
    }

    // A sound tree over the sheet's 32 triangles (x and z from -4 to 4): a
    // root split on x with two leaves of 16 whose values hold the whole
    // sheet, entries in reverse triangle order.
    TreeBytes SoundTree() const
    {
        TreeBytes tree;
        tree.numEntries = 32;
        // The root's left leaf holds entries 0 to 15 and its right leaf entries 16 to 31. Type 0
        // splits on x. The left value 4 and the right value -4 each reach across the whole sheet.
        tree.splits = {{Leaf(0, 16), {0, 16, 16, -4.0f}}};
        tree.splits[0].leftNode.value = 4.0f;
        for (int e = 0; e < 32; e++)
            tree.map.push_back((GeUInt16)(31 - e));
        return tree;
    }

    GpGeometry *sheet = nullptr;
    Bytes plain;
};

TEST_F(CollisionDataTest, TreesAreWrittenByteForByteAndReadBackTheSame)
{
    ASSERT_TRUE(BuildGeometryCollisionTree(sheet, 4));
    const GpCollTree *tree = GpCollisionGeometryGetCollTree(sheet);
    // More than two splits make the round trip cover several split records.
    ASSERT_GT(tree->numSplits, 2);
    TreeBytes expected;
    expected.box = tree->bbox;
    expected.numEntries = tree->numEntries;
    expected.splits.assign(tree->splits, tree->splits + tree->numSplits);
    expected.map.assign(tree->map, tree->map + tree->numEntries);
    const Bytes payload = expected.Payload();
    // 64 is 4 version bytes, 12 tree-chunk header bytes, 12 struct-header bytes and 36 struct
    // bytes.
    EXPECT_EQ(payload.size(), 64u + 16u * tree->numSplits + 2u * tree->numEntries);

    const Bytes written = WriteGeometry(sheet);
    const size_t at = FindSubChunk(written, gpCOLLISPLUGINID, (GeUInt32)payload.size());
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(Bytes(written.begin() + at, written.begin() + at + payload.size()), payload);

    GpGeometry *read = ReadGeometry(written);
    ASSERT_NE(read, nullptr);
    const GpCollTree *copy = GpCollisionGeometryGetCollTree(read);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->numSplits, tree->numSplits);
    EXPECT_EQ(memcmp(&copy->bbox, &tree->bbox, sizeof(GeBBox)), 0);
    EXPECT_EQ(memcmp(copy->map, tree->map, 2 * tree->numEntries), 0);
    // After reading, the split array sits on a 16-byte boundary.
    EXPECT_EQ((uintptr_t)copy->splits % 16, 0u);
    // Writing the copy must reproduce the original bytes exactly.
    EXPECT_EQ(WriteGeometry(read), written);
    GpGeometryDestroy(read);
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(CollisionDataTest, ATreeWithoutMapOrSplitsIsOneLeaf)
{
    // 64 bytes and no map: entries are the triangles themselves.
    TreeBytes tree;
    // With flags 0 there is no map, and the payload stops after the struct.
    tree.flags = 0;
    tree.numEntries = 32;
    const Bytes payload = tree.Payload();
    EXPECT_EQ(payload.size(), 64u);
    GpGeometry *read = ReadWith(payload);
    ASSERT_NE(read, nullptr);
    const GpCollTree *copy = GpCollisionGeometryGetCollTree(read);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->numSplits, 0);
    EXPECT_EQ(copy->splits, nullptr);
    EXPECT_EQ(GpCollTreeGetEntryMap(copy), nullptr);
    EXPECT_EQ(copy->bbox.sup.x, 10.0f);
    EXPECT_EQ(copy->bbox.inf.y, -2.0f);
    const Bytes written = WriteGeometry(read);
    EXPECT_NE(FindSubChunk(written, gpCOLLISPLUGINID, 64), std::string::npos);
    GpGeometryDestroy(read);
}

// 239 entries fit one leaf. At 240 the geometry still loads, but without a tree, and a stream
// failure is reported.
TEST_F(CollisionDataTest, ALeafMayHold239Entries)
{
    // x and z from -11 to 11, one entry per triangle.
    GpGeometry *large = BuildBumpyGeometry(11, 239);
    TreeBytes tree;
    tree.box = {{12, 2, 12}, {-12, -2, -12}};
    tree.flags = 0;
    tree.numEntries = 239;
    Bytes geometry = WithExtension(WriteGeometry(large), {{gpCOLLISPLUGINID, tree.Payload()}});
    GpGeometryDestroy(large);
    GpGeometry *read = ReadGeometry(geometry);
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(GpCollisionGeometryQueryData(read));
    EXPECT_EQ(GpCollisionGeometryGetCollTree(read)->numEntries, 239);
    GpGeometryDestroy(read);

    tree.numEntries = 240;
    large = BuildBumpyGeometry(11, 240);
    geometry = WithExtension(WriteGeometry(large), {{gpCOLLISPLUGINID, tree.Payload()}});
    GpGeometryDestroy(large);
    read = ReadGeometry(geometry);
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(GpCollisionGeometryQueryData(read));
    EXPECT_EQ(TakeError().errorCode, E_GP_COLLIS_STREAM_FAILURE);
    GpGeometryDestroy(read);
}

TEST_F(CollisionDataTest, BrokenTreesAreDroppedWhileTheOwnerLoads)
{
    GpGeometry *read = ReadWith(SoundTree().Payload());
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(GpCollisionGeometryQueryData(read));
    EXPECT_EQ(GpGeometryGetUserDataArrayCount(read), 1);
    GpGeometryDestroy(read);

    TreeBytes tree = SoundTree();
    // Each case below changes one field of the sound tree.
    tree.splits[0].rightNode = Split(0);
    ExpectDropped(tree.Payload(), "a split that is its own child");

    tree = SoundTree();
    tree.splits[0].rightNode = Split(1);
    ExpectDropped(tree.Payload(), "a child past the last split");

    tree = SoundTree();
    // With two splits, the root's right child is split 1, and split 1's right child is split 1
    // itself.
    tree.splits.push_back(tree.splits[0]);
    tree.splits[0].rightNode = Split(1);
    tree.splits[1].rightNode = Split(1);
    ExpectDropped(tree.Payload(), "a cycle below the root");

    tree = SoundTree();
    // A left leaf of 17 entries reaches entry 16, where the right leaf starts.
    tree.splits[0].leftNode.count = 17;
    ExpectDropped(tree.Payload(), "leaves that overlap");

    tree = SoundTree();
    // Starting the right leaf at 17 leaves entry 16 in no leaf and runs past 31.
    tree.splits[0].rightNode.index = 17;
    ExpectDropped(tree.Payload(), "leaves with a gap");

    tree = SoundTree();
    tree.numEntries = 31;
    tree.map.pop_back();
    ExpectDropped(tree.Payload(), "leaves past the entries");

    tree = SoundTree();
    // Triangles run from 0 to 31.
    tree.map[5] = 32;
    ExpectDropped(tree.Payload(), "a map value past the triangles");

    tree = SoundTree();
    tree.flags = 0;
    tree.map.clear();
    tree.numEntries = 33;
    tree.splits[0].rightNode.count = 17;
    // Without a map, entries name triangles directly, and entry 32 names none.
    ExpectDropped(tree.Payload(), "more entries than triangles without a map");

    // Entries that leave a triangle out: queries through the tree would
    // miss what testing every triangle finds.
    tree = SoundTree();
    // Triangle 31 is now named twice, and triangle 28 is never named.
    tree.map[3] = tree.map[0];
    ExpectDropped(tree.Payload(), "a map naming one triangle twice and another never");
    tree = SoundTree();
    tree.numEntries = 31;
    // The reversed map's last entry names triangle 0, so triangle 0 is left out.
    tree.map.pop_back();
    tree.splits[0].rightNode.count = 15;
    ExpectDropped(tree.Payload(), "a map of fewer entries than triangles");
    tree = SoundTree();
    tree.flags = 0;
    tree.map.clear();
    tree.numEntries = 31;
    tree.splits[0].rightNode.count = 15;
    ExpectDropped(tree.Payload(), "fewer entries than triangles without a map");

    tree = SoundTree();
    // Type 0 is a split on x and 0x08 a split on z, as the z case below shows; 0x0C is neither.
    tree.splits[0].leftNode.type = 0x0C;
    ExpectDropped(tree.Payload(), "an axis past z");

    // Boxes that do not hold the triangles: queries would clip them away.
    tree = SoundTree();
    // The sheet reaches x = 4.
    tree.box.sup.x = 3.5f;
    ExpectDropped(tree.Payload(), "a box short of the sheet");
    tree = SoundTree();
    tree.splits[0].leftNode.value = 3.5f;
    ExpectDropped(tree.Payload(), "a left value below its side's triangles");
    tree = SoundTree();
    tree.splits[0].rightNode.value = -3.5f;
    ExpectDropped(tree.Payload(), "a right value above its side's triangles");
    tree = SoundTree();
    tree.splits[0].leftNode.type = 0x08;
    tree.splits[0].leftNode.value = 0.0f;
    ExpectDropped(tree.Payload(), "a split on z whose left side passes it");

    // 33 splits deep: each split's left child is the next split.
    tree = SoundTree();
    tree.splits.clear();
    for (int s = 0; s < 33; s++)
        tree.splits.push_back({s < 32 ? Split(s + 1, 4.0f) : Leaf(0, 0), Leaf(0, 0)});
    tree.splits[32].rightNode = Leaf(0, 32);
    tree.splits[32].rightNode.value = -4.0f;
    for (int s = 0; s < 32; s++)
        tree.splits[s].rightNode = Leaf(32, 0);
    ExpectDropped(tree.Payload(), "a path of 33 splits");
    // Removing the first split and renumbering leaves a chain of 32 splits, which is accepted.
    tree.splits.erase(tree.splits.begin());
    for (int s = 0; s < 31; s++)
        tree.splits[s].leftNode.index = (GeUInt16)(s + 1);
    read = ReadWith(tree.Payload());
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(GpCollisionGeometryQueryData(read)) << "32 splits deep";
    GpGeometryDestroy(read);

    tree = SoundTree();
    Bytes payload = tree.Payload();
    // The numEntries field is at offset 56: 4 + 12 + 12 header bytes, 4 flag bytes and 24 box
    // bytes. The split count follows at 60.
    PokeU32(&payload, 56, 0x10020); // numEntries past 16 bits
    ExpectDropped(payload, "an entry count past 16 bits");
    payload = tree.Payload();
    PokeU32(&payload, 60, 200); // more splits than the struct holds
    ExpectDropped(payload, "a split count past the struct");
    payload = tree.Payload();
    PokeU32(&payload, 56, 0);
    ExpectDropped(payload, "no entries");
}

// Testing each triangle may report a triangle with such a vertex, which the
// tree's boxes would clip away.
TEST_F(CollisionDataTest, TreesOverAVertexThatIsNotFiniteAreDropped)
{
    for (GeReal bad : {std::nanf(""), -INFINITY})
    {
        // The sheet is written again with the bad vertex, so the sound tree is read over it.
        sheet->morphTargets[0].verts[5].y = bad;
        plain = WriteGeometry(sheet);
        ExpectDropped(SoundTree().Payload(), std::to_string(bad));
    }
}

TEST_F(CollisionDataTest, MissingOrShortCurrentDataFailsTheOwner)
{
    const Bytes sound = SoundTree().Payload();
    struct Case
    {
        const char *what;
        Bytes payload;
        int copies;
    };
    Bytes noTreeChunk = sound;
    PokeU32(&noTreeChunk, 4, 45); // chunk 44 renamed
    Bytes noStruct = sound;
    // Offset 16 is the struct chunk's type.
    PokeU32(&noStruct, 16, 2);
    Bytes shortStruct = sound;
    PokeU32(&shortStruct, 20, 30); // fewer than 36 header bytes
    // The struct length and the tree chunk's length are cut down to agree with each other, so only
    // the 30-byte struct is short.
    PokeU32(&shortStruct, 8, 30 + 12);
    const Case cases[] = {
        {"no chunk 44", noTreeChunk, 1},
        {"no struct", noStruct, 1},
        {"a struct shorter than its header", shortStruct, 1},
        {"only the version", Bytes(sound.begin(), sound.begin() + 4), 1},
        {"a tree chunk longer than the data", Bytes(sound.begin(), sound.end() - 2), 1},
        {"a second tree", sound, 2},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<GeUInt32, Bytes>> chunks(c.copies, {gpCOLLISPLUGINID, c.payload});
        GpGeometry *read = ReadGeometry(WithExtension(plain, chunks));
        // Unlike the dropped trees, these fail the whole geometry.
        EXPECT_EQ(read, nullptr);
        if (read)
            GpGeometryDestroy(read);
        EXPECT_NE(TakeError().errorCode, 0);
    }
}

TEST_F(CollisionDataTest, EveryTruncationFailsWithAnError)
{
    ASSERT_TRUE(BuildGeometryCollisionTree(sheet, 4));
    const Bytes written = WriteGeometry(sheet);
    for (size_t size = 0; size < written.size(); size++)
    {
        GpGeometry *read = ReadGeometry(Bytes(written.begin(), written.begin() + size));
        // Every prefix, up to one byte short, must fail. An empty stream need not set an error
        // code, but TakeError still clears the report.
        EXPECT_EQ(read, nullptr) << size;
        if (read)
            GpGeometryDestroy(read);
        const GeError error = TakeError();
        if (size > 0)
        {
            EXPECT_NE(error.errorCode, 0) << size;
        }
    }
}

// Old layout: leaf and entry counts, split records, leaf words, map words.
struct OldTree
{
    // Words in order: leaf count, entry count, four words per split, one word per leaf, one word
    // per map entry.
    GeUInt32 numLeaves = 1;
    GeUInt32 numEntries = 32;
    std::vector<std::array<GeUInt32, 4>> splits; // kinds, children, left, right
    std::vector<GeUInt32> leaves;
    std::vector<GeUInt32> map;

    Bytes Payload() const
    {
        Bytes bytes;
        PutU32(&bytes, numLeaves);
        PutU32(&bytes, numEntries);
        for (const auto &split : splits)
            for (GeUInt32 word : split)
                PutU32(&bytes, word);
        for (GeUInt32 word : leaves)
            PutU32(&bytes, word);
        for (GeUInt32 word : map)
            PutU32(&bytes, word);
        return bytes;
    }
};

GeUInt32 FloatWord(float value)
{
    GeUInt32 word;
    memcpy(&word, &value, 4);
    return word;
}

TEST_F(CollisionDataTest, OldLayoutConverts)
{
    // One leaf: the root covers every entry; the map keeps the low 16 bits.
    OldTree one;
    // A leaf word holds the entry count in its high 16 bits and the first entry in its low bits:
    // 32 entries from 0.
    one.leaves = {32u << 16};
    for (GeUInt32 e = 0; e < 32; e++)
        one.map.push_back(0xABCD0000u | (31 - e));
    GpGeometry *read = ReadWith(one.Payload());
    ASSERT_NE(read, nullptr);
    const GpCollTree *tree = GpCollisionGeometryGetCollTree(read);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->numSplits, 0);
    EXPECT_EQ(tree->numEntries, 32);
    // Flag 1 marks a tree that keeps its map.
    EXPECT_EQ(tree->flags, 1u);
    EXPECT_EQ(tree->map[0], 31);
    EXPECT_EQ(tree->map[31], 0);
    // The box around the first morph target's sphere.
    const GeSphere *sphere = &sheet->morphTargets[0].boundingSphere;
    EXPECT_EQ(tree->bbox.sup.x, sphere->center.x + sphere->radius);
    EXPECT_EQ(tree->bbox.inf.z, sphere->center.z - sphere->radius);
    EXPECT_EQ(GpGeometryGetUserDataArrayCount(read), 1);
    GpGeometryDestroy(read);

    // Three leaves under two splits on z, then x: the leaf words follow the
    // walk, left first. The split values hold the whole sheet, so that the
    // tree's boxes hold its triangles.
    OldTree three;
    three.numLeaves = 3;
    three.splits = {{(8u << 16) | (1u << 8) | 2u, (0u << 16) | 1u, FloatWord(4.0f), FloatWord(-4.5f)},
                    {(0u << 16) | (1u << 8) | 1u, (1u << 16) | 2u, FloatWord(4.5f), FloatWord(-4.0f)}};
    // The leaves cover 10 entries from 0, 12 from 10 and 10 from 22, which is 32 in all. The
    // checks below find the first and third as the root's left leaf and split 1's right leaf.
    three.leaves = {(10u << 16) | 0u, (12u << 16) | 10u, (10u << 16) | 22u};
    for (GeUInt32 e = 0; e < 32; e++)
        three.map.push_back(e);
    read = ReadWith(three.Payload());
    ASSERT_NE(read, nullptr);
    tree = GpCollisionGeometryGetCollTree(read);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->numSplits, 2);
    const GpCollTreeSplit &root = tree->splits[0];
    EXPECT_EQ(root.leftNode.type, 8 | 1);
    EXPECT_EQ(root.rightNode.type, 8);
    EXPECT_EQ(root.leftNode.count, 10);
    EXPECT_EQ(root.leftNode.index, 0);
    EXPECT_EQ(root.rightNode.count, gpCOLLTREENODESPLIT);
    EXPECT_EQ(root.rightNode.index, 1);
    EXPECT_EQ(root.leftNode.value, 4.0f);
    EXPECT_EQ(root.rightNode.value, -4.5f);
    EXPECT_EQ(tree->splits[1].leftNode.index, 10);
    EXPECT_EQ(tree->splits[1].rightNode.count, 10);
    EXPECT_EQ(tree->splits[1].rightNode.index, 22);
    // It is written back in the current layout.
    const Bytes written = WriteGeometry(read);
    GpGeometryDestroy(read);
    read = ReadGeometry(written);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(GpCollisionGeometryGetCollTree(read)->splits[1].rightNode.index, 22);
    GpGeometryDestroy(read);
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(CollisionDataTest, OldDataThatCannotConvertLeavesTheOwnerWithoutATree)
{
    const auto expectConversionFailure = [&](const Bytes &payload, const std::string &what) {
        SCOPED_TRACE(what);
        reports.Clear();
        ExpectDropped(payload, what);
        EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEMESSAGE),
                  std::vector<std::string>{conversionMessage});
    };
    OldTree oversize;
    oversize.numEntries = 240;
    oversize.numLeaves = 2;
    oversize.splits = {{(0u << 16) | (1u << 8) | 1u, 1u, FloatWord(0.0f), FloatWord(0.0f)}};
    // Each leaf word holds 240 entries, one more than a leaf may hold.
    oversize.leaves = {240u << 16, 240u};
    expectConversionFailure(oversize.Payload(), "a leaf of 240 entries");

    OldTree none;
    none.numLeaves = 0;
    expectConversionFailure(none.Payload(), "no leaves");

    OldTree tooMany;
    tooMany.numLeaves = 0x36000; // the last word below the current layout
    expectConversionFailure(tooMany.Payload(), "0x36000 leaves");

    OldTree noEntries;
    noEntries.numEntries = 0;
    expectConversionFailure(noEntries.Payload(), "no entries");

    OldTree cycle;
    cycle.numLeaves = 2;
    cycle.splits = {{(0u << 16) | (2u << 8) | 1u, 1u, 0, 0}};
    cycle.leaves = {0, 0};
    expectConversionFailure(cycle.Payload(), "a split that is its own child");

    OldTree outOfOrder;
    outOfOrder.numLeaves = 2;
    outOfOrder.splits = {{(0u << 16) | (1u << 8) | 1u, (1u << 16) | 0u, 0, 0}};
    outOfOrder.leaves = {(16u << 16), (16u << 16) | 16u};
    expectConversionFailure(outOfOrder.Payload(), "leaves out of order");

    OldTree badMap;
    badMap.leaves = {32u << 16};
    for (GeUInt32 e = 0; e < 32; e++)
        badMap.map.push_back(e + 1);
    expectConversionFailure(badMap.Payload(), "a map value past the triangles");
    // Now 1 appears twice and 0 never.
    badMap.map.back() = 1;
    expectConversionFailure(badMap.Payload(), "a map naming one triangle twice and another never");
}

TEST_F(CollisionDataTest, TheFirstWordChoosesTheLayout)
{
    TreeBytes tree = SoundTree();
    // 0x36001 is read as the current layout. 0x36000 is read as the old layout's leaf count, and
    // that tree is dropped.
    tree.version = 0x36001;
    GpGeometry *read = ReadWith(tree.Payload());
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(GpCollisionGeometryQueryData(read));
    GpGeometryDestroy(read);
    tree.version = 0x36000;
    ExpectDropped(tree.Payload(), "0x36000 read as a leaf count");
}

TEST_F(CollisionDataTest, LevelsKeepTheirSectorsTrees)
{
    GpWorld *world = BuildBumpyLevel(3, 2, 12);
    ASSERT_NE(world, nullptr);
    // Six trees are built, and each sector read back has 24 entries.
    ASSERT_EQ(BuildWorldCollisionTrees(world), 6);
    EXPECT_TRUE(GpCollisionWorldQueryData(world));
    const Bytes written = WriteWorld(world);
    GpWorldDestroy(world);
    GpWorld *copy = ReadWorld(written);
    ASSERT_NE(copy, nullptr);
    for (GpWorldSector *sector : WorldSectors(copy))
    {
        const GpCollTree *tree = GpCollisionWorldSectorGetCollTree(sector);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->numEntries, 24);
    }
    EXPECT_EQ(WriteWorld(copy), written);

    // A map value past its sector's triangles: that sector loads without a
    // tree, the others keep theirs.
    const GpCollTree *first = GpCollisionWorldSectorGetCollTree(WorldSectors(copy)[0]);
    // The payload is the tree's stream size plus 4 version bytes and the 12-byte tree header.
    const GeUInt32 payloadSize = (GeUInt32)_gpCollTreeStreamGetSize(first) + 16;
    const size_t at = FindSubChunk(written, gpCOLLISPLUGINID, payloadSize);
    ASSERT_NE(at, std::string::npos);
    Bytes broken = written;
    // The first map entry follows the 64 fixed bytes and the split records. Its low byte is set to
    // 24, past the sector's 24 triangles, 0 to 23.
    broken[at + 64 + 16 * first->numSplits] = 24;
    GpWorld *damaged = ReadWorld(broken);
    ASSERT_NE(damaged, nullptr);
    std::vector<GpWorldSector *> sectors = WorldSectors(damaged);
    EXPECT_FALSE(GpCollisionWorldSectorQueryData(sectors[0]));
    EXPECT_TRUE(GpCollisionWorldSectorQueryData(sectors[1]));
    EXPECT_EQ(TakeError().errorCode, E_GP_COLLIS_STREAM_FAILURE);
    GpWorldDestroy(damaged);

    GpCollisionWorldDestroyData(copy);
    // Destroying the world's collision data leaves none anywhere in it.
    EXPECT_FALSE(GpCollisionWorldQueryData(copy));
    GpWorldDestroy(copy);

    // Every third prefix must fail. Each error is cleared, and no assert may fire across them all.
    for (size_t size = 0; size < written.size(); size += 3)
    {
        GpWorld *read = ReadWorld(Bytes(written.begin(), written.begin() + size));
        EXPECT_EQ(read, nullptr) << size;
        if (read)
            GpWorldDestroy(read);
        TakeError();
    }
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

TEST_F(CollisionDataTest, DestroyingAWorldsDataKeepsTheTreesOfEmptySectors)
{
    const GeBBox box = {{10, 10, 10}, {-10, -10, -10}};
    GpWorld *world = GpWorldCreate(&box);
    GpWorldSector *sector = WorldSectors(world).at(0);
    ASSERT_EQ(sector->numTriangles, 0);
    // A tree is put on the empty sector by hand.
    _gpCollisionWorldSectorSetCollTree(sector, _gpCollTreeCreate(1, 0, &box, 0));
    // The world reports no collision data even though its only sector has a tree. Destroying the
    // world's data then leaves that sector's tree in place.
    EXPECT_FALSE(GpCollisionWorldQueryData(world));
    GpCollisionWorldDestroyData(world);
    EXPECT_TRUE(GpCollisionWorldSectorQueryData(sector));
    GpWorldDestroy(world);
}

} // namespace

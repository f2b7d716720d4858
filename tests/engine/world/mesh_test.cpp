// mesh_test.cpp - mesh headers, build meshes and the mesh extension.
#include <gtest/gtest.h>

#include "support/failalloc.h"
#include "meshcheck.h"
#include "support/streamtest.h"
#include "worldtest.h"
#include "world/bamatlst.h"
#include "world/bameshstream.h"

namespace {

// Holds two materials in a material list: a is appended first, so it is slot 0, and b is slot 1.
// Write and Read both pass this list, so the material words in the extension bytes are slots in
// it.
class MeshTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        a = MakeMaterial(1, 0, 0);
        b = MakeMaterial(0, 1, 0);
        _gpMaterialListInitialize(&list);
        _gpMaterialListAppendMaterial(&list, a);
        _gpMaterialListAppendMaterial(&list, b);
    }
    // Undoes SetUp in reverse: the list that refers to a and b goes first, then the two materials,
    // then the base fixture.
    void TearDown() override
    {
        _gpMaterialListDeinitialize(&list);
        GpMaterialDestroy(a);
        GpMaterialDestroy(b);
        WorldTest::TearDown();
    }

    // Two list meshes: 3 indices of b (slot 1), then 6 of a (slot 0).
    GpMeshHeader *TwoMeshes()
    {
        GpMeshHeader *header = _gpMeshHeaderCreateLaidOut(gpMESHHEADERTRILIST, 2, 9, 0);
        GpMesh *mesh = GpMeshHeaderGetMeshes(header);
        // The laid-out block keeps its 9 indices straight after the 2 mesh records. The index
        // array therefore starts at mesh + 2, and mesh 1 starts 3 indices into it.
        GeUInt16 *indices = (GeUInt16 *)(mesh + 2);
        const GeUInt16 values[9] = {0, 1, 2, 2, 1, 3, 3, 1, 4};
        memcpy(indices, values, sizeof(values));
        mesh[0] = {indices, 3, b};
        mesh[1] = {indices + 3, 6, a};
        return header;
    }

    // _gpMeshWrite is expected to hand back the stream it was given when it succeeds. TakeWritten
    // then returns what the stream collected.
    Bytes Write(const GpMeshHeader *header, const GpMeshOwner &owner)
    {
        GeStream *stream = OpenWriter();
        EXPECT_EQ(_gpMeshWrite(header, &owner, stream, &list), stream);
        return TakeWritten(stream);
    }

    // The reader is given the whole byte count as the extension's length. The prefix loop in
    // BadExtensionDataIsRefused relies on this to cut the data short.
    GpMeshHeader *Read(const Bytes &bytes, const GpMeshOwner &owner)
    {
        MemoryReader reader(bytes);
        return _gpMeshRead(reader.stream(), (GeInt32)bytes.size(), &owner, &list);
    }

    // Slot 0 of list.
    GpMaterial *a = nullptr;
    // Slot 1 of list.
    GpMaterial *b = nullptr;
    // Set up and torn down around each test. Write and Read map materials to and from its slots.
    GpMaterialList list;
};

// Flag 0x100 lies outside the primitive bits and survives every SetPrimType. For example, strip
// 0x01 gives 0x101, so the setter replaces only the low primitive bits.
TEST_F(MeshTest, PrimitiveTypesMapToAndFromTheFlagByte)
{
    GpMeshHeader header = {0x100, 0, 0, 0, 0};
    ASSERT_EQ(GpMeshHeaderSetPrimType(&header, gePRIMTYPETRISTRIP), &header);
    EXPECT_EQ(header.flags, 0x101u);
    EXPECT_EQ(GpMeshHeaderGetPrimType(&header), gePRIMTYPETRISTRIP);
    const struct
    {
        GePrimitiveType type;
        GeUInt32 flag;
    } table[] = {{gePRIMTYPETRILIST, 0x00},  {gePRIMTYPETRISTRIP, 0x01}, {gePRIMTYPETRIFAN, 0x02},
                 {gePRIMTYPELINELIST, 0x04}, {gePRIMTYPEPOLYLINE, 0x08}, {gePRIMTYPEPOINTLIST, 0x10}};
    for (const auto &row : table)
    {
        GpMeshHeaderSetPrimType(&header, row.type);
        EXPECT_EQ(header.flags, 0x100u | row.flag);
        EXPECT_EQ(GpMeshHeaderGetPrimType(&header), row.type);
    }
    // 0x20 is above the point-list flag 0x10. Get reports a failed assertion and answers with the
    // not-a-primitive type rather than a real one.
    header.flags = 0x20;
    EXPECT_EQ(GpMeshHeaderGetPrimType(&header), gePRIMTYPENAPRIMTYPE);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GpMeshHeaderGetPrimType",
                            "type <= gpMESHHEADERPOINTLIST"));
}

// The shared empty header can be passed to _gpMeshDestroy like any other and comes back unchanged.
// The optimiser tests hand it out and destroy it more than once.
TEST_F(MeshTest, DestroyingTheSharedEmptyHeaderLeavesItIntact)
{
    EXPECT_TRUE(_gpMeshDestroy(&gpMeshEmptyHeader));
    EXPECT_EQ(gpMeshEmptyHeader.meshCount, 0);
    EXPECT_EQ(gpMeshEmptyHeader.flags, 0u);
}

TEST_F(MeshTest, AHeaderOfItsOwnWithEveryFieldZeroIsFreed)
{
    // The sanitizers report the block if it is left behind.
    GpMeshHeader *header = _gpMeshHeaderCreateLaidOut(0, 0, 0, 0);
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(_gpMeshDestroy(header));
}

// A build mesh created for 0 triangles has no triangle array yet. Each add grows the buffer by
// exactly one, so buffer size and count are both n after the nth add. The trailing add arguments 5
// and 8 land in matIndex and pipelineIndex.
TEST_F(MeshTest, BuildMeshesGrowOneTriangleAtATime)
{
    GpBuildMesh *buildMesh = _gpBuildMeshCreate(0);
    ASSERT_NE(buildMesh, nullptr);
    EXPECT_EQ(buildMesh->meshTriangles, nullptr);
    for (GeUInt32 n = 1; n <= 3; n++)
    {
        ASSERT_EQ(_gpBuildMeshAddTriangle(buildMesh, a, 0, 1, (GeInt32)n, 5, 6, 7, 8), buildMesh);
        EXPECT_EQ(buildMesh->triangleBufferSize, n);
        EXPECT_EQ(buildMesh->numTriangles, n);
    }
    const GpBuildMeshTriangle &last = buildMesh->meshTriangles[2];
    EXPECT_EQ(last.vertIndex[2], 3);
    EXPECT_EQ(last.material, a);
    EXPECT_EQ(last.matIndex, 5);
    EXPECT_EQ(last.pipelineIndex, 8);
    EXPECT_TRUE(_gpBuildMeshDestroy(buildMesh));
}

// FailingAllocations(0) refuses the first allocation, so room for 5 triangles cannot be had. The
// scope ends before the checks, so the error report and its byte count (5 times the triangle size)
// can be read with allocation working again.
TEST_F(MeshTest, ABuildMeshWithoutRoomForItsTrianglesIsNotMade)
{
    {
        FailingAllocations failing(0);
        EXPECT_EQ(_gpBuildMeshCreate(5), nullptr);
    }
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_NOMEM));
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEERROR).back(),
              "E_GE_NOMEM : Unable to allocate " + std::to_string(5 * sizeof(GpBuildMeshTriangle)) +
                  " bytes of memory");
}

// Counts each call and returns the mesh only for the first mesh of the header; every later mesh
// gets null. With 3 meshes, the walk sees mesh 0, then mesh 1, which returns null and ends the
// walk: 2 calls.
GpMesh *StopAtSecond(GpMesh *mesh, GpMeshHeader *header, void *data)
{
    (*(int *)data)++;
    return mesh == GpMeshHeaderGetMeshes(header) ? mesh : nullptr;
}

TEST_F(MeshTest, ForAllMeshesStopsAfterTheFirstNull)
{
    GpMeshHeader *header = _gpMeshHeaderCreateLaidOut(0, 3, 0, 0);
    int calls = 0;
    EXPECT_EQ(_gpMeshHeaderForAllMeshes(header, StopAtSecond, &calls), header);
    EXPECT_EQ(calls, 2);
    _gpMeshDestroy(header);
}

// Plain form, 16 words: flags 0 (list), mesh count 2, total 9, then per mesh its index count,
// material slot and each index as a word. Mesh 0 gives 3, 1 (b), 0, 1, 2 and mesh 1 gives 6, 0
// (a), 2, 1, 3, 3, 1, 4. That is 64 bytes. The native form keeps only the 3 header words and the 2
// two-word records: 7 words, 28 bytes.
TEST_F(MeshTest, TheExtensionOfTwoMeshesIs64BytesOr28ForANativeOwner)
{
    GpMeshHeader *header = TwoMeshes();
    const GpMeshOwner plain = {FALSE, 5}, native = {TRUE, 5};
    EXPECT_EQ(_gpMeshSize(header, &plain), 64);
    EXPECT_EQ(_gpMeshSize(header, &native), 28);
    Bytes bytes = Write(header, plain);
    Bytes expected;
    for (GeUInt32 word : {0u, 2u, 9u, 3u, 1u, 0u, 1u, 2u, 6u, 0u, 2u, 1u, 3u, 3u, 1u, 4u})
        PutU32(&expected, word);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(Write(header, native).size(), 28u);

    // Reading the same bytes twice gives two headers with consecutive, non-zero serial numbers,
    // wrapping as a 16-bit value.
    GpMeshHeader *first = Read(bytes, plain);
    GpMeshHeader *second = Read(bytes, plain);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->totalIndices, 9u);
    EXPECT_EQ(first->meshOffset, 0u);
    EXPECT_NE(first->serialNumber, 0);
    EXPECT_EQ(second->serialNumber, (GeUInt16)(first->serialNumber + 1));
    GpMesh *mesh = GpMeshHeaderGetMeshes(first);
    EXPECT_EQ(mesh[0].material, b);
    EXPECT_EQ(mesh[1].material, a);
    EXPECT_EQ(MeshIndices(mesh[1]), (std::vector<GeUInt16>{2, 1, 3, 3, 1, 4}));

    // The native form carries no indices, yet the counts and material slots of both meshes still
    // come back through the list.
    GpMeshHeader *nativeRead = Read(Write(header, native), native);
    ASSERT_NE(nativeRead, nullptr);
    EXPECT_EQ(GpMeshHeaderGetMeshes(nativeRead)[1].numIndices, 6u);
    EXPECT_EQ(GpMeshHeaderGetMeshes(nativeRead)[1].material, a);
    for (GpMeshHeader *h : {header, first, second, nativeRead})
        _gpMeshDestroy(h);
}

// A material not found in the list is written as slot 0. Offset 16 is the first byte of mesh 0's
// material word, after the three header words and mesh 0's index count.
TEST_F(MeshTest, AMaterialMissingFromTheListIsWrittenAsSlotZero)
{
    GpMeshHeader *header = TwoMeshes();
    GpMaterial *stranger = MakeMaterial(9, 9, 9);
    GpMeshHeaderGetMeshes(header)[0].material = stranger;
    Bytes bytes = Write(header, {TRUE, 5});
    EXPECT_EQ(bytes[16], 0);
    GpMaterialDestroy(stranger);
    _gpMeshDestroy(header);
}

// Each case changes one word of the good plain bytes. Offset 0 is the flags, 4 the mesh count, 8
// the total, 12 and 16 mesh 0's count and slot, and 20 its first index. The owner's second field,
// 5, bounds the indices: index 5 is refused, while the good data's highest, 4, passes. The native
// case targets offset 20 of the rebuilt native bytes, which is mesh 1's count: 3 + 7 exceeds the
// total of 9.
TEST_F(MeshTest, BadExtensionDataIsRefused)
{
    GpMeshHeader *header = TwoMeshes();
    const Bytes good = Write(header, {FALSE, 5});
    _gpMeshDestroy(header);
    struct Case
    {
        const char *name;
        size_t offset;
        GeUInt32 value;
        GpMeshOwner owner;
    };
    const Case cases[] = {
        {"unknown primitive byte", 0, 0x03, {FALSE, 5}},
        {"more than 65535 meshes", 4, 0x10002, {FALSE, 5}},
        {"meshes beyond the data", 4, 3, {FALSE, 5}},
        {"indices beyond the data", 8, 10, {FALSE, 5}},
        {"counts above the total", 12, 4, {FALSE, 5}},
        {"native counts above the total", 20, 7, {TRUE, 5}},
        {"material slot out of the list", 16, 2, {FALSE, 5}},
        {"negative material slot", 16, 0xFFFFFFFFu, {FALSE, 5}},
        {"index past the vertices", 20, 5, {FALSE, 5}},
        {"index wider than 16 bits", 20, 0x10000, {FALSE, 0x20000}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // The native bytes are the first 20 plain bytes (header plus mesh 0's record), followed by
        // mesh 1's record with 6 indices and slot 0. That matches what Write gives for a native
        // owner.
        Bytes bytes = good;
        if (c.owner.native) // the native form: header and records only
            bytes = Bytes(good.begin(), good.begin() + 20);
        if (c.owner.native)
        {
            Bytes record;
            PutU32(&record, 6);
            PutU32(&record, 0);
            bytes.insert(bytes.end(), record.begin(), record.end());
        }
        PokeU32(&bytes, c.offset, c.value);
        EXPECT_EQ(Read(bytes, c.owner), nullptr);
        EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_RANGE));
    }
    {
        // Adds a tenth index word and raises the total to 10. The data then holds ten index words,
        // but the two meshes count only 9 between them.
        SCOPED_TRACE("counts below the total");
        Bytes padded = good;
        PutU32(&padded, 0);
        PokeU32(&padded, 8, 10);
        EXPECT_EQ(Read(padded, {FALSE, 5}), nullptr);
        EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_RANGE));
    }
    // Every strict prefix of the good bytes, down to zero length, must give no header. The test
    // only requires that some error be set, not which one.
    for (size_t length = 0; length < good.size(); length++)
    {
        SCOPED_TRACE(length);
        EXPECT_EQ(Read(Bytes(good.begin(), good.begin() + (long)length), {FALSE, 5}), nullptr);
        EXPECT_NE(TakeErrorPair().second, E_GE_NOERROR);
    }
}

} // namespace

// Vertex buffers: ranges of the shared static buffers are handed out, given
// back and merged, and wrong give-backs are refused; the dynamic ring appends
// without overwrite and discards when it starts a buffer again, on devices with
// and without hardware vertex processing; dynamic buffers survive a device reset.
#include "support/d3d9fixture.h"

#include "driver/d3d9/d3d9frame.h"
#include "driver/d3d9/d3d9vertexbuffer.h"

#include <cstdio>

namespace
{
// The description is zero-initialised, so a failed GetDesc is recorded as a test failure and the
// size reads 0.
UINT BufferSize(IDirect3DVertexBuffer9 *vertexBuffer)
{
    D3DVERTEXBUFFER_DESC desc = {};
    EXPECT_EQ(vertexBuffer->GetDesc(&desc), D3D_OK);
    return desc.Size;
}

// The free ranges of a stride as (offset, size) pairs, list order.
std::vector<std::pair<GeUInt32, GeUInt32>> FreeRanges(GeUInt32 stride)
{
    // Ranges from every stride entry that matches are appended; a stride with no entry gives an
    // empty list.
    std::vector<std::pair<GeUInt32, GeUInt32>> ranges;
    for (const GeD3D9VertexBufferStride *entry = _geD3D9VertexBuffers.strides; entry != NULL; entry = entry->next)
    {
        if (entry->stride == stride)
        {
            for (const GeD3D9VertexBufferFreeRange *range = entry->freeRanges; range != NULL; range = range->next)
            {
                ranges.emplace_back(range->offset, range->size);
            }
        }
    }
    return ranges;
}

// Builds the log line a lock is expected to write, with the flags in hex; in Direct3D 9,
// D3DLOCK_DISCARD is 0x2000, D3DLOCK_NOOVERWRITE is 0x1000 and D3DLOCK_NOSYSLOCK is 0x800, so
// 0x2800 and 0x1800 are a discarding and an appending lock.
std::string LockLine(GeUInt32 offset, GeUInt32 size, DWORD flags)
{
    char line[96];
    std::snprintf(line, sizeof(line), "VertexBuffer::Lock(%u, %u, obj, 0x%lx)", offset, size, (unsigned long)flags);
    return line;
}

// The shared-buffer tests need only the engine fixture, so the alias just gives them their own
// suite name.
typedef D3D9EngineTest SharedVertexBufferTest;

TEST_F(SharedVertexBufferTest, RangesOfOneStrideShareABufferOfTheDefaultSizeInWholeVertices)
{
    IDirect3DVertexBuffer9 *first = NULL;
    IDirect3DVertexBuffer9 *second = NULL;
    GeUInt32 firstOffset = 99;
    GeUInt32 secondOffset = 99;
    ASSERT_TRUE(GeD3D9CreateVertexBuffer(20, 1000, &first, &firstOffset));
    ASSERT_TRUE(GeD3D9CreateVertexBuffer(20, 1000, &second, &secondOffset));
    EXPECT_EQ(first, second);
    EXPECT_EQ(firstOffset, 0u);
    // The second range starts where the first 1000 bytes end, in the same buffer.
    EXPECT_EQ(secondOffset, 1000u);
    // The default 0x20000 bytes is rounded up to whole 20-byte vertices: 131072 / 20 is 6553.6, so
    // 6554 vertices, or 131080 bytes.
    EXPECT_EQ(BufferSize(first), 131080u);
    EXPECT_EQ(_geD3D9VertexBuffers.blocksCreated, 2u);
    // blocksCreated counts ranges that are handed out and bytesReserved their total: 1000 + 1000.
    EXPECT_EQ(_geD3D9VertexBuffers.bytesReserved, 2000u);
    EXPECT_EQ(_geD3D9VertexBuffers.numVertexBuffersCreated, 1u);

    IDirect3DVertexBuffer9 *large = NULL;
    GeUInt32 largeOffset = 99;
    // 200000 bytes is more than the 131080 a shared buffer holds, and it is already a whole number
    // of 20-byte vertices.
    ASSERT_TRUE(GeD3D9CreateVertexBuffer(20, 200000, &large, &largeOffset));
    EXPECT_NE(large, first);
    EXPECT_EQ(largeOffset, 0u);
    EXPECT_EQ(BufferSize(large), 200000u) << "a request above the default size gets a buffer of its own size";
    EXPECT_EQ(_geD3D9VertexBuffers.numVertexBuffersCreated, 2u);

    // Every range is given back, so the counters end at zero.
    GeD3D9DestroyVertexBuffer(20, 200000, large, 0);
    GeD3D9DestroyVertexBuffer(20, 1000, first, 0);
    GeD3D9DestroyVertexBuffer(20, 1000, second, 1000);
}

TEST_F(SharedVertexBufferTest, GivingBackInEitherOrderLeavesOneRangeOverTheWholeBuffer)
{
    for (bool forwards : {true, false})
    {
        SCOPED_TRACE(forwards ? "first range first" : "second range first");
        IDirect3DVertexBuffer9 *buffers[3] = {};
        GeUInt32 offsets[3] = {};
        for (int n = 0; n < 3; n++)
        {
            ASSERT_TRUE(GeD3D9CreateVertexBuffer(20, 1000, &buffers[n], &offsets[n]));
        }
        // The middle range goes last, so that it joins two free neighbours.
        const int order[3] = {forwards ? 0 : 2, forwards ? 2 : 0, 1};
        // Forwards the order is 0, 2, 1 and backwards 2, 0, 1; range 2 joins the unused tail at
        // 3000, and range 1 then bridges [0, 1000) and [2000, 131080) into one range.
        for (int n : order)
        {
            GeD3D9DestroyVertexBuffer(20, 1000, buffers[n], offsets[n]);
        }
        const std::vector<std::pair<GeUInt32, GeUInt32>> expected = {{0u, 131080u}};
        EXPECT_EQ(FreeRanges(20), expected);
        EXPECT_EQ(_geD3D9VertexBuffers.blocksCreated, 0u);
        EXPECT_EQ(_geD3D9VertexBuffers.bytesReserved, 0u);
    }
    EXPECT_EQ(_geD3D9VertexBuffers.numVertexBuffersCreated, 1u) << "the freed buffer served the second round";
}

TEST_F(SharedVertexBufferTest, WrongGiveBacksAndArgumentsAreRefusedWithCountersUnchanged)
{
    IDirect3DVertexBuffer9 *buffer = NULL;
    GeUInt32 offset = 0;
    ASSERT_TRUE(GeD3D9CreateVertexBuffer(20, 1000, &buffer, &offset));
    IDirect3DVertexBuffer9 *other = NULL;
    GeUInt32 otherOffset = 0;
    ASSERT_TRUE(GeD3D9CreateVertexBuffer(32, 64, &other, &otherOffset));
    // Snapshot of the stride-20 free list; every refused give-back below must leave it exactly as
    // it is.
    const auto rangesBefore = FreeRanges(20);
    reports.Clear();

    struct Case
    {
        const char *what;
        GeUInt32 stride;
        GeUInt32 size;
        IDirect3DVertexBuffer9 *vertexBuffer;
        GeUInt32 offset;
        bool reported;
    };
    // Only the unknown stride is dropped without an assert; each other case raises exactly one,
    // and none changes the counters.
    const Case cases[] = {
        {"a stride never used", 40, 1000, buffer, 0, false},
        {"a range over free bytes", 20, 1000, buffer, 1000, true},
        {"a range past the buffer's end", 20, 1000, buffer, 131000, true},
        {"a buffer of another stride", 20, 64, other, 0, true},
        {"a stride that is not a multiple of 4", 22, 1000, buffer, 0, true},
        {"a size below the stride", 20, 10, buffer, 0, true},
        {"a zero stride", 0, 1000, buffer, 0, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        reports.Clear();
        GeD3D9DestroyVertexBuffer(c.stride, c.size, c.vertexBuffer, c.offset);
        EXPECT_EQ(_geD3D9VertexBuffers.blocksCreated, 2u);
        // 1064 is the 1000-byte range of stride 20 plus the 64-byte range of stride 32, both still
        // out.
        EXPECT_EQ(_geD3D9VertexBuffers.bytesReserved, 1064u);
        EXPECT_EQ(FreeRanges(20), rangesBefore);
        EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT).size(), c.reported ? 1u : 0u);
    }

    // Given back once it is free; a second give-back is refused.
    GeD3D9DestroyVertexBuffer(20, 1000, buffer, 0);
    reports.Clear();
    // The range is free by now, so this second give-back asserts once; the counters show only the
    // first: one block, the 64 bytes of stride 32.
    GeD3D9DestroyVertexBuffer(20, 1000, buffer, 0);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT).size(), 1u);
    EXPECT_EQ(_geD3D9VertexBuffers.blocksCreated, 1u);
    EXPECT_EQ(_geD3D9VertexBuffers.bytesReserved, 64u);
    GeD3D9DestroyVertexBuffer(32, 64, other, 0);

    IDirect3DVertexBuffer9 *out = NULL;
    // Zero sizes and null out-pointers fail before anything is reserved, as blocksCreated staying
    // 0 shows.
    EXPECT_FALSE(GeD3D9CreateVertexBuffer(0, 0, &out, &offset));
    EXPECT_FALSE(GeD3D9CreateVertexBuffer(20, 1000, NULL, &offset));
    EXPECT_FALSE(GeD3D9CreateVertexBuffer(20, 1000, &out, NULL));
    EXPECT_EQ(_geD3D9VertexBuffers.blocksCreated, 0u);
}

TEST_F(SharedVertexBufferTest, AFailedCreationChangesNothing)
{
    // The device's CreateVertexBuffer is made to fail with out-of-video-memory for the request
    // that follows.
    D3D9TestFailCall("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY, 0, 1);
    reports.Clear();
    IDirect3DVertexBuffer9 *buffer = NULL;
    GeUInt32 offset = 0;
    EXPECT_FALSE(GeD3D9CreateVertexBuffer(20, 1000, &buffer, &offset));
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEERROR).empty()) << "a shared buffer's creation is not reported";
    EXPECT_EQ(_geD3D9VertexBuffers.blocksCreated, 0u);
    EXPECT_EQ(_geD3D9VertexBuffers.bytesReserved, 0u);
    EXPECT_EQ(_geD3D9VertexBuffers.numVertexBuffersCreated, 0u);
    EXPECT_TRUE(FreeRanges(20).empty());

    // The retry gets offset 0, so the failed attempt left neither a buffer nor a free range
    // behind.
    ASSERT_TRUE(GeD3D9CreateVertexBuffer(20, 1000, &buffer, &offset));
    EXPECT_EQ(offset, 0u);
    GeD3D9DestroyVertexBuffer(20, 1000, buffer, offset);
}

TEST_F(SharedVertexBufferTest, TheDefaultSizeCanChange)
{
    GeD3D9VertexBufferManagerChangeDefaultSize(4096);
    IDirect3DVertexBuffer9 *buffer = NULL;
    GeUInt32 offset = 0;
    ASSERT_TRUE(GeD3D9CreateVertexBuffer(12, 24, &buffer, &offset));
    // 4096 / 12 is 341.33, so the buffer rounds up to 342 vertices of 12 bytes: 4104 bytes.
    EXPECT_EQ(BufferSize(buffer), 4104u);
    GeD3D9DestroyVertexBuffer(12, 24, buffer, offset);
    // Puts back 0x20000, the default from which the 131080-byte sizes above are derived.
    GeD3D9VertexBufferManagerChangeDefaultSize(0x20000);
}

TEST_F(SharedVertexBufferTest, RangesStillOutAtStopAreReported)
{
    IDirect3DVertexBuffer9 *buffer = NULL;
    GeUInt32 offset = 0;
    ASSERT_TRUE(GeD3D9CreateVertexBuffer(20, 1000, &buffer, &offset));
    reports.Clear();
    // Opening while a range is still out goes through _geD3D9VertexBufferManagerClose, which
    // asserts both counters and then drops every stride entry.
    _geD3D9VertexBufferManagerOpen();
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "_geD3D9VertexBufferManagerClose", "BlocksCreated == 0"));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "_geD3D9VertexBufferManagerClose", "BytesReserved == 0"));
    EXPECT_EQ(_geD3D9VertexBuffers.blocksCreated, 0u);
    EXPECT_EQ(_geD3D9VertexBuffers.strides, (GeD3D9VertexBufferStride *)NULL);
}

// The ring, on both kinds of device.
class DynamicVertexBufferTest : public D3D9EngineTest, public ::testing::WithParamInterface<bool>
{
  protected:
    void ConfigureDevice() override
    {
        // The profile is chosen before the device exists; without hardware vertex processing the
        // ring is built differently.
        D3D9TestSetProfile(HardwareTL() ? D3D9_TEST_PROFILE_DEFAULT : D3D9_TEST_PROFILE_NO_HWTL);
    }
    // The test parameter: true runs on the default profile, false on the profile without hardware
    // vertex processing.
    static bool HardwareTL() { return GetParam(); }

    // Locks, checks the logged lock and unlocks; the base index, or -1.
    long Lock(GeUInt32 stride, GeUInt32 count, IDirect3DVertexBuffer9 **buffer = NULL)
    {
        IDirect3DVertexBuffer9 *locked = NULL;
        void *data = NULL;
        GeUInt32 base = 0;
        // base is counted in vertices of the given stride, not in bytes; nothing is written into
        // the locked memory.
        if (!GeD3D9DynamicVertexBufferLock(stride, count, &locked, &data, &base))
        {
            return -1;
        }
        EXPECT_NE(data, (void *)NULL);
        EXPECT_TRUE(GeD3D9DynamicVertexBufferUnlock(locked));
        if (buffer != NULL)
        {
            *buffer = locked;
        }
        return (long)base;
    }
};

// Each test runs twice, with the suffix HardwareTL or SoftwareTL.
INSTANTIATE_TEST_SUITE_P(BothVertexProcessings, DynamicVertexBufferTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "HardwareTL" : "SoftwareTL");
                         });

TEST_P(DynamicVertexBufferTest, TheRingIsBuiltAtStart)
{
    const GeD3D9VertexBufferManager &vbm = _geD3D9VertexBuffers;
    EXPECT_EQ(vbm.currentRingSlot, 0u);
    for (GeUInt32 index = 0; index < GED3D9RINGSLOTS; index++)
    {
        SCOPED_TRACE(index);
        // With hardware vertex processing every slot starts with a 0x40000-byte buffer; without it
        // only slot 0 does.
        const bool hasBuffer = HardwareTL() || index == 0;
        EXPECT_EQ(vbm.ring[index].size, hasBuffer ? 0x40000u : 0u);
        EXPECT_EQ(vbm.ring[index].vertexBuffer != NULL, hasBuffer);
        EXPECT_EQ(vbm.ring[index].offset, 0u);
    }
    EXPECT_EQ(vbm.numDynamicBuffers, HardwareTL() ? 4u : 1u);
    D3DVERTEXBUFFER_DESC desc = {};
    vbm.ring[0].vertexBuffer->GetDesc(&desc);
    EXPECT_EQ(desc.Usage, (DWORD)(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC));
    // Dynamic buffers live in the default pool on a hardware device and in system memory
    // otherwise.
    EXPECT_EQ(desc.Pool, HardwareTL() ? D3DPOOL_DEFAULT : D3DPOOL_SYSTEMMEM);
}

TEST_P(DynamicVertexBufferTest, LocksAppendAtWholeVerticesOrDiscard)
{
    LogClear();
    EXPECT_EQ(Lock(20, 10), 0);
    EXPECT_EQ(LogCount(LockLine(0, 200, 0x2800)), 1);
    LogClear();
    // 200 bytes are written; with hardware processing the next lock appends without overwrite,
    // while without it every lock restarts at 0 with a discard.
    if (HardwareTL())
    {
        // 200 bytes are written: 28-byte vertices start at 224.
        EXPECT_EQ(Lock(28, 5), 8);
        // 5 vertices of 28 bytes lock 140 bytes from 224, so the slot's offset becomes 224 + 140 =
        // 364.
        EXPECT_EQ(LogCount(LockLine(224, 140, 0x1800)), 1);
        EXPECT_EQ(_geD3D9VertexBuffers.ring[0].offset, 364u);
    }
    else
    {
        EXPECT_EQ(Lock(28, 5), 0);
        EXPECT_EQ(LogCount(LockLine(0, 140, 0x2800)), 1);
    }
}

TEST_P(DynamicVertexBufferTest, AFullBufferMovesOnToTheNextSlot)
{
    IDirect3DVertexBuffer9 *first = NULL;
    IDirect3DVertexBuffer9 *next = NULL;
    ASSERT_EQ(Lock(4, 0x30000 / 4, &first), 0);
    LogClear();
    // 0x30000 of the slot's 0x40000 bytes are used, leaving 0x10000, less than the 0x38000 asked
    // for.
    ASSERT_EQ(Lock(4, 0x38000 / 4, &next), 0) << "the rest of the first buffer is too small";
    EXPECT_EQ(LogCount(LockLine(0, 0x38000, 0x2800)), 1);
    if (HardwareTL())
    {
        EXPECT_NE(next, first);
        EXPECT_EQ(_geD3D9VertexBuffers.currentRingSlot, 1u);
        // Too much for the rest of the second buffer, enough for the first's.
        LogClear();
        IDirect3DVertexBuffer9 *third = NULL;
        // Slot 1 has 0x40000 - 0x38000 = 0x8000 bytes left, too little for 0xC000; slot 0 has
        // 0x10000 left, so the lock appends at byte 0x30000, vertex 0xC000.
        EXPECT_EQ(Lock(4, 0xC000 / 4, &third), 0x30000 / 4);
        EXPECT_EQ(third, first);
        EXPECT_EQ(_geD3D9VertexBuffers.currentRingSlot, 0u);
        EXPECT_EQ(LogCount(LockLine(0x30000, 0xC000, 0x1800)), 1);
        // Nothing fits anywhere: the slot after the current one starts again.
        EXPECT_EQ(Lock(4, 0x3F000 / 4), 0);
        EXPECT_EQ(_geD3D9VertexBuffers.currentRingSlot, 2u);
    }
    else
    {
        // Without hardware processing the same single buffer is discarded and locked again.
        EXPECT_EQ(next, first);
    }
}

TEST_P(DynamicVertexBufferTest, ALockLargerThanTheSlotReplacesItsBuffer)
{
    IDirect3DVertexBuffer9 *buffer = NULL;
    // 0x50000 bytes exceed the slot's 0x40000, so its buffer is replaced by one of exactly that
    // size, and the lock fills it to its end.
    ASSERT_EQ(Lock(16, 0x50000 / 16, &buffer), 0);
    EXPECT_EQ(BufferSize(buffer), 0x50000u);
    const GeD3D9DynamicRingSlot &slot = _geD3D9VertexBuffers.ring[_geD3D9VertexBuffers.currentRingSlot];
    EXPECT_EQ(slot.vertexBuffer, buffer);
    EXPECT_EQ(slot.size, 0x50000u);
    EXPECT_EQ(slot.offset, 0x50000u);
}

TEST_P(DynamicVertexBufferTest, AFailedReplacementFailsTheLockAndKeepsTheSlot)
{
    const GeD3D9DynamicRingSlot before = _geD3D9VertexBuffers.ring[0];
    D3D9TestFailCall("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY, 0, 1);
    reports.Clear();
    // The failed replacement returns -1 and raises one error report, while the slot keeps its old
    // buffer and size.
    EXPECT_EQ(Lock(16, 0x50000 / 16), -1);
    EXPECT_EQ(_geD3D9VertexBuffers.ring[0].vertexBuffer, before.vertexBuffer);
    EXPECT_EQ(_geD3D9VertexBuffers.ring[0].size, before.size);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEERROR).size(), 1u);
    EXPECT_EQ(Lock(16, 0x50000 / 16), 0) << "the next try makes the buffer";
}

TEST_P(DynamicVertexBufferTest, ShowingARasterStartsTheNextFrameWithADiscard)
{
    ASSERT_EQ(Lock(20, 10), 0);
    // Showing a raster moves the ring on by one slot and sets every slot's offset back to 0, so
    // the first lock of the next frame discards.
    ASSERT_TRUE(_geD3D9RasterShowRaster(NULL, NULL, 0));
    EXPECT_EQ(_geD3D9VertexBuffers.currentRingSlot, 1u);
    for (const GeD3D9DynamicRingSlot &slot : _geD3D9VertexBuffers.ring)
    {
        EXPECT_EQ(slot.offset, 0u);
    }
    LogClear();
    EXPECT_EQ(Lock(20, 10), 0);
    EXPECT_EQ(LogCount(LockLine(0, 200, 0x2800)), 1);
    // Without hardware vertex processing the second slot gets its first buffer.
    EXPECT_NE(_geD3D9VertexBuffers.ring[1].vertexBuffer, (IDirect3DVertexBuffer9 *)NULL);
}

TEST_P(DynamicVertexBufferTest, WrongLocksAreRefused)
{
    IDirect3DVertexBuffer9 *buffer = NULL;
    void *data = NULL;
    GeUInt32 base = 0;
    reports.Clear();
    EXPECT_FALSE(GeD3D9DynamicVertexBufferLock(0, 10, &buffer, &data, &base));
    EXPECT_FALSE(GeD3D9DynamicVertexBufferLock(20, 0, &buffer, &data, &base));
    // 0x10000 vertices of 0x10000 bytes make 0x100000000 bytes, which does not fit in 32 bits.
    EXPECT_FALSE(GeD3D9DynamicVertexBufferLock(0x10000, 0x10000, &buffer, &data, &base));
    EXPECT_FALSE(GeD3D9DynamicVertexBufferLock(20, 10, NULL, &data, &base));
    EXPECT_FALSE(GeD3D9DynamicVertexBufferLock(20, 10, &buffer, NULL, &base));
    EXPECT_FALSE(GeD3D9DynamicVertexBufferLock(20, 10, &buffer, &data, NULL));
    // One assert for each of the six refused calls, and slot 0 is never touched.
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT).size(), 6u);
    EXPECT_EQ(_geD3D9VertexBuffers.ring[0].offset, 0u);
}

TEST_P(DynamicVertexBufferTest, BuffersAreRecycledByExactSizeThenLargestFirst)
{
    GeD3D9VertexBufferManager &vbm = _geD3D9VertexBuffers;
    const GeUInt32 before = vbm.numDynamicBuffers;
    IDirect3DVertexBuffer9 *a = NULL;
    IDirect3DVertexBuffer9 *b = NULL;
    ASSERT_TRUE(GeD3D9DynamicVertexBufferCreate(1000, &a));
    ASSERT_TRUE(GeD3D9DynamicVertexBufferCreate(3000, &b));
    EXPECT_EQ(vbm.numDynamicBuffers, before + 2);
    GeD3D9DynamicVertexBufferDestroy(a);
    IDirect3DVertexBuffer9 *again = NULL;
    ASSERT_TRUE(GeD3D9DynamicVertexBufferCreate(1000, &again));
    // An unused record of exactly the asked size hands back its own buffer.
    EXPECT_EQ(again, a);
    // Records keep the address of the caller's pointer; the newer record for b sits at the list's
    // head, a's right after it.
    EXPECT_EQ(vbm.dynamicBuffers->next->owner, &again);

    GeD3D9DynamicVertexBufferDestroy(again);
    GeD3D9DynamicVertexBufferDestroy(b);
    IDirect3DVertexBuffer9 *c = NULL;
    ASSERT_TRUE(GeD3D9DynamicVertexBufferCreate(2000, &c));
    // No unused record has 2000 bytes, so the largest, b's 3000, is reused with a new 2000-byte
    // buffer and no record is added.
    EXPECT_EQ(vbm.numDynamicBuffers, before + 2) << "the largest unused record is reused";
    EXPECT_EQ(BufferSize(c), 2000u);
    EXPECT_EQ(vbm.dynamicBuffers->size, 2000u);
    EXPECT_EQ(vbm.dynamicBuffers->next->size, 1000u);
    GeD3D9DynamicVertexBufferDestroy(c);
}

TEST_P(DynamicVertexBufferTest, AFailedCreationLeavesNoRecordBehind)
{
    GeD3D9VertexBufferManager &vbm = _geD3D9VertexBuffers;
    IDirect3DVertexBuffer9 *spare = NULL;
    ASSERT_TRUE(GeD3D9DynamicVertexBufferCreate(5000, &spare));
    GeD3D9DynamicVertexBufferDestroy(spare);
    const GeUInt32 before = vbm.numDynamicBuffers;

    D3D9TestFailCall("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY, 0, 2);
    IDirect3DVertexBuffer9 *buffer = (IDirect3DVertexBuffer9 *)&vbm;
    reports.Clear();
    EXPECT_FALSE(GeD3D9DynamicVertexBufferCreate(4000, &buffer)) << "with an unused record to reuse";
    EXPECT_EQ(buffer, (IDirect3DVertexBuffer9 *)NULL);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR,
                            "IDirect3DDevice9_CreateVertexBuffer (_GeD3DDevice, size, D3DUSAGE_WRITEONLY | "
                            "D3DUSAGE_DYNAMIC, 0, d3dPool, ((LPVERTEXBUFFER *) vertexBuffer), NULL)",
                            "Direct3D does not have enough display memory to perform the operation."))
        << (reports.All().empty() ? "" : reports.All()[0].message);
    // The unused 5000-byte record still holds its size and buffer after the failure.
    EXPECT_EQ(vbm.dynamicBuffers->size, 5000u);
    EXPECT_EQ(vbm.dynamicBuffers->vertexBuffer, spare);
    GeD3D9DynamicVertexBufferDestroy(spare);
    ASSERT_TRUE(GeD3D9DynamicVertexBufferCreate(5000, &spare));
    GeD3D9DynamicVertexBufferDestroy(spare);

    EXPECT_FALSE(GeD3D9DynamicVertexBufferCreate(7000, &buffer)) << "with a new record to make";
    // The count of records is unchanged, so the failed creation added no record.
    EXPECT_EQ(vbm.numDynamicBuffers, before);
    ASSERT_TRUE(GeD3D9DynamicVertexBufferCreate(4000, &buffer));
    EXPECT_NE(buffer, (IDirect3DVertexBuffer9 *)NULL);
    GeD3D9DynamicVertexBufferDestroy(buffer);
}

TEST_P(DynamicVertexBufferTest, AResetGivesOwnersTheirBuffersBack)
{
    IDirect3DVertexBuffer9 *skin = NULL;
    ASSERT_TRUE(GeD3D9DynamicVertexBufferCreate(6000, &skin));
    IDirect3DVertexBuffer9 *const before = skin;
    ASSERT_EQ(Lock(20, 10), 0);
    ASSERT_TRUE(_geD3D9RasterShowRaster(NULL, NULL, 0));
    reports.Clear();

    D3D9TestLoseDevice(_GeD3DDevice);
    D3D9TestRestoreDevice(_GeD3DDevice);
    // Hardware processing recreates the four ring buffers plus skin, which makes 5; without it,
    // ring slot 0 plus skin makes 2.
    ASSERT_TRUE(_geD3D9TestState()) << "the reset needs every default-pool buffer released";
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "_geD3D9DynamicVertexBufferRestore",
                            HardwareTL() ? "Num Dynamic VertexBuffers Recreated: 5"
                                         : "Num Dynamic VertexBuffers Recreated: 2"));
    ASSERT_NE(skin, (IDirect3DVertexBuffer9 *)NULL);
    EXPECT_EQ(BufferSize(skin), 6000u);
    if (!HardwareTL())
    {
        // The owner's pointer is rewritten through its record, so skin holds the new buffer;
        // system-memory buffers keep their old pointer.
        EXPECT_EQ(skin, before) << "system-memory buffers are kept";
    }
    // After the reset the ring is back at slot 0, and its first lock discards.
    EXPECT_EQ(_geD3D9VertexBuffers.currentRingSlot, 0u);
    EXPECT_EQ(_geD3D9VertexBuffers.ring[0].size, 0x40000u);
    LogClear();
    EXPECT_EQ(Lock(20, 10), 0);
    EXPECT_EQ(LogCount(LockLine(0, 200, 0x2800)), 1);
    GeD3D9DynamicVertexBufferDestroy(skin);
}

// Only default-pool buffers are made again after a reset.
typedef D3D9EngineTest DynamicVertexBufferRestoreTest;

TEST_F(DynamicVertexBufferRestoreTest, AFailedRecreationFailsTheRestore)
{
    IDirect3DVertexBuffer9 *skin = NULL;
    ASSERT_TRUE(GeD3D9DynamicVertexBufferCreate(6000, &skin));
    // Releasing clears each owner's pointer, so skin reads NULL until a restore succeeds.
    _geD3D9DynamicVertexBufferRelease();
    EXPECT_EQ(skin, (IDirect3DVertexBuffer9 *)NULL);
    D3D9TestFailCall("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY, 0, 1);
    reports.Clear();
    EXPECT_FALSE(_geD3D9DynamicVertexBufferRestore());
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEERROR).size(), 1u);
    // A record left without its buffer is never handed out by size.
    IDirect3DVertexBuffer9 *other = NULL;
    const bool created = GeD3D9DynamicVertexBufferCreate(0x40000, &other);
    EXPECT_TRUE(created);
    EXPECT_NE(other, (IDirect3DVertexBuffer9 *)NULL);
    GeD3D9DynamicVertexBufferDestroy(other);
    // The second restore makes skin's buffer again and points skin at it.
    EXPECT_TRUE(_geD3D9DynamicVertexBufferRestore());
    EXPECT_NE(skin, (IDirect3DVertexBuffer9 *)NULL);
    GeD3D9DynamicVertexBufferDestroy(skin);
}
} // namespace

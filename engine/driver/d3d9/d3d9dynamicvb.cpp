// d3d9dynamicvb.cpp - the dynamic vertex buffers and their ring (see
// d3d9vertexbuffer.h). Records change only once the device has made the buffer
// they are to hold, so a failed creation leaves no record claiming a buffer it
// does not have.
#include "driver/d3d9/d3d9vertexbuffer.h"

#include "driver/d3d9/d3d9device.h"
#include "driver/d3d9/d3d9error.h"
#include "plcore/gememory.h"

namespace
{
// Memory hint passed with every record taken from the dynamic free list.
constexpr GeUInt32 MEMHINTDRIVER = 0x30411;
// Bytes of each ring slot's buffer when the ring is built; a lock needing more grows its slot to
// exactly that size.
constexpr GeUInt32 RINGBUFFERSIZE = 0x40000;
// Write-only dynamic usage, the same for buffers made on demand and those remade after a reset.
constexpr DWORD DYNAMICUSAGE = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC;
// Used when writing after data already in the slot, so the device keeps what earlier draws from
// this buffer may still read.
constexpr DWORD LOCKAPPEND = D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK;
// Used when writing from byte 0, so the device may hand back fresh memory instead of waiting for
// draws still using the old contents.
constexpr DWORD LOCKRESTART = D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;

// Helpers, defined at the end.
BOOL HardwareVertexProcessing(void);
GeUInt64 RoundUp(GeUInt32 offset, GeUInt32 stride);
BOOL FindRoom(GeUInt32 stride, GeUInt32 bytes, GeUInt32 *start);
BOOL GrowSlot(GeD3D9DynamicRingSlot *slot, GeUInt32 bytes);
void Unmark(IDirect3DVertexBuffer9 *vertexBuffer);
} // namespace

// Hands out a buffer of exactly size bytes. An unused record of that size that still has a buffer
// is reused with no device call; otherwise a new buffer is made and recorded. The caller's pointer
// becomes the record's owner, so a release before a reset can null it and a restore can refill it.
BOOL GeD3D9DynamicVertexBufferCreate(GeUInt32 size, IDirect3DVertexBuffer9 **vertexBuffer)
{
    GeD3D9VertexBufferManager *vbm = &_geD3D9VertexBuffers;
    // Bad arguments leave *vertexBuffer untouched.
    if (vertexBuffer == NULL || size == 0)
    {
        GED3D9ASSERTTEXT(vertexBuffer == NULL ? "vertexBuffer != NULL" : "size > 0");
        return FALSE;
    }
    GeD3D9DynamicVertexBuffer *largest = NULL;
    for (GeD3D9DynamicVertexBuffer *record = vbm->dynamicBuffers; record != NULL; record = record->next)
    {
        if (record->used)
        {
            continue;
        }
        // A record whose buffer was released for a reset has the right size but no buffer, so it
        // is not reused here, though it may still be the largest.
        if (record->size == size && record->vertexBuffer != NULL)
        {
            record->used = TRUE;
            record->owner = vertexBuffer;
            *vertexBuffer = record->vertexBuffer;
            return TRUE;
        }
        // Example: unused records of 100 and 400 bytes and a request for 200: neither matches, so
        // the 400-byte record is kept, its buffer is released below and it becomes a 200-byte
        // record.
        if (largest == NULL || record->size > largest->size)
        {
            largest = record;
        }
    }

    // The same hardware test decides below whether release and restore touch the records.
    const D3DPOOL pool = HardwareVertexProcessing() ? D3DPOOL_DEFAULT : D3DPOOL_SYSTEMMEM;
    IDirect3DVertexBuffer9 *created = NULL;
    // On failure no record has changed.
    if (FAILED(GED3D9CHECK(_GeD3DDevice->CreateVertexBuffer(size, DYNAMICUSAGE, 0, pool, &created, NULL),
                           "IDirect3DDevice9_CreateVertexBuffer (_GeD3DDevice, size, D3DUSAGE_WRITEONLY | "
                           "D3DUSAGE_DYNAMIC, 0, d3dPool, ((LPVERTEXBUFFER *) vertexBuffer), NULL)")))
    {
        *vertexBuffer = NULL;
        return FALSE;
    }
    // The largest unused buffer makes room for the new one; otherwise a new
    // record joins the list.
    GeD3D9DynamicVertexBuffer *record = largest;
    if (record != NULL)
    {
        // An unused record after a reset has no buffer to release.
        if (record->vertexBuffer != NULL)
        {
            record->vertexBuffer->Release();
        }
    }
    else
    {
        // Only when no unused record exists; if no record can be had, the new buffer is given
        // back.
        record = (GeD3D9DynamicVertexBuffer *)GeFreeListAlloc(vbm->dynamicFreeList, MEMHINTDRIVER);
        if (record == NULL)
        {
            created->Release();
            *vertexBuffer = NULL;
            return FALSE;
        }
        record->next = vbm->dynamicBuffers;
        vbm->dynamicBuffers = record;
        vbm->numDynamicBuffers++;
    }
    record->size = size;
    record->used = TRUE;
    record->vertexBuffer = created;
    record->owner = vertexBuffer;
    *vertexBuffer = created;
    return TRUE;
}

void GeD3D9DynamicVertexBufferDestroy(IDirect3DVertexBuffer9 *vertexBuffer)
{
    if (vertexBuffer != NULL)
    {
        Unmark(vertexBuffer);
    }
}

// Builds the ring from slot 0. With hardware vertex processing every slot gets a RINGBUFFERSIZE
// buffer; otherwise only slot 0 does, and the others start at size 0, so their first lock grows
// them. Each slot's own pointer is the owner, so a release clears it.
BOOL D3D9DynamicVertexBufferManagerCreate(void)
{
    GeD3D9VertexBufferManager *vbm = &_geD3D9VertexBuffers;
    vbm->currentRingSlot = 0;
    const GeUInt32 slotsWithBuffers = HardwareVertexProcessing() ? GED3D9RINGSLOTS : 1;
    for (GeUInt32 index = 0; index < GED3D9RINGSLOTS; index++)
    {
        GeD3D9DynamicRingSlot *slot = &vbm->ring[index];
        *slot = GeD3D9DynamicRingSlot{};
        if (index < slotsWithBuffers)
        {
            // A failure returns at once: earlier slots keep their buffers and later ones stay
            // cleared.
            if (!GeD3D9DynamicVertexBufferCreate(RINGBUFFERSIZE, &slot->vertexBuffer))
            {
                return FALSE;
            }
            slot->size = RINGBUFFERSIZE;
        }
    }
    return TRUE;
}

// Reserves room for numVertices vertices of stride bytes in the ring and locks it. Without
// hardware vertex processing every lock starts at byte 0 of the current slot with a discard. The
// base index is the first vertex's index within the returned buffer.
BOOL GeD3D9DynamicVertexBufferLock(GeUInt32 stride, GeUInt32 numVertices, IDirect3DVertexBuffer9 **vertexBufferOut,
                                   void **vertexDataOut, GeUInt32 *baseIndexOut)
{
    GeD3D9VertexBufferManager *vbm = &_geD3D9VertexBuffers;
    const GeChar *failed = NULL;
    // Each bad argument is named in the report, and nothing changes.
    if (vertexBufferOut == NULL)
    {
        failed = "vertexBufferOut";
    }
    else if (vertexDataOut == NULL)
    {
        failed = "vertexDataOut";
    }
    else if (baseIndexOut == NULL)
    {
        failed = "baseIndexOut";
    }
    else if (stride == 0 || numVertices == 0 || (GeUInt64)stride * numVertices > 0xFFFFFFFFu)
    {
        // A lock of 0 bytes would lock the whole buffer.
        failed = "stride * numVertices within 1 .. 0xFFFFFFFF";
    }
    if (failed != NULL)
    {
        GED3D9ASSERTTEXT(failed);
        return FALSE;
    }
    // Cannot overflow, since the product was checked above.
    const GeUInt32 bytes = stride * numVertices;

    GeUInt32 start = 0;
    // FindRoom may make another slot current.
    if (HardwareVertexProcessing() && !FindRoom(stride, bytes, &start))
    {
        // No slot has room, so the next slot is written from byte 0 and its contents are
        // discarded.
        vbm->currentRingSlot = (vbm->currentRingSlot + 1) % GED3D9RINGSLOTS;
        start = 0;
    }
    GeD3D9DynamicRingSlot *slot = &vbm->ring[vbm->currentRingSlot];
    // A failed growth leaves the slot as it was.
    if (slot->size < bytes && !GrowSlot(slot, bytes))
    {
        return FALSE;
    }

    HRESULT hr;
    if (start == 0)
    {
        hr = slot->vertexBuffer->Lock(0, bytes, vertexDataOut, LOCKRESTART);
        slot->offset = bytes;
        *baseIndexOut = 0;
    }
    else
    {
        // Example: stride 32, slot offset 100 and 64 bytes: the start is rounded to 128, so the
        // lock covers 128 to 191, the base index is 4 and the offset becomes 192.
        hr = slot->vertexBuffer->Lock(start, bytes, vertexDataOut, LOCKAPPEND);
        slot->offset = start + bytes;
        *baseIndexOut = start / stride;
    }
    *vertexBufferOut = slot->vertexBuffer;
    // The buffer is returned even when the lock fails; the result tells which.
    return SUCCEEDED(hr);
}

// The buffer is not checked for NULL.
BOOL GeD3D9DynamicVertexBufferUnlock(IDirect3DVertexBuffer9 *vertexBuffer)
{
    return SUCCEEDED(vertexBuffer->Unlock());
}

// Every slot's write position goes back to 0, so the next lock in any slot discards, and the ring
// moves on a slot.
void _geD3D9DynamicVertexBufferManagerForceDiscard(void)
{
    GeD3D9VertexBufferManager *vbm = &_geD3D9VertexBuffers;
    for (GeD3D9DynamicRingSlot &slot : vbm->ring)
    {
        slot.offset = 0;
    }
    vbm->currentRingSlot = (vbm->currentRingSlot + 1) % GED3D9RINGSLOTS;
}

// Before a reset: every ring slot's buffer is marked unused and the slot is cleared (no buffer,
// size 0, offset 0).
void _geD3D9DynamicVertexBufferRelease(void)
{
    GeD3D9VertexBufferManager *vbm = &_geD3D9VertexBuffers;
    vbm->currentRingSlot = 0;
    for (GeD3D9DynamicRingSlot &slot : vbm->ring)
    {
        GeD3D9DynamicVertexBufferDestroy(slot.vertexBuffer);
        slot = GeD3D9DynamicRingSlot{};
    }
    // System-memory buffers survive a reset; default-pool ones must go.
    if (!HardwareVertexProcessing())
    {
        return;
    }
    // Each record keeps its size so Restore can remake its buffer; owners see NULL until then.
    for (GeD3D9DynamicVertexBuffer *record = vbm->dynamicBuffers; record != NULL; record = record->next)
    {
        if (record->vertexBuffer != NULL)
        {
            record->vertexBuffer->Release();
            record->vertexBuffer = NULL;
        }
        if (record->owner != NULL)
        {
            *record->owner = NULL;
        }
    }
}

// After a reset, remakes each record left without a buffer at its old size and hands it back to
// its owner, then builds the ring again. The ring's buffers were unmarked in Release, so
// ManagerCreate finds remade RINGBUFFERSIZE records and reuses them without device calls.
BOOL _geD3D9DynamicVertexBufferRestore(void)
{
    GeD3D9VertexBufferManager *vbm = &_geD3D9VertexBuffers;
    // Reports the count of records, not of buffers remade.
    if (vbm->numDynamicBuffers != 0)
    {
        GED3D9MESSAGE("_geD3D9DynamicVertexBufferRestore", "Num Dynamic VertexBuffers Recreated: %d",
                      (GeInt32)vbm->numDynamicBuffers);
    }
    if (HardwareVertexProcessing())
    {
        for (GeD3D9DynamicVertexBuffer *record = vbm->dynamicBuffers; record != NULL; record = record->next)
        {
            if (record->vertexBuffer != NULL)
            {
                continue;
            }
            if (FAILED(GED3D9CHECK(_GeD3DDevice->CreateVertexBuffer(record->size, DYNAMICUSAGE, 0, D3DPOOL_DEFAULT,
                                                                    &record->vertexBuffer, NULL),
                                   "IDirect3DDevice9_CreateVertexBuffer (_GeD3DDevice, currentVertexBuffer->size, "
                                   "D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, "
                                   "&(currentVertexBuffer->vertexBuffer), NULL)")))
            {
                // Stops at the first failure; later records keep no buffer, and the ring is not
                // rebuilt.
                record->vertexBuffer = NULL;
                return FALSE;
            }
            if (record->owner != NULL)
            {
                *record->owner = record->vertexBuffer;
            }
        }
    }
    return D3D9DynamicVertexBufferManagerCreate();
}

namespace
{
BOOL HardwareVertexProcessing(void)
{
    return (_GeD3D9DeviceCaps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
}

// The next multiple of stride at or after offset, in 64 bits so it cannot wrap. Example: offset
// 100 and stride 32 give (100 + 31) / 32 * 32 = 128.
GeUInt64 RoundUp(GeUInt32 offset, GeUInt32 stride)
{
    return ((GeUInt64)offset + stride - 1) / stride * stride;
}

// With hardware vertex processing: the current slot when the vertices fit
// after its last write, else the first other slot where they fit, which
// becomes current. `start` is the byte offset to write at.
BOOL FindRoom(GeUInt32 stride, GeUInt32 bytes, GeUInt32 *start)
{
    GeD3D9VertexBufferManager *vbm = &_geD3D9VertexBuffers;
    const GeUInt32 current = vbm->currentRingSlot;
    for (GeUInt32 pass = 0; pass <= GED3D9RINGSLOTS; pass++)
    {
        // Pass 0 tries the current slot, passes 1 to 4 the others in index order.
        const GeUInt32 index = pass == 0 ? current : pass - 1;
        if (pass != 0 && index == current)
        {
            continue;
        }
        const GeD3D9DynamicRingSlot *slot = &vbm->ring[index];
        const GeUInt64 at = RoundUp(slot->offset, stride);
        // An empty slot (size 0) never fits.
        if (at + bytes <= slot->size)
        {
            vbm->currentRingSlot = index;
            *start = (GeUInt32)at;
            return TRUE;
        }
    }
    return FALSE;
}

// A slot too small for one lock takes a dynamic buffer of exactly that size;
// its old buffer becomes unused only once the new one exists.
BOOL GrowSlot(GeD3D9DynamicRingSlot *slot, GeUInt32 bytes)
{
    // The slot's pointer is the owner, and a failed creation writes NULL there, so the old buffer
    // is put back.
    IDirect3DVertexBuffer9 *old = slot->vertexBuffer;
    if (!GeD3D9DynamicVertexBufferCreate(bytes, &slot->vertexBuffer))
    {
        slot->vertexBuffer = old;
        return FALSE;
    }
    if (old != NULL)
    {
        // The old buffer is not released, only marked unused, so it may serve a later request of
        // its size.
        Unmark(old);
    }
    slot->size = bytes;
    return TRUE;
}

// Marks the first record holding this buffer as unused and forgets its owner; nothing happens when
// no record holds it.
void Unmark(IDirect3DVertexBuffer9 *vertexBuffer)
{
    for (GeD3D9DynamicVertexBuffer *record = _geD3D9VertexBuffers.dynamicBuffers; record != NULL; record = record->next)
    {
        if (record->vertexBuffer == vertexBuffer)
        {
            record->used = FALSE;
            record->owner = NULL;
            return;
        }
    }
}
} // namespace

// buffer.cpp - vertex and index buffers. Each keeps one block of system
// memory: every lock, write-only or not, sees the bytes last written, and
// since draws complete at the call, DISCARD and NOOVERWRITE need no renaming
// (a test mode scrambles DISCARD locks).
#include <cstring>

#include "adapter_config.h"
#include "call_hooks.h"
#include "device.h"

namespace sw {

namespace {

// The names the call log and failure injection know each kind's calls by.
template <class Interface>
struct BufferCalls;
template <>
struct BufferCalls<IDirect3DVertexBuffer9> {
    static constexpr const char *lock = "VertexBuffer::Lock";
    static constexpr const char *unlock = "VertexBuffer::Unlock";
};
template <>
struct BufferCalls<IDirect3DIndexBuffer9> {
    static constexpr const char *lock = "IndexBuffer::Lock";
    static constexpr const char *unlock = "IndexBuffer::Unlock";
};

// The range a Lock(offset, size) covers: size 0 means to the end. FALSE
// (and *start NULL) for a range past the end of a buffer of `total` bytes.
bool lockRange(BYTE *data, UINT total, UINT offset, UINT size, DWORD flags, void **start)
{
    *start = nullptr;
    if (offset > total || (size != 0 && (uint64_t)offset + size > total)) return false;
    if ((flags & D3DLOCK_DISCARD) && adapterConfig().scrambleDiscard) std::memset(data, 0xCD, total);
    *start = data + offset;
    return true;
}

}  // namespace

template <class Interface>
BufferObject<Interface>::~BufferObject()
{
    delete[] data;
    // A buffer whose memory could not be had is deleted before it has a device.
    if (!device) return;
    if (countsAsVideoMemory) device->giveVideoMemory(size);
    device->unbind();
}

template <class Interface>
void BufferObject<Interface>::lastReferenceGone()
{
    if (countsAsLive) {
        countsAsLive = false;
        --device->liveDefaultPoolObjects;
    }
    ComObject<Interface>::lastReferenceGone();
}

template <class Interface>
HRESULT BufferObject<Interface>::GetDevice(IDirect3DDevice9 **ppDevice)
{
    if (!ppDevice) return D3DERR_INVALIDCALL;
    *ppDevice = handOut(device);
    return D3D_OK;
}

template <class Interface>
HRESULT BufferObject<Interface>::Lock(UINT OffsetToLock, UINT SizeToLock, void **ppbData, DWORD Flags)
{
    if (HRESULT hr = SW_CALL(BufferCalls<Interface>::lock, "%u, %u, %s, 0x%x", OffsetToLock, SizeToLock,
                             logObject(ppbData), Flags))
        return hr;
    if (!ppbData) return D3DERR_INVALIDCALL;
    if (!lockRange(data, size, OffsetToLock, SizeToLock, Flags, ppbData)) return D3DERR_INVALIDCALL;
    ++lockCount;
    return D3D_OK;
}

template <class Interface>
HRESULT BufferObject<Interface>::Unlock()
{
    if (HRESULT hr = SW_CALL0(BufferCalls<Interface>::unlock)) return hr;
    if (lockCount == 0) return D3DERR_INVALIDCALL;
    --lockCount;
    return D3D_OK;
}

template struct BufferObject<IDirect3DVertexBuffer9>;
template struct BufferObject<IDirect3DIndexBuffer9>;

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC *pDesc)
{
    if (!pDesc) return D3DERR_INVALIDCALL;
    pDesc->Format = D3DFMT_VERTEXDATA;
    pDesc->Type = D3DRTYPE_VERTEXBUFFER;
    pDesc->Usage = usage;
    pDesc->Pool = pool;
    pDesc->Size = size;
    pDesc->FVF = fvf;
    return D3D_OK;
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC *pDesc)
{
    if (!pDesc) return D3DERR_INVALIDCALL;
    pDesc->Format = format;
    pDesc->Type = D3DRTYPE_INDEXBUFFER;
    pDesc->Usage = usage;
    pDesc->Pool = pool;
    pDesc->Size = size;
    return D3D_OK;
}

}  // namespace sw

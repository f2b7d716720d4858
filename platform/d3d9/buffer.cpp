// buffer.cpp - vertex and index buffers.
#include "buffer.h"

#include <cstring>
#include <new>

#include "adapter_config.h"
#include "call_hooks.h"
#include "device.h"

namespace sw {

BYTE *allocateBufferBytes(UINT size) { return new (std::nothrow) BYTE[size](); }

bool lockRange(BYTE *data, UINT total, UINT offset, UINT size, DWORD flags, void **start)
{
    *start = nullptr;
    if (offset > total || (size != 0 && (uint64_t)offset + size > total)) return false;
    if ((flags & D3DLOCK_DISCARD) && adapterConfig().scrambleDiscard) std::memset(data, 0xCD, total);
    *start = data + offset;
    return true;
}

namespace {

template <class Buffer>
void releaseBuffer(Buffer &b)
{
    delete[] b.data;
    if (b.countsAsVideoMemory) b.device->giveVideoMemory(b.size);
    b.device->unbind();
}

}  // namespace

VertexBuffer::~VertexBuffer() { releaseBuffer(*this); }

void VertexBuffer::lastReferenceGone()
{
    if (countsAsLive) {
        countsAsLive = false;
        --device->liveDefaultPoolObjects;
    }
    ComObject::lastReferenceGone();
}

HRESULT VertexBuffer::GetDevice(IDirect3DDevice9 **ppDevice)
{
    if (!ppDevice) return D3DERR_INVALIDCALL;
    *ppDevice = handOut(device);
    return D3D_OK;
}

HRESULT VertexBuffer::Lock(UINT OffsetToLock, UINT SizeToLock, void **ppbData, DWORD Flags)
{
    if (HRESULT hr = SW_CALL("VertexBuffer::Lock", "%u, %u, %s, 0x%x", OffsetToLock, SizeToLock, logObject(ppbData),
                             Flags))
        return hr;
    if (!ppbData) return D3DERR_INVALIDCALL;
    if (!lockRange(data, size, OffsetToLock, SizeToLock, Flags, ppbData)) return D3DERR_INVALIDCALL;
    ++lockCount;
    return D3D_OK;
}

HRESULT VertexBuffer::Unlock()
{
    if (HRESULT hr = SW_CALL0("VertexBuffer::Unlock")) return hr;
    if (lockCount == 0) return D3DERR_INVALIDCALL;
    --lockCount;
    return D3D_OK;
}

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

IndexBuffer::~IndexBuffer() { releaseBuffer(*this); }

void IndexBuffer::lastReferenceGone()
{
    if (countsAsLive) {
        countsAsLive = false;
        --device->liveDefaultPoolObjects;
    }
    ComObject::lastReferenceGone();
}

HRESULT IndexBuffer::GetDevice(IDirect3DDevice9 **ppDevice)
{
    if (!ppDevice) return D3DERR_INVALIDCALL;
    *ppDevice = handOut(device);
    return D3D_OK;
}

HRESULT IndexBuffer::Lock(UINT OffsetToLock, UINT SizeToLock, void **ppbData, DWORD Flags)
{
    if (HRESULT hr = SW_CALL("IndexBuffer::Lock", "%u, %u, %s, 0x%x", OffsetToLock, SizeToLock, logObject(ppbData),
                             Flags))
        return hr;
    if (!ppbData) return D3DERR_INVALIDCALL;
    if (!lockRange(data, size, OffsetToLock, SizeToLock, Flags, ppbData)) return D3DERR_INVALIDCALL;
    ++lockCount;
    return D3D_OK;
}

HRESULT IndexBuffer::Unlock()
{
    if (HRESULT hr = SW_CALL0("IndexBuffer::Unlock")) return hr;
    if (lockCount == 0) return D3DERR_INVALIDCALL;
    --lockCount;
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

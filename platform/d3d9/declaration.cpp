// declaration.cpp - vertex declarations: a checked copy of the caller's
// elements, handed back unchanged by GetDeclaration.
#include <new>

#include "declaration.h"
#include "device.h"
#include "vertex_fetch.h"

namespace sw {

HRESULT makeVertexDeclaration(Device *device, const D3DVERTEXELEMENT9 *elements, VertexDeclaration **out)
{
    *out = nullptr;
    if (!elements) return D3DERR_INVALIDCALL;
    UINT count = 0;
    // Scans up to the end marker, whose Stream is 0xFF.
    while (elements[count].Stream != 0xFF) {
        const D3DVERTEXELEMENT9 &e = elements[count];
        // The count check runs before any further element is read, so a list without an end marker
        // stops at MAXD3DDECLLENGTH entries. Offsets must be multiples of 4.
        if (count >= MAXD3DDECLLENGTH || e.Stream >= kStreams || e.Type >= D3DDECLTYPE_UNUSED ||
            e.Usage > MAXD3DDECLUSAGE || e.UsageIndex > MAXD3DDECLUSAGEINDEX || e.Method > D3DDECLMETHOD_LOOKUPPRESAMPLED ||
            e.Offset % 4 != 0)
            return D3DERR_INVALIDCALL;
        // Each usage and usage-index pair may appear only once. Every new element is compared
        // against all earlier ones.
        for (UINT i = 0; i < count; ++i)
            if (elements[i].Usage == e.Usage && elements[i].UsageIndex == e.UsageIndex) return D3DERR_INVALIDCALL;
        ++count;
    }
    // The end marker must also have the UNUSED type.
    if (elements[count].Type != D3DDECLTYPE_UNUSED) return D3DERR_INVALIDCALL;
    VertexDeclaration *decl = new (std::nothrow) VertexDeclaration();
    if (!decl) return E_OUTOFMEMORY;
    decl->device = device;
    // Binds the device so it outlives the declaration; the destructor unbinds it.
    device->bind();
    // Copies the end marker too (i <= count), so GetDeclaration can return it.
    for (UINT i = 0; i <= count; ++i) decl->elements[i] = elements[i];
    decl->count = count;
    for (UINT i = 0; i < count; ++i) {
        const D3DVERTEXELEMENT9 &e = elements[i];
        // Records each stream's furthest byte: a FLOAT3 at offset 12 ends at 12 + 12 = 24, which
        // becomes that stream's extent unless a later element ends further.
        UINT end = e.Offset + (UINT)declTypeSize(e.Type);
        if (end > decl->streamExtent[e.Stream]) decl->streamExtent[e.Stream] = end;
    }
    *out = decl;
    return D3D_OK;
}

VertexDeclaration::~VertexDeclaration() { device->unbind(); }

HRESULT VertexDeclaration::GetDevice(IDirect3DDevice9 **ppDevice)
{
    if (!ppDevice) return D3DERR_INVALIDCALL;
    *ppDevice = handOut(device);
    return D3D_OK;
}

HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9 *pElement, UINT *pNumElements)
{
    // With a null pElement only the count is returned. The count includes the end marker.
    if (!pNumElements) return D3DERR_INVALIDCALL;
    if (pElement)
        for (UINT i = 0; i <= count; ++i) pElement[i] = elements[i];
    *pNumElements = count + 1;
    return D3D_OK;
}

}  // namespace sw

// device_draw.cpp - the four Draw... methods: the platform's argument checks
// and the rules around a draw (user-memory draws leave stream 0 and the
// indices unbound; automatic mipmaps are brought up to date first), then the
// drawing stages of draw.h.
#include "call_hooks.h"
#include "device.h"
#include "draw.h"

namespace sw {

namespace {

// Relies on the primitive types from point list to triangle fan having consecutive values.
bool validPrimitive(D3DPRIMITIVETYPE type) { return type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN; }

// The checks every draw shares; D3D_OK with *nothing set when there is
// nothing to draw.
HRESULT checkDraw(Device &device, D3DPRIMITIVETYPE type, UINT primitiveCount, bool *nothing)
{
    *nothing = false;
    // The type and the caps limit are checked before the zero-count case, so even an empty draw
    // must name a valid type.
    if (!validPrimitive(type) || primitiveCount > device.caps.MaxPrimitiveCount) return D3DERR_INVALIDCALL;
    const DeviceState &s = device.state;
    // Some vertex input must be set: a declaration, an FVF or a vertex shader.
    if (!s.declaration && !s.fvf && !s.vertexShader) return D3DERR_INVALIDCALL;
    // Zero primitives succeed here, without touching any textures' mipmaps.
    if (primitiveCount == 0) {
        *nothing = true;
        return D3D_OK;
    }
    // Each bound texture is brought up to date before drawing; empty slots are skipped.
    for (TextureStorage *t : device.state.textures)
        if (t) t->updateMips();
    return D3D_OK;
}

// The platform leaves stream 0 and the indices unbound after a user-memory
// draw, whatever its result.
void unbindAfterUserDraw(DeviceState &s)
{
    // Rebinding to NULL drops the stream 0 buffer, and its offset and stride go back to 0.
    rebind(s.streams[0].buffer, (VertexBuffer *)nullptr);
    s.streams[0].offset = s.streams[0].stride = 0;
    rebind(s.indices, (IndexBuffer *)nullptr);
}

}  // namespace

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount)
{
    if (HRESULT hr = SW_CALL("DrawPrimitive", "%u, %u, %u", (unsigned)PrimitiveType, StartVertex, PrimitiveCount))
        return hr;
    bool nothing;
    if (HRESULT hr = checkDraw(*this, PrimitiveType, PrimitiveCount, &nothing)) return hr;
    if (nothing) return D3D_OK;
    // This check comes after the zero-count exit, so an empty draw with no stream 0 buffer still
    // succeeds.
    if (!state.streams[0].buffer) return D3DERR_INVALIDCALL;
    return swDrawPrimitive(*this, PrimitiveType, StartVertex, PrimitiveCount);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                                     UINT NumVertices, UINT startIndex, UINT primCount)
{
    if (HRESULT hr = SW_CALL("DrawIndexedPrimitive", "%u, %d, %u, %u, %u, %u", (unsigned)PrimitiveType,
                             BaseVertexIndex, MinVertexIndex, NumVertices, startIndex, primCount))
        return hr;
    bool nothing;
    if (HRESULT hr = checkDraw(*this, PrimitiveType, primCount, &nothing)) return hr;
    if (nothing) return D3D_OK;
    // Indexed draws need an index buffer, a stream 0 buffer and a nonzero vertex count.
    if (!state.indices || !state.streams[0].buffer || NumVertices == 0) return D3DERR_INVALIDCALL;
    return swDrawIndexedPrimitive(*this, PrimitiveType, BaseVertexIndex, MinVertexIndex, NumVertices, startIndex,
                                  primCount);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                const void *pVertexStreamZeroData, UINT VertexStreamZeroStride)
{
    if (HRESULT hr = SW_CALL("DrawPrimitiveUP", "%u, %u, %s, %u", (unsigned)PrimitiveType, PrimitiveCount,
                             logObject(pVertexStreamZeroData), VertexStreamZeroStride))
        return hr;
    bool nothing;
    HRESULT hr = checkDraw(*this, PrimitiveType, PrimitiveCount, &nothing);
    // Failures here are stored rather than returned, so that the unbinding below runs on every
    // path past the SW_CALL hook.
    if (hr == D3D_OK && !nothing) {
        if (!pVertexStreamZeroData || VertexStreamZeroStride == 0) hr = D3DERR_INVALIDCALL;
        else hr = swDrawPrimitiveUP(*this, PrimitiveType, PrimitiveCount, pVertexStreamZeroData,
                                    VertexStreamZeroStride);
    }
    unbindAfterUserDraw(state);
    return hr;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                       UINT PrimitiveCount, const void *pIndexData, D3DFORMAT IndexDataFormat,
                                       const void *pVertexStreamZeroData, UINT VertexStreamZeroStride)
{
    if (HRESULT hr = SW_CALL("DrawIndexedPrimitiveUP", "%u, %u, %u, %u, %s, %u, %s, %u", (unsigned)PrimitiveType,
                             MinVertexIndex, NumVertices, PrimitiveCount, logObject(pIndexData),
                             (unsigned)IndexDataFormat, logObject(pVertexStreamZeroData), VertexStreamZeroStride))
        return hr;
    bool nothing;
    HRESULT hr = checkDraw(*this, PrimitiveType, PrimitiveCount, &nothing);
    if (hr == D3D_OK && !nothing) {
        // Needs both user pointers, a nonzero stride and vertex count, and 16- or 32-bit indices.
        if (!pIndexData || !pVertexStreamZeroData || VertexStreamZeroStride == 0 || NumVertices == 0 ||
            (IndexDataFormat != D3DFMT_INDEX16 && IndexDataFormat != D3DFMT_INDEX32))
            hr = D3DERR_INVALIDCALL;
        else
            hr = swDrawIndexedPrimitiveUP(*this, PrimitiveType, MinVertexIndex, NumVertices, PrimitiveCount,
                                          pIndexData, IndexDataFormat, pVertexStreamZeroData,
                                          VertexStreamZeroStride);
    }
    unbindAfterUserDraw(state);
    return hr;
}

}  // namespace sw

// device_input.cpp - the vertex input and shader bindings: declaration or
// FVF (each replaces the other), vertex and pixel shaders with their
// constants, stream sources and indices, with their getters.
#include <algorithm>

#include "call_hooks.h"
#include "device.h"

namespace sw {

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9 *pDecl)
{
    if (HRESULT hr = SW_CALL("SetVertexDeclaration", "%s", logObject(pDecl))) return hr;
    // Passing NULL unbinds the declaration and leaves the FVF as it was.
    rebind(state.declaration, static_cast<VertexDeclaration *>(pDecl));
    if (pDecl) state.fvf = 0;
    return D3D_OK;
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9 **ppDecl)
{
    if (!ppDecl) return D3DERR_INVALIDCALL;
    *ppDecl = handOut(state.declaration);
    return D3D_OK;
}

HRESULT Device::SetFVF(DWORD FVF)
{
    if (HRESULT hr = SW_CALL("SetFVF", "0x%x", FVF)) return hr;
    // The FVF is stored as given; 0 clears it but leaves any bound declaration in place.
    state.fvf = FVF;
    if (FVF) rebind(state.declaration, (VertexDeclaration *)nullptr);
    return D3D_OK;
}

HRESULT Device::GetFVF(DWORD *pFVF)
{
    if (!pFVF) return D3DERR_INVALIDCALL;
    *pFVF = state.fvf;
    return D3D_OK;
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9 *pShader)
{
    if (HRESULT hr = SW_CALL("SetVertexShader", "%s", logObject(pShader))) return hr;
    // The shader is bound without any checks; NULL unbinds it.
    rebind(state.vertexShader, static_cast<VertexShader *>(pShader));
    return D3D_OK;
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9 **ppShader)
{
    if (!ppShader) return D3DERR_INVALIDCALL;
    *ppShader = handOut(state.vertexShader);
    return D3D_OK;
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9 *pShader)
{
    if (HRESULT hr = SW_CALL("SetPixelShader", "%s", logObject(pShader))) return hr;
    rebind(state.pixelShader, static_cast<PixelShader *>(pShader));
    return D3D_OK;
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9 **ppShader)
{
    if (!ppShader) return D3DERR_INVALIDCALL;
    *ppShader = handOut(state.pixelShader);
    return D3D_OK;
}

namespace {

// Shader constants, `width` values a register: a range past the register
// file is refused as a whole.
template <class T>
HRESULT copyConstants(T *registers, UINT registerCount, UINT width, UINT start, const T *data, UINT count)
{
    // The sum is formed in 64 bits so that start plus count cannot wrap. With 256 registers, start
    // 250 and count 8 gives 258 and is refused whole, with nothing written. A count of 0 passes
    // even with NULL data and copies nothing.
    if ((uint64_t)start + count > registerCount || (count && !data)) return D3DERR_INVALIDCALL;
    // Register i occupies width values starting at i*width in the flat array.
    std::copy(data, data + size_t(count) * width, registers + size_t(start) * width);
    return D3D_OK;
}

template <class T>
HRESULT readConstants(const T *registers, UINT registerCount, UINT width, UINT start, T *data, UINT count)
{
    if ((uint64_t)start + count > registerCount || (count && !data)) return D3DERR_INVALIDCALL;
    // Uses the same range rule as copyConstants, reading the registers out into data.
    std::copy(registers + size_t(start) * width, registers + size_t(start + count) * width, data);
    return D3D_OK;
}

}  // namespace

HRESULT Device::SetVertexShaderConstantF(UINT StartRegister, const float *pConstantData, UINT Vector4fCount)
{
    if (HRESULT hr = SW_CALL("SetVertexShaderConstantF", "%u, %s, %u", StartRegister, logObject(pConstantData),
                             Vector4fCount))
        return hr;
    // The range the capabilities report, as the platform checks it.
    UINT limit = caps.MaxVertexShaderConst < kVertexShaderConstants ? caps.MaxVertexShaderConst : kVertexShaderConstants;
    // The limit is the smaller of the capability and the stored array, so a write stays within
    // both.
    return copyConstants(&state.vertexConstants[0][0], limit, 4, StartRegister, pConstantData, Vector4fCount);
}

HRESULT Device::GetVertexShaderConstantF(UINT StartRegister, float *pConstantData, UINT Vector4fCount)
{
    return readConstants(&state.vertexConstants[0][0], kVertexShaderConstants, 4, StartRegister, pConstantData,
                         Vector4fCount);
}

HRESULT Device::SetVertexShaderConstantI(UINT StartRegister, const int *pConstantData, UINT Vector4iCount)
{
    if (HRESULT hr = SW_CALL("SetVertexShaderConstantI", "%u, %s, %u", StartRegister, logObject(pConstantData),
                             Vector4iCount))
        return hr;
    // Integer registers hold four ints each; boolean registers below hold one BOOL each.
    HRESULT hr = copyConstants(&state.vertexConstantsI[0][0], kVertexShaderIntConstants, 4, StartRegister,
                               pConstantData, Vector4iCount);
    return hr;
}

HRESULT Device::GetVertexShaderConstantI(UINT StartRegister, int *pConstantData, UINT Vector4iCount)
{
    return readConstants(&state.vertexConstantsI[0][0], kVertexShaderIntConstants, 4, StartRegister, pConstantData,
                         Vector4iCount);
}

HRESULT Device::SetVertexShaderConstantB(UINT StartRegister, const BOOL *pConstantData, UINT BoolCount)
{
    if (HRESULT hr = SW_CALL("SetVertexShaderConstantB", "%u, %s, %u", StartRegister, logObject(pConstantData),
                             BoolCount))
        return hr;
    HRESULT hr = copyConstants(state.vertexConstantsB, kVertexShaderBoolConstants, 1, StartRegister, pConstantData,
                               BoolCount);
    return hr;
}

HRESULT Device::GetVertexShaderConstantB(UINT StartRegister, BOOL *pConstantData, UINT BoolCount)
{
    return readConstants(state.vertexConstantsB, kVertexShaderBoolConstants, 1, StartRegister, pConstantData,
                         BoolCount);
}

HRESULT Device::SetPixelShaderConstantF(UINT StartRegister, const float *pConstantData, UINT Vector4fCount)
{
    if (HRESULT hr = SW_CALL("SetPixelShaderConstantF", "%u, %s, %u", StartRegister, logObject(pConstantData),
                             Vector4fCount))
        return hr;
    return copyConstants(&state.pixelConstants[0][0], kPixelShaderConstants, 4, StartRegister, pConstantData,
                         Vector4fCount);
}

HRESULT Device::GetPixelShaderConstantF(UINT StartRegister, float *pConstantData, UINT Vector4fCount)
{
    return readConstants(&state.pixelConstants[0][0], kPixelShaderConstants, 4, StartRegister, pConstantData,
                         Vector4fCount);
}

HRESULT Device::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9 *pStreamData, UINT OffsetInBytes,
                                UINT Stride)
{
    if (HRESULT hr = SW_CALL("SetStreamSource", "%u, %s, %u, %u", StreamNumber, logObject(pStreamData),
                             OffsetInBytes, Stride))
        return hr;
    // The stream index must lie within the stored streams, and the stride within the caps.
    if (StreamNumber >= kStreams || Stride > caps.MaxStreamStride) return D3DERR_INVALIDCALL;
    if (OffsetInBytes != 0 && !(caps.DevCaps2 & D3DDEVCAPS2_STREAMOFFSET)) return D3DERR_INVALIDCALL;
    StreamSource &s = state.streams[StreamNumber];
    // A NULL buffer unbinds the stream; the offset and stride are stored either way.
    rebind(s.buffer, static_cast<VertexBuffer *>(pStreamData));
    s.offset = OffsetInBytes;
    s.stride = Stride;
    return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9 **ppStreamData, UINT *pOffsetInBytes,
                                UINT *pStride)
{
    // All three output pointers are required, and the stream index must be in range.
    if (!ppStreamData || !pOffsetInBytes || !pStride || StreamNumber >= kStreams) return D3DERR_INVALIDCALL;
    const StreamSource &s = state.streams[StreamNumber];
    *ppStreamData = handOut(s.buffer);
    *pOffsetInBytes = s.offset;
    *pStride = s.stride;
    return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9 *pIndexData)
{
    if (HRESULT hr = SW_CALL("SetIndices", "%s", logObject(pIndexData))) return hr;
    // Bound without checks; NULL unbinds the indices.
    rebind(state.indices, static_cast<IndexBuffer *>(pIndexData));
    return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9 **ppIndexData)
{
    if (!ppIndexData) return D3DERR_INVALIDCALL;
    *ppIndexData = handOut(state.indices);
    return D3D_OK;
}

}  // namespace sw

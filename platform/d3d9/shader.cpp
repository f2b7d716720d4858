// shader.cpp - vertex and pixel shader objects: they keep the caller's token
// stream (version token to end token) for the interpreter.
#include <cstring>
#include <new>

#include "device.h"
#include "shader_program.h"

namespace sw {

namespace {

constexpr DWORD kEndToken = 0x0000FFFF;
constexpr DWORD kCommentOpcode = 0xFFFE;
constexpr DWORD kDefOpcode = 0x51;
constexpr DWORD kDefBoolOpcode = 0x2F;
constexpr DWORD kDefIntOpcode = 0x30;
constexpr UINT kMaxTokens = 1u << 20;

// Tokens up to and including the end token; 0 when there is none within
// the limit. Comments and constant definitions are stepped over, since
// their payload may hold any bits.
UINT tokenStreamLength(const DWORD *tokens)
{
    DWORD version = tokens[0];
    bool sizedInstructions = ((version >> 8) & 0xFF) >= 2;
    UINT i = 1;
    while (i < kMaxTokens) {
        DWORD t = tokens[i];
        if (t == kEndToken) return i + 1;
        DWORD opcode = t & 0xFFFF;
        if (opcode == kCommentOpcode) {
            i += 1 + ((t >> 16) & 0x7FFF);
        } else if (sizedInstructions && (opcode == kDefOpcode || opcode == kDefBoolOpcode || opcode == kDefIntOpcode)) {
            // A definition's values are plain words, whatever their top
            // bit: its length is taken as it is.
            i += 1 + ((t >> 24) & 0x0F);
        } else if (sizedInstructions) {
            // The length counts parameter tokens (bit 31 set); a wrong one
            // must not step over the end token.
            UINT n = (t >> 24) & 0x0F;
            ++i;
            while (n-- > 0 && i < kMaxTokens && (tokens[i] & 0x80000000u)) ++i;
        } else if (opcode == kDefOpcode) {
            i += 6;
        } else {
            ++i;
            while (i < kMaxTokens && (tokens[i] & 0x80000000u)) ++i;
        }
    }
    return 0;
}

}  // namespace

template <class Interface>
HRESULT makeShaderProgram(Device *device, const DWORD *tokens, DWORD versionType, DWORD maxVersion,
                          ShaderProgram<Interface> **out)
{
    *out = nullptr;
    if (!tokens || (tokens[0] & 0xFFFF0000u) != versionType) return D3DERR_INVALIDCALL;
    DWORD version = tokens[0] & 0xFFFF;
    if (version < 0x0101 || version > maxVersion) return D3DERR_INVALIDCALL;
    UINT length = tokenStreamLength(tokens);
    if (length == 0) return D3DERR_INVALIDCALL;
    ShaderProgram<Interface> *program = new (std::nothrow) ShaderProgram<Interface>();
    if (!program) return E_OUTOFMEMORY;
    program->tokens = new (std::nothrow) DWORD[length];
    if (!program->tokens) {
        delete program;
        return E_OUTOFMEMORY;
    }
    std::memcpy(program->tokens, tokens, length * sizeof(DWORD));
    program->tokenCount = length;
    program->version = tokens[0];
    program->device = device;
    device->bind();
    *out = program;
    return D3D_OK;
}

template HRESULT makeShaderProgram(Device *, const DWORD *, DWORD, DWORD, VertexShader **);
template HRESULT makeShaderProgram(Device *, const DWORD *, DWORD, DWORD, PixelShader **);

template <class Interface>
ShaderProgram<Interface>::~ShaderProgram()
{
    delete[] tokens;
    if (device) device->unbind();
}

template <class Interface>
HRESULT ShaderProgram<Interface>::GetDevice(IDirect3DDevice9 **ppDevice)
{
    if (!ppDevice) return D3DERR_INVALIDCALL;
    *ppDevice = handOut(device);
    return D3D_OK;
}

template <class Interface>
HRESULT ShaderProgram<Interface>::GetFunction(void *pData, UINT *pSizeOfData)
{
    if (!pSizeOfData) return D3DERR_INVALIDCALL;
    UINT bytes = tokenCount * (UINT)sizeof(DWORD);
    if (pData) {
        if (*pSizeOfData < bytes) return D3DERR_INVALIDCALL;
        std::memcpy(pData, tokens, bytes);
    }
    *pSizeOfData = bytes;
    return D3D_OK;
}

template struct ShaderProgram<IDirect3DVertexShader9>;
template struct ShaderProgram<IDirect3DPixelShader9>;

}  // namespace sw

// device_resources.cpp - resource creation: textures, cube textures,
// buffers, surfaces, vertex declarations and shaders, with the platform's
// checks of size, levels, usage, pool and format, and the video-memory
// budget of the default pool.
#include <new>

#include "adapter_config.h"
#include "call_hooks.h"
#include "device.h"
#include "formats.h"
#include "declaration.h"
#include "pixel_shader11.h"
#include "shader_decode.h"
#include "shader_program.h"
#include "texture.h"

namespace sw {

namespace {

// Zero is rejected explicitly; for a nonzero v, v & (v - 1) clears the lowest set bit, so the
// result is zero only when exactly one bit is set: 64 & 63 is 0, while 96 & 95 is 64.
bool isPowerOfTwo(UINT v) { return v && !(v & (v - 1)); }

// Relies on the D3DPOOL values running consecutively from DEFAULT through SCRATCH, so any value
// outside that span is refused.
bool validPool(D3DPOOL pool) { return pool >= D3DPOOL_DEFAULT && pool <= D3DPOOL_SCRATCH; }

// Usage rules shared by both texture kinds; `levels` becomes the count the
// caller sees and `stored` the count kept.
HRESULT checkTexture(const D3DCAPS9 &caps, UINT width, UINT height, UINT &levels, UINT &stored, DWORD usage,
                     D3DFORMAT format, D3DPOOL pool, D3DRESOURCETYPE type, bool *autoGen)
{
    *autoGen = false;
    const FormatInfo *info = formatInfo(format);
    // The format must be known and not depth-stencil, both sizes nonzero and the pool valid before
    // anything else is read. textureBytes later dereferences formatInfo without its own test, so
    // it depends on this check having passed.
    if (!info || info->kind == FormatKind::DepthStencil || width == 0 || height == 0 || !validPool(pool))
        return D3DERR_INVALIDCALL;
    // Any usage bit outside these four fails, so depth-stencil usage never reaches a texture.
    if (usage & ~(DWORD)(D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP |
                         D3DUSAGE_SOFTWAREPROCESSING))
        return D3DERR_INVALIDCALL;
    // Pool rules: render targets only in the default pool, dynamic textures never managed, and
    // automatic mipmaps neither in system memory nor in scratch.
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_AUTOGENMIPMAP) && (pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH))
        return D3DERR_INVALIDCALL;
    DWORD support = formatSupport(format);
    // Cube textures are tested against the cube support bit and plain ones against the texture
    // bit. Scratch skips this test, so a scratch texture may use a known format the adapter cannot
    // sample.
    DWORD need = type == D3DRTYPE_CUBETEXTURE ? D3D9_TEST_FORMAT_CUBE : D3D9_TEST_FORMAT_TEXTURE;
    if (pool != D3DPOOL_SCRATCH && !(support & need)) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_RENDERTARGET) && !(support & D3D9_TEST_FORMAT_RENDERTARGET)) return D3DERR_INVALIDCALL;
    // Size limits come from the device caps.
    if (width > caps.MaxTextureWidth || height > caps.MaxTextureHeight) return D3DERR_INVALIDCALL;
    // Power-of-two sizes are required only when POW2 is reported without NONPOW2CONDITIONAL. With
    // both bits set, 100x60 passes; with POW2 alone, it fails.
    bool pow2Only = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) && !(caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL);
    if (pow2Only && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) return D3DERR_INVALIDCALL;
    if ((caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) && width != height) return D3DERR_INVALIDCALL;
    // Block-compressed formats need both sizes to be multiples of 4: 64x32 passes and 64x30 fails.
    if (info->kind == FormatKind::Block && (width % 4 || height % 4)) return D3DERR_INVALIDCALL;

    // chain is the level count of a full mip chain for these sizes, and it bounds every requested
    // level count.
    UINT chain = fullMipChain(width, height);
    if (chain > kMaxTextureLevels) return D3DERR_INVALIDCALL;
    // With autogen the caller may ask for 0 or 1 levels and always sees 1. stored is the full
    // chain only when both the caps and the format allow generation. Otherwise a single level is
    // kept, and the success code D3DOK_NOAUTOGEN tells the caller that generation will not happen.
    if (usage & D3DUSAGE_AUTOGENMIPMAP) {
        if (levels > 1) return D3DERR_INVALIDCALL;
        levels = 1;
        *autoGen = (caps.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP) && (support & D3D9_TEST_FORMAT_AUTOGEN);
        stored = *autoGen ? chain : 1;
        return *autoGen ? D3D_OK : D3DOK_NOAUTOGEN;
    }
    // Zero asks for the full chain. An explicit count may be shorter but never longer, so here
    // levels and stored are equal.
    if (levels == 0) levels = chain;
    if (levels > chain) return D3DERR_INVALIDCALL;
    stored = levels;
    return D3D_OK;
}

// Sums pitch times rows over the stored levels and then multiplies by the face count. Each level
// halves the sizes and clamps them to at least 1. For 8x2 with 3 levels, the levels are 8x2, 4x1
// and 2x1 (2 >> 2 is 0, read as 1). The format must be one that formatInfo knows.
uint64_t textureBytes(D3DFORMAT format, UINT width, UINT height, UINT levels, UINT faces)
{
    const FormatInfo &info = *formatInfo(format);
    uint64_t total = 0;
    for (UINT l = 0; l < levels; ++l) {
        UINT w = width >> l, h = height >> l;
        total += (uint64_t)formatPitch(info, w ? w : 1) * formatRows(info, h ? h : 1);
    }
    return total * faces;
}

// Shared by both texture kinds: it validates, reserves default-pool video memory for every stored
// level and face, then builds the object. Allocation failure returns the reservation. The byte
// count is recorded in the texture before allocate, so a texture released after a failed allocate
// carries it. The code returned on success is checkTexture's own and may be D3DOK_NOAUTOGEN.
template <class TextureType>
HRESULT makeTexture(Device *device, D3DRESOURCETYPE type, UINT width, UINT height, UINT levels, DWORD usage,
                    D3DFORMAT format, D3DPOOL pool, TextureType **out)
{
    UINT stored = 0;
    bool autoGen = false;
    HRESULT checked = checkTexture(device->caps, width, height, levels, stored, usage, format, pool, type, &autoGen);
    if (FAILED(checked)) return checked;
    // A cube has six faces, each EdgeLength square, so its byte count is six times one face's
    // chain.
    UINT faces = type == D3DRTYPE_CUBETEXTURE ? 6 : 1;
    uint64_t bytes = textureBytes(format, width, height, stored, faces);
    if (pool == D3DPOOL_DEFAULT) {
        // A nonzero result ends creation before any object exists, so nothing needs undoing.
        if (HRESULT hr = device->takeVideoMemory(bytes)) return hr;
    }
    TextureType *texture = new (std::nothrow) TextureType();
    if (!texture) {
        if (pool == D3DPOOL_DEFAULT) device->giveVideoMemory(bytes);
        return E_OUTOFMEMORY;
    }
    if (pool == D3DPOOL_DEFAULT) texture->videoBytes = bytes;
    // The autogen bit stays in the texture's usage only when generation really happens. After
    // D3DOK_NOAUTOGEN the texture reports its usage without that bit.
    DWORD keptUsage = autoGen ? usage : usage & ~(DWORD)D3DUSAGE_AUTOGENMIPMAP;
    if (!texture->allocate(device, type, width, height, faces, levels, stored, keptUsage, format, pool, autoGen)) {
        texture->Release();
        return E_OUTOFMEMORY;
    }
    // Only default-pool objects are added to liveDefaultPoolObjects, and countsAsLive marks the
    // object as one of those counted.
    if (pool == D3DPOOL_DEFAULT) {
        texture->countsAsLive = true;
        ++device->liveDefaultPoolObjects;
    }
    *out = texture;
    return checked;
}

// Buffers accept any valid pool except scratch. They refuse dynamic managed buffers and the usage
// bits meant for surfaces and textures, and a zero length fails.
HRESULT checkBuffer(UINT length, DWORD usage, D3DPOOL pool)
{
    if (length == 0 || !validPool(pool) || pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_AUTOGENMIPMAP)) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// Follows the same order as makeTexture: check, reserve length bytes for the default pool, then
// allocate. If either allocation fails, both pieces are freed (delete on null does nothing) and
// the reservation is returned before E_OUTOFMEMORY.
template <class Buffer>
HRESULT makeBuffer(Device *device, UINT length, DWORD usage, D3DPOOL pool, Buffer **out)
{
    if (HRESULT hr = checkBuffer(length, usage, pool)) return hr;
    if (pool == D3DPOOL_DEFAULT) {
        if (HRESULT hr = device->takeVideoMemory(length)) return hr;
    }
    Buffer *buffer = new (std::nothrow) Buffer();
    // The trailing () value-initialises the bytes, so a new buffer's contents start zeroed.
    BYTE *data = new (std::nothrow) BYTE[length]();
    if (!buffer || !data) {
        delete buffer;
        delete[] data;
        if (pool == D3DPOOL_DEFAULT) device->giveVideoMemory(length);
        return E_OUTOFMEMORY;
    }
    buffer->device = device;
    device->bind();
    buffer->data = data;
    buffer->size = length;
    buffer->usage = usage;
    buffer->pool = pool;
    if (pool == D3DPOOL_DEFAULT) {
        buffer->countsAsVideoMemory = true;
        buffer->countsAsLive = true;
        ++device->liveDefaultPoolObjects;
    }
    *out = buffer;
    return D3D_OK;
}

// A stand-alone surface; default-pool ones take video memory and count as
// live for Reset.
HRESULT makeSurface(Device *device, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                    bool lockable, D3DMULTISAMPLE_TYPE multiSample, DWORD quality, IDirect3DSurface9 **out)
{
    // makeSurface does no usage or pool checks of its own. The render-target and depth creators
    // always pass the default pool, and CreateOffscreenPlainSurface validates the application's
    // pool first.
    const FormatInfo *info = formatInfo(format);
    if (!info || width == 0 || height == 0) return D3DERR_INVALIDCALL;
    uint64_t bytes = (uint64_t)formatPitch(*info, width) * formatRows(*info, height);
    // Depth-stencil surfaces are charged 4 bytes per pixel whatever their format, so 640x480 costs
    // 1,228,800 bytes.
    if (info->kind == FormatKind::DepthStencil) bytes = (uint64_t)width * height * 4;
    if (pool == D3DPOOL_DEFAULT) {
        if (HRESULT hr = device->takeVideoMemory(bytes)) return hr;
    }
    Surface *s = createSurface(device, nullptr, format, width, height, usage, pool, lockable);
    // A null result from createSurface is reported as out of memory after the reservation is
    // handed back.
    if (!s) {
        if (pool == D3DPOOL_DEFAULT) device->giveVideoMemory(bytes);
        return E_OUTOFMEMORY;
    }
    s->multiSample = multiSample;
    s->multiSampleQuality = quality;
    if (pool == D3DPOOL_DEFAULT) {
        s->countsAsVideoMemory = true;
        s->countsAsLive = true;
        ++device->liveDefaultPoolObjects;
    }
    *out = s;
    return D3D_OK;
}

// type is rejected above 16. The adapter table gives the number of quality levels per type, and a
// type with 0 levels is unsupported. quality must be below that count: with 4 levels, 0 to 3 pass
// and 4 fails.
HRESULT checkMultiSample(D3DMULTISAMPLE_TYPE type, DWORD quality)
{
    if ((unsigned)type > 16) return D3DERR_INVALIDCALL;
    DWORD levels = adapterConfig().multiSampleQuality[type];
    return levels == 0 || quality >= levels ? D3DERR_INVALIDCALL : D3D_OK;
}

}  // namespace

HRESULT Device::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DTexture9 **ppTexture, HANDLE *pSharedHandle)
{
    if (HRESULT hr = SW_CALL("CreateTexture", "%u, %u, %u, 0x%x, %u, %u, %s, %s", Width, Height, Levels, Usage,
                             (unsigned)Format, (unsigned)Pool, logObject(ppTexture), logObject(pSharedHandle)))
        return hr;
    // A nonzero hook result is returned before anything is created. Shared handles are refused.
    // The out pointer is cleared first and receives only what makeTexture set, so it stays NULL on
    // every failure.
    if (!ppTexture || pSharedHandle) return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    Texture *texture = nullptr;
    HRESULT hr = makeTexture(this, D3DRTYPE_TEXTURE, Width, Height, Levels, Usage, Format, Pool, &texture);
    *ppTexture = texture;
    return hr;
}

HRESULT Device::CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                  IDirect3DCubeTexture9 **ppCubeTexture, HANDLE *pSharedHandle)
{
    if (HRESULT hr = SW_CALL("CreateCubeTexture", "%u, %u, 0x%x, %u, %u, %s, %s", EdgeLength, Levels, Usage,
                             (unsigned)Format, (unsigned)Pool, logObject(ppCubeTexture), logObject(pSharedHandle)))
        return hr;
    if (!ppCubeTexture || pSharedHandle) return D3DERR_INVALIDCALL;
    *ppCubeTexture = nullptr;
    CubeTexture *cube = nullptr;
    // A cube goes through the same checks as a square texture with EdgeLength on each side.
    HRESULT hr = makeTexture(this, D3DRTYPE_CUBETEXTURE, EdgeLength, EdgeLength, Levels, Usage, Format, Pool, &cube);
    *ppCubeTexture = cube;
    return hr;
}

HRESULT Device::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                   IDirect3DVertexBuffer9 **ppVertexBuffer, HANDLE *pSharedHandle)
{
    if (HRESULT hr = SW_CALL("CreateVertexBuffer", "%u, 0x%x, 0x%x, %u, %s, %s", Length, Usage, FVF,
                             (unsigned)Pool, logObject(ppVertexBuffer), logObject(pSharedHandle)))
        return hr;
    if (!ppVertexBuffer || pSharedHandle) return D3DERR_INVALIDCALL;
    *ppVertexBuffer = nullptr;
    VertexBuffer *buffer = nullptr;
    HRESULT hr = makeBuffer(this, Length, Usage, Pool, &buffer);
    // The FVF is stored only when a buffer was made; makeBuffer does not look at it.
    if (buffer) buffer->fvf = FVF;
    *ppVertexBuffer = buffer;
    return hr;
}

HRESULT Device::CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                  IDirect3DIndexBuffer9 **ppIndexBuffer, HANDLE *pSharedHandle)
{
    if (HRESULT hr = SW_CALL("CreateIndexBuffer", "%u, 0x%x, %u, %u, %s, %s", Length, Usage, (unsigned)Format,
                             (unsigned)Pool, logObject(ppIndexBuffer), logObject(pSharedHandle)))
        return hr;
    if (!ppIndexBuffer || pSharedHandle) return D3DERR_INVALIDCALL;
    *ppIndexBuffer = nullptr;
    // Only 16- and 32-bit index formats pass, and this is checked before any memory is reserved.
    if (Format != D3DFMT_INDEX16 && Format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
    IndexBuffer *buffer = nullptr;
    HRESULT hr = makeBuffer(this, Length, Usage, Pool, &buffer);
    if (buffer) buffer->format = Format;
    *ppIndexBuffer = buffer;
    return hr;
}

HRESULT Device::CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                   DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9 **ppSurface,
                                   HANDLE *pSharedHandle)
{
    if (HRESULT hr = SW_CALL("CreateRenderTarget", "%u, %u, %u, %u, %u, %d, %s, %s", Width, Height,
                             (unsigned)Format, (unsigned)MultiSample, MultisampleQuality, Lockable,
                             logObject(ppSurface), logObject(pSharedHandle)))
        return hr;
    if (!ppSurface || pSharedHandle) return D3DERR_INVALIDCALL;
    *ppSurface = nullptr;
    // The format must support render-target use, a multisampled render target cannot be lockable,
    // and the surface always goes into the default pool.
    if (!(formatSupport(Format) & D3D9_TEST_FORMAT_RENDERTARGET)) return D3DERR_INVALIDCALL;
    if (HRESULT hr = checkMultiSample(MultiSample, MultisampleQuality)) return hr;
    if (Lockable && MultiSample != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
    return makeSurface(this, Width, Height, Format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, Lockable != FALSE,
                       MultiSample, MultisampleQuality, ppSurface);
}

HRESULT Device::CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                          DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9 **ppSurface,
                                          HANDLE *pSharedHandle)
{
    if (HRESULT hr = SW_CALL("CreateDepthStencilSurface", "%u, %u, %u, %u, %u, %d, %s, %s", Width, Height,
                             (unsigned)Format, (unsigned)MultiSample, MultisampleQuality, Discard,
                             logObject(ppSurface), logObject(pSharedHandle)))
        return hr;
    if (!ppSurface || pSharedHandle) return D3DERR_INVALIDCALL;
    *ppSurface = nullptr;
    // Depth surfaces pass the format and multisample checks and are then created unlockable in the
    // default pool.
    if (!(formatSupport(Format) & D3D9_TEST_FORMAT_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
    if (HRESULT hr = checkMultiSample(MultiSample, MultisampleQuality)) return hr;
    return makeSurface(this, Width, Height, Format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, false, MultiSample,
                       MultisampleQuality, ppSurface);
}

HRESULT Device::CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                            IDirect3DSurface9 **ppSurface, HANDLE *pSharedHandle)
{
    if (HRESULT hr = SW_CALL("CreateOffscreenPlainSurface", "%u, %u, %u, %u, %s, %s", Width, Height,
                             (unsigned)Format, (unsigned)Pool, logObject(ppSurface), logObject(pSharedHandle)))
        return hr;
    if (!ppSurface || pSharedHandle) return D3DERR_INVALIDCALL;
    *ppSurface = nullptr;
    // The managed pool and depth formats are refused. Outside scratch, the format must support
    // texture or render-target use. Scratch takes any format formatInfo knows, since makeSurface
    // rejects unknown ones. These surfaces are always lockable and single-sampled.
    if (!validPool(Pool) || Pool == D3DPOOL_MANAGED || isDepthFormat(Format)) return D3DERR_INVALIDCALL;
    if (Pool != D3DPOOL_SCRATCH && !(formatSupport(Format) & (D3D9_TEST_FORMAT_TEXTURE | D3D9_TEST_FORMAT_RENDERTARGET)))
        return D3DERR_INVALIDCALL;
    return makeSurface(this, Width, Height, Format, 0, Pool, true, D3DMULTISAMPLE_NONE, 0, ppSurface);
}

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9 *pVertexElements,
                                        IDirect3DVertexDeclaration9 **ppDecl)
{
    if (HRESULT hr = SW_CALL("CreateVertexDeclaration", "%s, %s", logObject(pVertexElements), logObject(ppDecl)))
        return hr;
    if (!ppDecl) return D3DERR_INVALIDCALL;
    VertexDeclaration *decl = nullptr;
    HRESULT hr = makeVertexDeclaration(this, pVertexElements, &decl);
    *ppDecl = decl;
    return hr;
}

HRESULT Device::CreateVertexShader(const DWORD *pFunction, IDirect3DVertexShader9 **ppShader)
{
    if (HRESULT hr = SW_CALL("CreateVertexShader", "%s, %s", logObject(pFunction), logObject(ppShader))) return hr;
    if (!ppShader) return D3DERR_INVALIDCALL;
    // Hardware vertex processing runs only what the capabilities report (a
    // 2.0 device also takes vs_2_x programs); software processing whatever
    // the interpreter runs.
    DWORD reported = caps.VertexShaderVersion & 0xFFFF;
    // With hardware processing, a reported 0x0200 allows up to 0x0201 (vs_2_x), while 0x0101 stays
    // 0x0101. Software processing allows 0x0300 whatever the caps report.
    DWORD maxVersion = (creation.BehaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING)
                           ? (reported >= 0x0200 ? 0x0201 : reported)
                           : 0x0300;
    VertexShader *shader = nullptr;
    // Vertex shader version tokens carry 0xFFFE in their high 16 bits; that prefix is passed with
    // maxVersion.
    HRESULT hr = makeShaderProgram(this, pFunction, 0xFFFE0000u, maxVersion, &shader);
    if (hr == D3D_OK) {
        auto program = std::make_shared<VertexProgram>();
        // A program that passes the token check but fails to decode is released and reported as an
        // invalid call, so the caller never receives a shader without a program.
        if (decodeVertexProgram(shader->tokens, shader->tokenCount, program.get())) {
            shader->program = std::move(program);
        } else {
            shader->Release();
            shader = nullptr;
            hr = D3DERR_INVALIDCALL;
        }
    }
    *ppShader = shader;
    return hr;
}

HRESULT Device::CreatePixelShader(const DWORD *pFunction, IDirect3DPixelShader9 **ppShader)
{
    if (HRESULT hr = SW_CALL("CreatePixelShader", "%s, %s", logObject(pFunction), logObject(ppShader))) return hr;
    if (!ppShader) return D3DERR_INVALIDCALL;
    PixelShader *shader = nullptr;
    // Pixel programs are limited by the caps' pixel shader version, and 0xFFFF is the high word of
    // a pixel shader version token.
    HRESULT hr = makeShaderProgram(this, pFunction, 0xFFFF0000u, caps.PixelShaderVersion & 0xFFFF, &shader);
    // Only what the ps_1_1 stage runs is accepted.
    Ps11Program decoded;
    // A program the ps_1_1 decoder rejects is released and refused, as for vertex shaders.
    if (SUCCEEDED(hr) && !decodePixelShader11(shader->tokens, shader->tokenCount, &decoded)) {
        shader->Release();
        shader = nullptr;
        hr = D3DERR_INVALIDCALL;
    }
    *ppShader = shader;
    return hr;
}

}  // namespace sw

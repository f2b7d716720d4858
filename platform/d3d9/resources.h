// resources.h - the resource objects of the software Direct3D 9 device and
// the parts of them the drawing stages read: surfaces, 2D and cube textures,
// vertex and index buffers, vertex declarations and shader programs. Every
// resource lives in system memory; the pool only decides the rules (what
// survives Reset, what may be locked, what counts against video memory).
#ifndef PLATFORM_D3D9_RESOURCES_H
#define PLATFORM_D3D9_RESOURCES_H

#include <memory>

#include "com_object.h"

namespace sw {

class Device;

constexpr UINT kMaxTextureLevels = 16;

// Who keeps a surface alive. A surface that belongs to a texture, a swap
// chain or the device counts its references on that owner, and its pointer
// stays the same for the owner's whole life.
struct SurfaceOwner {
    virtual ULONG ownerAddRef() = 0;
    virtual ULONG ownerRelease() = 0;
    virtual void ownerBind() = 0;
    virtual void ownerUnbind() = 0;
    virtual void surfaceWritten(struct Surface *surface) = 0;  // level 0 of an auto-mipmap texture
};

// A 2D array of pixels, or of 4 x 4 blocks for DXT formats.
// Colour formats: `bits` holds `rows` rows of `pitch` bytes, tight (a row is
// width x bytes per pixel, or max(1, ceil(width / 4)) blocks). Depth formats:
// `depth` holds width x height floats in [0, 1] and `stencil` width x height
// bytes (NULL when the format has no stencil bits).
struct Surface final : ComObject<IDirect3DSurface9> {
    Device *device = nullptr;
    SurfaceOwner *owner = nullptr;  // NULL: a stand-alone surface
    D3DFORMAT format = D3DFMT_UNKNOWN;
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    D3DMULTISAMPLE_TYPE multiSample = D3DMULTISAMPLE_NONE;
    DWORD multiSampleQuality = 0;
    UINT width = 0, height = 0;
    UINT pitch = 0;           // bytes per row (per block row for DXT)
    UINT rows = 0;            // rows of pixels, or of blocks
    UINT bytesPerPixel = 0;   // 0 for block formats
    BYTE *bits = nullptr;     // colour data
    float *depth = nullptr;   // depth data of depth-stencil formats
    BYTE *stencil = nullptr;  // stencil data of formats with stencil bits
    uint16_t *lockedDepth = nullptr;  // while a D16_LOCKABLE surface is locked: its depth as 16-bit values
    bool lockable = false;
    bool locked = false;
    DWORD lockFlags = 0;
    bool countsAsVideoMemory = false;
    bool countsAsLive = false; // a caller-held default-pool surface (Reset refuses while any lives)
    bool textureLevel = false; // a level of a texture (its owner)
    UINT level = 0, face = 0; // place in its texture

    // Renewed whenever the pixels change (unlock, clear, copy, draw), from a
    // counter shared by every surface, so that a cache of decoded texels
    // knows when to decode again, even for a new surface at an old address.
    uint32_t contentVersion = 0;

    ~Surface() override;
    ULONG AddRef() override;
    ULONG Release() override;
    void bind() override;
    void unbind() override;

    HRESULT GetDevice(IDirect3DDevice9 **ppDevice) override;
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC *pDesc) override;
    HRESULT LockRect(D3DLOCKED_RECT *pLockedRect, const RECT *pRect, DWORD Flags) override;
    HRESULT UnlockRect() override;

    // Marks the pixels as changed (and tells an auto-mipmap texture).
    void written();
    // Renews contentVersion only.
    void renewContentVersion();
    bool isDepthStencil() const { return depth != nullptr; }
    // A render target (texture level, surface or back buffer).
    bool isRenderTarget() const { return (usage & D3DUSAGE_RENDERTARGET) != 0; }
    // An off-screen plain surface: neither a target nor a texture level.
    bool isPlain() const { return !isRenderTarget() && !isDepthStencil() && !textureLevel; }
    // Gives the surface a new size and fresh storage in place (implicit
    // surfaces at Reset). FALSE when memory runs out or the size is too
    // large to address.
    bool resize(UINT newWidth, UINT newHeight);

protected:
    void lastReferenceGone() override;

private:
    HRESULT lockDepth(D3DLOCKED_RECT *pLockedRect, UINT x, UINT y, DWORD Flags);
};

// Makes a surface with storage for its format (zeroed; depth cleared to
// 1.0). NULL for a format the device cannot store, a size too large to
// address, or when memory runs out. Of the depth formats only
// D3DFMT_D16_LOCKABLE locks, whatever `lockable` says.
Surface *createSurface(Device *device, SurfaceOwner *owner, D3DFORMAT format, UINT width, UINT height,
                       DWORD usage, D3DPOOL pool, bool lockable);

// The storage shared by 2D and cube textures: `faceCount` faces (1 or 6) of
// `storedLevels` levels each. An auto-mipmap texture exposes one level
// (`levelCount` 1) but stores the whole chain for sampling; the lower levels
// are rebuilt from level 0 when `mipsDirty` is set (see updateMips).
struct TextureStorage {
    IDirect3DBaseTexture9 *object = nullptr;
    SurfaceOwner *owner = nullptr;    // the texture object, for bindings
    D3DRESOURCETYPE type = D3DRTYPE_TEXTURE;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_MANAGED;
    UINT width = 0, height = 0;   // level 0
    UINT levelCount = 0;          // levels the caller sees
    UINT storedLevels = 0;        // levels kept
    UINT faceCount = 1;
    Surface *surfaces[6][kMaxTextureLevels] = {};
    bool autoGenMips = false;
    bool mipsDirty = false;
    D3DTEXTUREFILTERTYPE autoGenFilter = D3DTEXF_LINEAR;
    UINT lod = 0;                 // managed textures: the largest level sampled (SetLOD)

    // Rebuilds the lower levels of an auto-mipmap texture if level 0 changed.
    void updateMips();
    // Sum of the content versions of every stored surface: changes whenever
    // any level changes.
    uint32_t contentVersion() const;
};

// The texture storage behind a texture bound to a stage, or NULL for an
// object that is not one of this device's textures.
TextureStorage *textureStorage(IDirect3DBaseTexture9 *texture);

// What vertex and index buffers share: one block of system memory that
// every lock hands out, and the pool's bookkeeping.
template <class Interface>
struct BufferObject : ComObject<Interface> {
    Device *device = nullptr;
    BYTE *data = nullptr;
    UINT size = 0;
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    int lockCount = 0;
    bool countsAsVideoMemory = false;
    bool countsAsLive = false;  // a caller-held default-pool buffer

    ~BufferObject() override;
    HRESULT GetDevice(IDirect3DDevice9 **ppDevice) override;
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void **ppbData, DWORD Flags) override;
    HRESULT Unlock() override;

protected:
    void lastReferenceGone() override;
};

struct VertexBuffer final : BufferObject<IDirect3DVertexBuffer9> {
    DWORD fvf = 0;

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC *pDesc) override;
};

struct IndexBuffer final : BufferObject<IDirect3DIndexBuffer9> {
    D3DFORMAT format = D3DFMT_INDEX16;

    UINT indexSize() const { return format == D3DFMT_INDEX32 ? 4 : 2; }

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC *pDesc) override;
};

// A copy of the elements given at creation, end marker included.
struct VertexDeclaration final : ComObject<IDirect3DVertexDeclaration9> {
    Device *device = nullptr;
    D3DVERTEXELEMENT9 elements[MAXD3DDECLLENGTH + 1] = {};
    UINT count = 0;           // elements before the end marker
    UINT streamExtent[4] = {};  // per stream: bytes from a vertex's start to its last element's end

    ~VertexDeclaration() override;
    HRESULT GetDevice(IDirect3DDevice9 **ppDevice) override;
    HRESULT GetDeclaration(D3DVERTEXELEMENT9 *pElement, UINT *pNumElements) override;
};

struct VertexProgram;

// A shader's token stream, kept as given (version token first, end token last).
template <class Interface>
struct ShaderProgram final : ComObject<Interface> {
    Device *device = nullptr;
    DWORD *tokens = nullptr;
    UINT tokenCount = 0;      // including the end token
    DWORD version = 0;
    std::shared_ptr<const VertexProgram> program;   // vertex shaders: decoded once for the interpreter

    ~ShaderProgram() override;
    HRESULT GetDevice(IDirect3DDevice9 **ppDevice) override;
    HRESULT GetFunction(void *pData, UINT *pSizeOfData) override;
};
typedef ShaderProgram<IDirect3DVertexShader9> VertexShader;
typedef ShaderProgram<IDirect3DPixelShader9> PixelShader;

}  // namespace sw

#endif

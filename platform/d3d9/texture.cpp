// texture.cpp - 2D and cube textures: level storage, level access and locks,
// and automatic mipmap generation.
#include "texture.h"

#include <new>
#include <vector>

#include "call_hooks.h"
#include "convert.h"
#include "device.h"

namespace sw {

// Counts the halvings of the larger side down to 1, plus one: 256 x 64 gives 256, 128, ..., 1,
// nine levels, and 1 x 1 gives one.
UINT fullMipChain(UINT width, UINT height)
{
    UINT size = width > height ? width : height;
    UINT levels = 1;
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

// Finds the storage of either texture kind through GetType; NULL for a null texture or any other
// resource type.
TextureStorage *textureStorage(IDirect3DBaseTexture9 *texture)
{
    if (!texture) return nullptr;
    switch (texture->GetType()) {
    case D3DRTYPE_TEXTURE: return &static_cast<Texture *>(texture)->storage;
    case D3DRTYPE_CUBETEXTURE: return &static_cast<CubeTexture *>(texture)->storage;
    default: return nullptr;
    }
}

namespace {

// One box-filtered level from the one above it, through 0xAARRGGBB.
void downsample(const Surface &src, Surface &dst)
{
    // Both levels are unpacked to one 32-bit ARGB value per pixel, `a` for the source and `b` for
    // the result.
    std::vector<uint32_t> a((size_t)src.width * src.height), b((size_t)dst.width * dst.height);
    // If the source format cannot be read as ARGB, the level below is left as it was.
    if (!imageToArgb(src.format, src.bits, src.pitch, src.width, src.height, a.data(), nullptr, false)) return;
    for (UINT y = 0; y < dst.height; ++y) {
        // Each destination pixel averages the 2 x 2 source block at twice its coordinates; indices
        // are clamped at the edge, so a 1-pixel-wide source uses the same column twice.
        UINT y0 = y * 2 < src.height ? y * 2 : src.height - 1;
        UINT y1 = y0 + 1 < src.height ? y0 + 1 : y0;
        for (UINT x = 0; x < dst.width; ++x) {
            UINT x0 = x * 2 < src.width ? x * 2 : src.width - 1;
            UINT x1 = x0 + 1 < src.width ? x0 + 1 : x0;
            uint32_t p[4] = {a[(size_t)y0 * src.width + x0], a[(size_t)y0 * src.width + x1],
                             a[(size_t)y1 * src.width + x0], a[(size_t)y1 * src.width + x1]};
            uint32_t out = 0;
            // Each 8-bit channel, alpha included, is averaged with rounding: 255, 255, 0, 0 sums
            // to 510, and (510 + 2) / 4 gives 128.
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t sum = 0;
                for (uint32_t q : p) sum += (q >> shift) & 255;
                out |= ((sum + 2) / 4) << shift;
            }
            b[(size_t)y * dst.width + x] = out;
        }
    }
    imageFromArgb(dst.format, b.data(), dst.width, dst.height, dst.bits, dst.pitch);
    // The result goes straight into the bits rather than through written(), so rebuilding a lower
    // level does not mark the mipmaps stale again.
    dst.renewContentVersion();
}

}  // namespace

void TextureStorage::updateMips()
{
    // Nothing to do unless the texture makes its own mipmaps and level 0 changed since the last
    // rebuild.
    if (!autoGenMips || !mipsDirty) return;
    // Cleared before the format check, so a format that cannot be written as ARGB is not retried
    // on every unlock.
    mipsDirty = false;
    if (!canWriteArgb(format)) return;
    // Levels go top down, so each one is filtered from the level just rebuilt above it, on every
    // face.
    for (UINT f = 0; f < faceCount; ++f)
        for (UINT l = 1; l < storedLevels; ++l) downsample(*surfaces[f][l - 1], *surfaces[f][l]);
}

uint32_t TextureStorage::contentVersion() const
{
    // Renewing any surface's version changes one term, so the sum differs whenever any level of
    // any face is written or resized.
    uint32_t sum = 0;
    for (UINT f = 0; f < faceCount; ++f)
        for (UINT l = 0; l < storedLevels; ++l) sum += surfaces[f][l]->contentVersion;
    return sum;
}

template <class Interface>
TextureObject<Interface>::~TextureObject()
{
    for (UINT f = 0; f < storage.faceCount; ++f)
        for (UINT l = 0; l < storage.storedLevels; ++l) {
            Surface *s = storage.surfaces[f][l];
            // A NULL entry is skipped, since allocate can fail before filling every face and
            // level.
            if (!s) continue;
            // With owner and device cleared, the surface's destructor neither forwards to this
            // texture nor unbinds the device.
            s->owner = nullptr;   // its references are the texture's, now gone
            s->device = nullptr;
            delete s;
        }
    if (videoBytes) device->giveVideoMemory(videoBytes);
    // Balances the bind at the start of allocate, which is taken even when allocate later fails.
    if (device) device->unbind();
}

template <class Interface>
bool TextureObject<Interface>::allocate(Device *ownerDevice, D3DRESOURCETYPE type, UINT width, UINT height,
                                        UINT faces, UINT levels, UINT storedLevels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, bool autoGen)
{
    device = ownerDevice;
    // Binding first means a failed allocate still leaves a binding for the destructor to give
    // back.
    device->bind();
    storage.object = this;
    storage.owner = this;
    storage.type = type;
    storage.format = format;
    storage.usage = usage;
    storage.pool = pool;
    storage.width = width;
    storage.height = height;
    storage.levelCount = levels;
    storage.storedLevels = storedLevels;
    storage.faceCount = faces;
    storage.autoGenMips = autoGen;
    // Default-pool textures lock only when dynamic; render targets never.
    bool lockable = !(usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC));
    for (UINT f = 0; f < faces; ++f)
        for (UINT l = 0; l < storedLevels; ++l) {
            // Each level halves both sides with a floor of 1: a 256 x 64 texture's level 7 is 2 x
            // 0, stored as 2 x 1.
            UINT w = width >> l, h = height >> l;
            // Level surfaces do not carry AUTOGENMIPMAP; levelDesc restores the texture's own
            // usage.
            Surface *s = createSurface(device, this, format, w ? w : 1, h ? h : 1, usage & ~D3DUSAGE_AUTOGENMIPMAP,
                                       pool, lockable);
            // Surfaces made so far stay in storage for the destructor to delete.
            if (!s) return false;
            s->textureLevel = true;
            s->level = l;
            s->face = f;
            storage.surfaces[f][l] = s;
        }
    return true;
}

template <class Interface>
void TextureObject<Interface>::lastReferenceGone()
{
    if (countsAsLive) {
        countsAsLive = false;
        --device->liveDefaultPoolObjects;
    }
    ComObject<Interface>::lastReferenceGone();
}

template <class Interface>
void TextureObject<Interface>::surfaceWritten(Surface *surface)
{
    // Only a write to level 0 makes the lower levels stale; writes to other levels, or to a
    // texture without automatic mipmaps, change nothing.
    if (storage.autoGenMips && surface->level == 0) storage.mipsDirty = true;
}

template <class Interface>
HRESULT TextureObject<Interface>::GetDevice(IDirect3DDevice9 **ppDevice)
{
    if (!ppDevice) return D3DERR_INVALIDCALL;
    *ppDevice = handOut(device);
    return D3D_OK;
}

template <class Interface>
DWORD TextureObject<Interface>::SetLOD(DWORD LODNew)
{
    // Only managed textures have a level of detail; the last level is the
    // smallest it can name.
    DWORD old = storage.lod;
    if (storage.pool != D3DPOOL_MANAGED) return 0;
    // Clamped to the last level: with 5 levels a request of 9 sets 4; other pools return 0 and
    // keep their LOD as it was.
    storage.lod = LODNew < storage.levelCount ? LODNew : storage.levelCount - 1;
    return old;
}

template <class Interface>
HRESULT TextureObject<Interface>::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE FilterType)
{
    // A texture without automatic mipmaps takes the call and keeps nothing.
    if (!storage.autoGenMips) return D3D_OK;
    // Only point and linear filtering are accepted for automatic mipmaps.
    if (FilterType != D3DTEXF_POINT && FilterType != D3DTEXF_LINEAR) return D3DERR_INVALIDCALL;
    storage.autoGenFilter = FilterType;
    return D3D_OK;
}

template <class Interface>
void TextureObject<Interface>::GenerateMipSubLevels()
{
    if (!storage.autoGenMips) return;
    // Forces a rebuild even when no write has marked the levels stale.
    storage.mipsDirty = true;
    storage.updateMips();
}

template <class Interface>
Surface *TextureObject<Interface>::level(UINT face, UINT index) const
{
    // A face or level past the texture's counts gives NULL, which each level call turns into
    // INVALIDCALL.
    if (face >= storage.faceCount || index >= storage.levelCount) return nullptr;
    return storage.surfaces[face][index];
}

template <class Interface>
HRESULT TextureObject<Interface>::levelDesc(UINT face, UINT index, D3DSURFACE_DESC *pDesc)
{
    Surface *s = level(face, index);
    if (!s) return D3DERR_INVALIDCALL;
    HRESULT hr = s->GetDesc(pDesc);
    // The texture's usage replaces the surface's own, which lacks AUTOGENMIPMAP.
    if (hr == D3D_OK) pDesc->Usage = storage.usage;
    return hr;
}

template <class Interface>
HRESULT TextureObject<Interface>::levelSurface(UINT face, UINT index, IDirect3DSurface9 **ppSurface)
{
    if (!ppSurface) return D3DERR_INVALIDCALL;
    Surface *s = level(face, index);
    *ppSurface = handOut(s);
    // The output pointer is written either way; the return tells whether a surface was found.
    return s ? D3D_OK : D3DERR_INVALIDCALL;
}

template <class Interface>
HRESULT TextureObject<Interface>::lockLevel(UINT face, UINT index, D3DLOCKED_RECT *pLockedRect, const RECT *pRect,
                                            DWORD Flags)
{
    Surface *s = level(face, index);
    if (!s) {
        // As with Surface::LockRect, a failed lock leaves the output zeroed.
        if (pLockedRect) *pLockedRect = D3DLOCKED_RECT{0, nullptr};
        return D3DERR_INVALIDCALL;
    }
    return s->LockRect(pLockedRect, pRect, Flags);
}

template <class Interface>
HRESULT TextureObject<Interface>::unlockLevel(UINT face, UINT index)
{
    Surface *s = level(face, index);
    if (!s) return D3DERR_INVALIDCALL;
    HRESULT hr = s->UnlockRect();
    // A writable unlock of level 0 set mipsDirty through written(), so the lower levels are
    // rebuilt here before the call returns; with nothing stale, updateMips returns at once.
    if (hr == D3D_OK) storage.updateMips();
    return hr;
}

// The member templates are defined only in this file, so both interfaces are instantiated here for
// Texture and CubeTexture.
template struct TextureObject<IDirect3DTexture9>;
template struct TextureObject<IDirect3DCubeTexture9>;

// A 2D texture has a single face, index 0.
HRESULT Texture::GetLevelDesc(UINT Level, D3DSURFACE_DESC *pDesc) { return levelDesc(0, Level, pDesc); }

HRESULT Texture::GetSurfaceLevel(UINT Level, IDirect3DSurface9 **ppSurfaceLevel)
{
    return levelSurface(0, Level, ppSurfaceLevel);
}

HRESULT Texture::LockRect(UINT Level, D3DLOCKED_RECT *pLockedRect, const RECT *pRect, DWORD Flags)
{
    // The call hooks see the call first and may answer with their own result before any lock is
    // tried.
    if (HRESULT hr = SW_CALL("Texture::LockRect", "%u, %s, %s, 0x%x", Level, logObject(pLockedRect),
                             logObject(pRect), Flags))
        return hr;
    return lockLevel(0, Level, pLockedRect, pRect, Flags);
}

HRESULT Texture::UnlockRect(UINT Level)
{
    if (HRESULT hr = SW_CALL("Texture::UnlockRect", "%u", Level)) return hr;
    return unlockLevel(0, Level);
}

// allocate gives every face the same width and height, so face 0 describes each level for all six
// faces.
HRESULT CubeTexture::GetLevelDesc(UINT Level, D3DSURFACE_DESC *pDesc) { return levelDesc(0, Level, pDesc); }

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level, IDirect3DSurface9 **ppCubeMapSurface)
{
    // The face enum is used directly as the face index; values at or past faceCount fail in
    // level().
    return levelSurface((UINT)FaceType, Level, ppCubeMapSurface);
}

HRESULT CubeTexture::LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT *pLockedRect, const RECT *pRect,
                              DWORD Flags)
{
    if (HRESULT hr = SW_CALL("CubeTexture::LockRect", "%u, %u, %s, %s, 0x%x", (unsigned)FaceType, Level,
                             logObject(pLockedRect), logObject(pRect), Flags))
        return hr;
    return lockLevel((UINT)FaceType, Level, pLockedRect, pRect, Flags);
}

HRESULT CubeTexture::UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level)
{
    if (HRESULT hr = SW_CALL("CubeTexture::UnlockRect", "%u, %u", (unsigned)FaceType, Level)) return hr;
    return unlockLevel((UINT)FaceType, Level);
}

}  // namespace sw

// texture.h - 2D and cube textures of the software Direct3D 9 device. Both
// keep their levels in a TextureStorage (resources.h), own their level
// surfaces (whose references count on the texture) and rebuild the lower
// levels of an auto-mipmap texture from level 0 with a box filter.
#ifndef PLATFORM_D3D9_TEXTURE_H
#define PLATFORM_D3D9_TEXTURE_H

#include "resources.h"

namespace sw {

// What both texture kinds share: the storage, its surfaces and the
// reference counting of their level surfaces.
template <class Interface>
struct TextureObject : ComObject<Interface>, SurfaceOwner {
    Device *device = nullptr;
    TextureStorage storage;
    bool countsAsLive = false;   // a caller-held default-pool texture
    uint64_t videoBytes = 0;     // taken from the device's video memory

    ~TextureObject() override;

    // Makes the storage: `faces` faces of `levels` exposed levels (the full
    // chain is stored for auto-mipmap textures). FALSE when memory runs out.
    bool allocate(Device *owner, D3DRESOURCETYPE type, UINT width, UINT height, UINT faces, UINT levels,
                  UINT storedLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, bool autoGen);

    ULONG ownerAddRef() override { return this->AddRef(); }
    ULONG ownerRelease() override { return this->Release(); }
    void ownerBind() override { this->bind(); }
    void ownerUnbind() override { this->unbind(); }
    void surfaceWritten(Surface *surface) override;

    HRESULT GetDevice(IDirect3DDevice9 **ppDevice) override;
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    DWORD SetLOD(DWORD LODNew) override;
    DWORD GetLOD() override { return storage.lod; }
    DWORD GetLevelCount() override { return storage.levelCount; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE FilterType) override;
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return storage.autoGenFilter; }
    void GenerateMipSubLevels() override;

protected:
    void lastReferenceGone() override;
    Surface *level(UINT face, UINT index) const;
    // The level calls of both kinds, for a face (0 for 2D textures):
    // INVALIDCALL for a level or face that does not exist.
    HRESULT levelDesc(UINT face, UINT index, D3DSURFACE_DESC *pDesc);
    HRESULT levelSurface(UINT face, UINT index, IDirect3DSurface9 **ppSurface);
    HRESULT lockLevel(UINT face, UINT index, D3DLOCKED_RECT *pLockedRect, const RECT *pRect, DWORD Flags);
    HRESULT unlockLevel(UINT face, UINT index);
};

struct Texture final : TextureObject<IDirect3DTexture9> {
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC *pDesc) override;
    HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9 **ppSurfaceLevel) override;
    HRESULT LockRect(UINT Level, D3DLOCKED_RECT *pLockedRect, const RECT *pRect, DWORD Flags) override;
    HRESULT UnlockRect(UINT Level) override;
    HRESULT AddDirtyRect(const RECT *) override { return D3D_OK; }
};

struct CubeTexture final : TextureObject<IDirect3DCubeTexture9> {
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC *pDesc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level, IDirect3DSurface9 **ppCubeMapSurface) override;
    HRESULT LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT *pLockedRect, const RECT *pRect,
                     DWORD Flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level) override;
    HRESULT AddDirtyRect(D3DCUBEMAP_FACES, const RECT *) override { return D3D_OK; }
};

// Levels of a full chain down to 1 x 1.
UINT fullMipChain(UINT width, UINT height);

}  // namespace sw

#endif

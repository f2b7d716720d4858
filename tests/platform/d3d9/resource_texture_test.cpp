// resource_texture_test.cpp - textures and surfaces: level chains, tight
// lock pitches, locks that must fail, level surfaces owned by their
// texture, automatic mipmaps, cube faces and the video-memory budget.
#include <vector>

#include "../../../platform/d3d9/texture.h"
#include "d3d9_fixture.h"

namespace d3d9test {
namespace {

using D3D9TextureTest = D3D9DeviceTest;

// Each case creates a managed A8R8G8B8 texture and checks the result, the level count and the size
// of the smallest level. With levels 0 the chain runs until the larger side reaches 1: 256 gives 9
// levels (256 down to 1), 800 x 600 gives 10 (800 >> 9 = 1), and 1 x 1 gives 1. A 64 x 16 texture
// has at most 7 levels (64 >> 6 = 1), so asking for 8 is refused. A zero width and a 4096 width
// are also expected to be refused.
TEST_F(D3D9TextureTest, LevelsZeroMeansTheFullChainAndMoreIsRefused)
{
    struct Case {
        UINT width, height, levels;
        HRESULT expected;
        DWORD levelCount;
    };
    const Case cases[] = {
        {256, 256, 0, D3D_OK, 9}, {800, 600, 0, D3D_OK, 10}, {1, 1, 0, D3D_OK, 1},  {64, 16, 1, D3D_OK, 1},
        {64, 16, 7, D3D_OK, 7},   {64, 16, 8, D3DERR_INVALIDCALL, 0}, {0, 16, 1, D3DERR_INVALIDCALL, 0},
        {4096, 16, 1, D3DERR_INVALIDCALL, 0},
    };
    for (const Case &c : cases) {
        IDirect3DTexture9 *tex = nullptr;
        EXPECT_EQ(dev->CreateTexture(c.width, c.height, c.levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, NULL),
                  c.expected)
            << c.width << "x" << c.height << " levels " << c.levels;
        // A refused creation must leave the out pointer null; the null is what skips the level
        // checks for the failing cases.
        if (!tex) continue;
        EXPECT_EQ(tex->GetLevelCount(), c.levelCount);
        D3DSURFACE_DESC desc;
        // The last level is levelCount - 1. For 64 x 16 with 7 levels the width is 64 >> 6 = 1,
        // and the height 16 >> 6 = 0 is held to 1 by the std::max on the next lines.
        ASSERT_EQ(tex->GetLevelDesc(c.levelCount - 1, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, std::max(1u, c.width >> (c.levelCount - 1)));
        EXPECT_EQ(desc.Height, std::max(1u, c.height >> (c.levelCount - 1)));
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        // A release count of 0 shows that creation left no extra references on the texture.
        EXPECT_EQ(tex->Release(), 0u);
    }
}

TEST_F(D3D9TextureTest, LocksHandOutTightPitches)
{
    struct Case {
        D3DFORMAT format;
        UINT width, height;
        INT pitch0, pitchLast;
    };
    // The pitch is the row length in bytes with no padding, and for DXT formats it is one row of 4
    // x 4 blocks. A8R8G8B8 at 100 wide gives 100 x 4 = 400, and its 1 x 1 last level gives 4.
    // R8G8B8 gives 30 x 3 = 90. DXT1 at 16 wide is 4 blocks x 8 bytes = 32, and its 1 x 1 level
    // still takes one whole block of 8. DXT3 at 12 wide is 3 x 16 = 48.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 100, 10, 400, 4},  {D3DFMT_R8G8B8, 30, 30, 90, 3}, {D3DFMT_R5G6B5, 50, 2, 100, 2},
        {D3DFMT_A4R4G4B4, 6, 6, 12, 2},      {D3DFMT_L8, 5, 3, 5, 1},        {D3DFMT_A16B16G16R16, 3, 3, 24, 8},
        {D3DFMT_DXT1, 16, 8, 32, 8},         {D3DFMT_DXT3, 12, 4, 48, 16},   {D3DFMT_DXT5, 8, 8, 32, 16},
    };
    for (const Case &c : cases) {
        IDirect3DTexture9 *tex = nullptr;
        ASSERT_EQ(dev->CreateTexture(c.width, c.height, 0, 0, c.format, D3DPOOL_MANAGED, &tex, NULL), D3D_OK)
            << c.format;
        D3DLOCKED_RECT lr;
        // Level 0 is locked with D3DLOCK_NOSYSLOCK and the last level with no flags, so both flag
        // values get the same pitch check.
        ASSERT_EQ(tex->LockRect(0, &lr, NULL, D3DLOCK_NOSYSLOCK), D3D_OK);
        EXPECT_EQ(lr.Pitch, c.pitch0) << c.format;
        tex->UnlockRect(0);
        DWORD last = tex->GetLevelCount() - 1;
        ASSERT_EQ(tex->LockRect(last, &lr, NULL, 0), D3D_OK);
        EXPECT_EQ(lr.Pitch, c.pitchLast) << c.format;
        tex->UnlockRect(last);
        tex->Release();
    }
}

TEST_F(D3D9TextureTest, LocksThatThePlatformRefuses)
{
    IDirect3DTexture9 *tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(16, 16, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, NULL), D3D_OK);
    D3DLOCKED_RECT lr;
    // A level that does not exist.
    EXPECT_EQ(tex->LockRect(2, &lr, NULL, 0), D3DERR_INVALIDCALL);
    // A failed lock is expected to clear pBits, not leave it unset.
    EXPECT_EQ(lr.pBits, nullptr);
    // A rectangle past the edge, then an empty one.
    RECT outside = {8, 8, 17, 12};
    EXPECT_EQ(tex->LockRect(0, &lr, &outside, 0), D3DERR_INVALIDCALL);
    // Left equals right, so the rectangle has zero width.
    RECT empty = {4, 4, 4, 8};
    EXPECT_EQ(tex->LockRect(0, &lr, &empty, 0), D3DERR_INVALIDCALL);
    // A level already locked.
    ASSERT_EQ(tex->LockRect(0, &lr, NULL, 0), D3D_OK);
    D3DLOCKED_RECT again;
    // Only one lock per level may be held, so a second lock fails until UnlockRect, and unlocking
    // a level that is not locked fails too.
    EXPECT_EQ(tex->LockRect(0, &again, NULL, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(tex->UnlockRect(0), D3D_OK);
    EXPECT_EQ(tex->UnlockRect(0), D3DERR_INVALIDCALL);
    tex->Release();

    // Render targets without the lockable flag, and the back buffer.
    IDirect3DTexture9 *target = nullptr;
    // The texture is created without a lockable flag, and LockRect on it is expected to fail.
    ASSERT_EQ(dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target, NULL),
              D3D_OK);
    EXPECT_EQ(target->LockRect(0, &lr, NULL, 0), D3DERR_INVALIDCALL);
    target->Release();
    IDirect3DSurface9 *back = nullptr;
    dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    EXPECT_EQ(back->LockRect(&lr, NULL, 0), D3DERR_INVALIDCALL);
    back->Release();
}

TEST_F(D3D9TextureTest, ARectangleLockPointsAtItsTopLeft)
{
    IDirect3DTexture9 *tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(16, 16, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &tex, NULL), D3D_OK);
    D3DLOCKED_RECT whole, part;
    ASSERT_EQ(tex->LockRect(0, &whole, NULL, 0), D3D_OK);
    tex->UnlockRect(0);
    RECT blocks = {8, 4, 16, 16};
    ASSERT_EQ(tex->LockRect(0, &part, &blocks, 0), D3D_OK);
    // DXT1 packs 4 x 4 pixels into 8 bytes. The rectangle's top 4 is block row 1 and its left 8 is
    // block column 2, so the pointer sits 1 x 32 + 2 x 8 = 48 bytes past the whole-level pointer.
    // Only the two addresses are compared, so using whole.pBits after its unlock reads no memory.
    EXPECT_EQ((BYTE *)part.pBits - (BYTE *)whole.pBits, 1 * whole.Pitch + 2 * 8);
    tex->UnlockRect(0);
    RECT unaligned = {2, 0, 16, 16};
    // A left edge of 2 does not fall on a 4-pixel block boundary, so the lock is refused.
    EXPECT_EQ(tex->LockRect(0, &part, &unaligned, 0), D3DERR_INVALIDCALL);
    tex->Release();
}

TEST_F(D3D9TextureTest, CreationRulesOfSizeUsageAndPool)
{
    struct Case {
        const char *what;
        UINT width, height, levels;
        DWORD usage;
        D3DFORMAT format;
        D3DPOOL pool;
        HRESULT expected;
    };
    const Case cases[] = {
        {"DXT size not a multiple of 4", 6, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"render target outside the default pool", 8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
         D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"render target in a format without it", 8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A4R4G4B4, D3DPOOL_DEFAULT,
         D3DERR_INVALIDCALL},
        {"dynamic managed", 8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"unsupported P8", 8, 8, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"depth format", 8, 8, 1, 0, D3DFMT_D24S8, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
        {"non-power-of-two 800 x 600", 800, 600, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, D3D_OK},
        {"auto-mipmap with two levels", 8, 8, 2, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
         D3DERR_INVALIDCALL},
        {"auto-mipmap DXT", 8, 8, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_DXT1, D3DPOOL_MANAGED, D3DOK_NOAUTOGEN},
    };
    for (const Case &c : cases) {
        IDirect3DTexture9 *tex = nullptr;
        EXPECT_EQ(dev->CreateTexture(c.width, c.height, c.levels, c.usage, c.format, c.pool, &tex, NULL), c.expected)
            << c.what;
        if (tex) tex->Release();
    }
    // The cap is set before a second device is created, and that device is expected to refuse the
    // 800 x 600 size that the first device accepted.
    D3D9TestCaps()->TextureCaps |= D3DPTEXTURECAPS_POW2;
    IDirect3DDevice9 *pow2 = nullptr;
    D3DPRESENT_PARAMETERS p = windowedParameters(window);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &pow2), D3D_OK);
    IDirect3DTexture9 *tex = nullptr;
    EXPECT_EQ(pow2->CreateTexture(800, 600, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &tex, NULL), D3DERR_INVALIDCALL);
    // A failed creation leaves tex null, so the only thing left to release is the second device.
    EXPECT_EQ(pow2->Release(), 0u);
}

TEST_F(D3D9TextureTest, LevelSurfacesBelongToTheirTexture)
{
    IDirect3DTexture9 *tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, NULL), D3D_OK);
    IDirect3DSurface9 *a = nullptr, *b = nullptr;
    ASSERT_EQ(tex->GetSurfaceLevel(1, &a), D3D_OK);
    // The surface has no count of its own. GetSurfaceLevel raised the texture's count from 1 to 2,
    // and this release takes it back to 1.
    EXPECT_EQ(a->Release(), 1u);   // the count is the texture's
    ASSERT_EQ(tex->GetSurfaceLevel(1, &b), D3D_OK);
    EXPECT_EQ(a, b);               // the same object every time
    // The texture's own reference goes, but the count stays at 1 because b still holds its
    // reference through level 1.
    EXPECT_EQ(tex->Release(), 1u); // the level's reference keeps the texture
    D3DLOCKED_RECT lr;
    ASSERT_EQ(b->LockRect(&lr, NULL, 0), D3D_OK);
    // Level 1 of an 8 x 8 texture is 4 pixels wide, so its pitch is 4 x 4 bytes = 16.
    EXPECT_EQ(lr.Pitch, 16);
    b->UnlockRect();
    // Releasing the last reference through the surface frees the texture together with all of its
    // levels.
    EXPECT_EQ(b->Release(), 0u);
    IDirect3DSurface9 *none = nullptr;
    EXPECT_EQ(dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, NULL), D3D_OK);
    // tex is reused for a one-level texture, where level 1 does not exist and the out pointer
    // stays null.
    EXPECT_EQ(tex->GetSurfaceLevel(1, &none), D3DERR_INVALIDCALL);
    EXPECT_EQ(none, nullptr);
    tex->Release();
}

TEST_F(D3D9TextureTest, AnAutoMipmapTextureShowsOneLevelAndBuildsTheRest)
{
    IDirect3DTexture9 *tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, NULL),
              D3D_OK);
    // With D3DUSAGE_AUTOGENMIPMAP only level 0 is visible to the caller, so locking level 1 is
    // refused.
    EXPECT_EQ(tex->GetLevelCount(), 1u);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(tex->LockRect(1, &lr, NULL, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(tex->LockRect(0, &lr, NULL, 0), D3D_OK);
    // Left half black, right half white: level 1 keeps the halves, the
    // 1 x 1 level is their mean.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint32_t p = x < 2 ? 0xFF000000u : 0xFFFFFFFFu;
            std::memcpy((BYTE *)lr.pBits + y * lr.Pitch + x * 4, &p, 4);
        }
    ASSERT_EQ(tex->UnlockRect(0), D3D_OK);

    // The lower levels live in the storage the sampler reads.
    const sw::TextureStorage &storage = static_cast<sw::Texture *>(tex)->storage;
    // A 4 x 4 texture stores the levels 4, 2 and 1: three in all.
    ASSERT_EQ(storage.storedLevels, 3u);
    uint32_t level1[2], level2;
    // Only the first row of the 2 x 2 level is read (2 pixels x 4 bytes). Its left pixel averages
    // black pixels only and its right pixel white pixels only.
    std::memcpy(level1, storage.surfaces[0][1]->bits, 8);
    std::memcpy(&level2, storage.surfaces[0][2]->bits, 4);
    EXPECT_EQ(level1[0], 0xFF000000u);
    EXPECT_EQ(level1[1], 0xFFFFFFFFu);
    // The 1 x 1 level averages two black and two white texels, so each colour channel is (0 + 255)
    // / 2, rounded to 0x80, while alpha stays 0xFF.
    EXPECT_EQ(level2, 0xFF808080u);
    tex->Release();
}

TEST_F(D3D9TextureTest, LevelsOfDetailBelongToManagedTextures)
{
    IDirect3DTexture9 *managed = nullptr, *dynamic = nullptr;
    ASSERT_EQ(dev->CreateTexture(16, 16, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, NULL), D3D_OK);
    ASSERT_EQ(dev->CreateTexture(16, 16, 3, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dynamic, NULL),
              D3D_OK);
    // SetLOD returns the previous level of detail. A request of 7 on a 3-level texture is held to
    // level 2.
    EXPECT_EQ(managed->SetLOD(1), 0u);    // the previous level of detail
    EXPECT_EQ(managed->GetLOD(), 1u);
    EXPECT_EQ(managed->SetLOD(7), 1u);    // held to the last level
    EXPECT_EQ(managed->GetLOD(), 2u);
    // The texture in the default pool ignores SetLOD: it returns 0 and GetLOD stays 0.
    EXPECT_EQ(dynamic->SetLOD(1), 0u);
    EXPECT_EQ(dynamic->GetLOD(), 0u);
    managed->Release();
    dynamic->Release();
}

TEST_F(D3D9TextureTest, AutoMipmapFilterTypesOnlyMatterWithAutomaticMipmaps)
{
    IDirect3DTexture9 *plain = nullptr, *autoGen = nullptr;
    ASSERT_EQ(dev->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &plain, NULL), D3D_OK);
    ASSERT_EQ(dev->CreateTexture(16, 16, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &autoGen, NULL),
              D3D_OK);
    // Without automatic mipmaps the call is taken and changes nothing.
    EXPECT_EQ(plain->SetAutoGenFilterType(D3DTEXF_POINT), D3D_OK);
    // A texture without automatic mipmaps keeps D3DTEXF_LINEAR even after the accepted set.
    EXPECT_EQ(plain->GetAutoGenFilterType(), D3DTEXF_LINEAR);
    EXPECT_EQ(autoGen->SetAutoGenFilterType(D3DTEXF_POINT), D3D_OK);
    EXPECT_EQ(autoGen->GetAutoGenFilterType(), D3DTEXF_POINT);
    // D3DTEXF_NONE is refused as an automatic-mipmap filter.
    EXPECT_EQ(autoGen->SetAutoGenFilterType(D3DTEXF_NONE), D3DERR_INVALIDCALL);
    plain->Release();
    autoGen->Release();
}

TEST_F(D3D9TextureTest, CubeTexturesHaveSixFacesOfTheirOwn)
{
    IDirect3DCubeTexture9 *cube = nullptr;
    ASSERT_EQ(dev->CreateCubeTexture(8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, NULL), D3D_OK);
    // An 8-pixel cube has the levels 8, 4, 2 and 1.
    EXPECT_EQ(cube->GetLevelCount(), 4u);
    for (UINT face = 0; face < 6; ++face) {
        D3DLOCKED_RECT lr;
        ASSERT_EQ(cube->LockRect((D3DCUBEMAP_FACES)face, 0, &lr, NULL, 0), D3D_OK);
        // Each face's index goes into the low byte, so a face that shared storage with another
        // would read back the wrong value.
        uint32_t p = 0xFF000000u | face;
        std::memcpy(lr.pBits, &p, 4);
        cube->UnlockRect((D3DCUBEMAP_FACES)face, 0);
    }
    for (UINT face = 0; face < 6; ++face) {
        IDirect3DSurface9 *s = nullptr;
        ASSERT_EQ(cube->GetCubeMapSurface((D3DCUBEMAP_FACES)face, 0, &s), D3D_OK);
        D3DLOCKED_RECT lr;
        ASSERT_EQ(s->LockRect(&lr, NULL, D3DLOCK_READONLY), D3D_OK);
        uint32_t p;
        std::memcpy(&p, lr.pBits, 4);
        EXPECT_EQ(p, 0xFF000000u | face);
        s->UnlockRect();
        s->Release();
    }
    D3DLOCKED_RECT lr;
    // Face 6 is past the last face, D3DCUBEMAP_FACE_NEGATIVE_Z = 5, and level 4 is past the four
    // levels.
    EXPECT_EQ(cube->LockRect((D3DCUBEMAP_FACES)6, 0, &lr, NULL, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(cube->LockRect(D3DCUBEMAP_FACE_POSITIVE_X, 4, &lr, NULL, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(cube->Release(), 0u);
}

TEST_F(D3D9TextureTest, DefaultPoolCreationsRunOutOfVideoMemory)
{
    // The budget is one 64 x 64 x 4 = 16384-byte target plus 100 bytes, so the first target fits
    // and a second identical one does not.
    D3D9TestSetVideoMemory(64 * 64 * 4 + 100);
    UINT before = dev->GetAvailableTextureMem();
    IDirect3DTexture9 *first = nullptr, *second = nullptr, *managed = nullptr;
    ASSERT_EQ(dev->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &first, NULL),
              D3D_OK);
    EXPECT_EQ(dev->GetAvailableTextureMem(), before - 64 * 64 * 4);
    EXPECT_EQ(dev->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &second, NULL),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(second, nullptr);
    // Managed resources live in system memory and do not count.
    EXPECT_EQ(dev->CreateTexture(64, 64, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &managed, NULL), D3D_OK);
    first->Release();
    managed->Release();
    // Releasing the default-pool target returns all of its 16384 bytes to the budget.
    EXPECT_EQ(dev->GetAvailableTextureMem(), before);
}

// Sizes whose rows or storage would not fit the platform's 32-bit pitch are
// refused, and a refused creation leaves the device as it was: here a
// texture's hold on it must still keep it alive after the caller lets go.
TEST_F(D3D9TextureTest, SurfacesTooLargeToAddressAreRefused)
{
    IDirect3DTexture9 *tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, NULL), D3D_OK);
    // 0x40000001 x 4 = 0x100000004, which keeps only 4 in 32 bits.
    const UINT huge = 0x40000001;   // x 4 bytes wraps a 32-bit pitch to 4
    IDirect3DSurface9 *s = nullptr;
    EXPECT_TRUE(FAILED(dev->CreateRenderTarget(huge, 1, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &s, NULL)));
    EXPECT_EQ(s, nullptr);
    EXPECT_TRUE(FAILED(dev->CreateOffscreenPlainSurface(huge, 1, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &s, NULL)));
    EXPECT_TRUE(FAILED(dev->CreateDepthStencilSurface(huge, 1, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &s, NULL)));
    // 65536 x 65536 x 4 bytes is 2^34, past a 32-bit size even though each row fits.
    EXPECT_TRUE(FAILED(dev->CreateOffscreenPlainSurface(65536, 65536, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &s, NULL)));

    // A Reset to such a size fails and keeps the back buffer as it was.
    D3DPRESENT_PARAMETERS p = pp;
    p.BackBufferWidth = huge;
    p.BackBufferHeight = 1;
    EXPECT_TRUE(FAILED(dev->Reset(&p)));
    D3DSURFACE_DESC desc;
    IDirect3DSurface9 *back = nullptr;
    ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, (UINT)kClientWidth);
    back->Release();
    p = pp;
    // Restoring the fixture's own parameters has to succeed, so the device is usable again after
    // the failed Reset.
    ASSERT_EQ(dev->Reset(&p), D3D_OK);

    // The public count reaches 0, but the texture still holds the device. GetDevice then hands out
    // the same pointer with a new reference.
    EXPECT_EQ(dev->Release(), 0u);
    IDirect3DDevice9 *owner = nullptr;
    ASSERT_EQ(tex->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, dev);
    EXPECT_EQ(owner->Release(), 0u);
    // The pointer is cleared so that the fixture does not release the device a second time; the
    // texture's release below then frees it.
    dev = nullptr;
    EXPECT_EQ(tex->Release(), 0u);
}

TEST_F(D3D9TextureTest, SetTextureTakesOnlyTexturesAndKeepsAReleasedOneAlive)
{
    IDirect3DTexture9 *tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, NULL), D3D_OK);
    ASSERT_EQ(dev->SetTexture(0, tex), D3D_OK);
    // The caller's count does not include the binding...
    EXPECT_EQ(tex->Release(), 0u);
    // ...but the bound texture stays usable until it is unbound.
    IDirect3DBaseTexture9 *bound = nullptr;
    ASSERT_EQ(dev->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, static_cast<IDirect3DBaseTexture9 *>(tex));
    EXPECT_EQ(bound->GetLevelCount(), 1u);
    bound->Release();
    EXPECT_EQ(dev->SetTexture(0, NULL), D3D_OK);
    // Unbinding stage 0 succeeds, and stage 8 is expected to be refused even with NULL.
    EXPECT_EQ(dev->SetTexture(8, NULL), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d9test

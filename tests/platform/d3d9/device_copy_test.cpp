// device_copy_test.cpp - copies between surfaces and colour fills: which
// surfaces each call takes (pools, render targets, textures, plain, depth
// and compressed surfaces), and what arrives.
#include <cstring>

#include "../../../platform/d3d9/device.h"
#include "d3d9_fixture.h"

namespace d3d9test {
namespace {

using D3D9CopyTest = D3D9DeviceTest;

// UpdateSurface copies only from system memory into the default pool and must fit the destination.
// GetRenderTargetData reads only from render targets into system memory. StretchRect and ColorFill
// refuse system-memory surfaces.
TEST_F(D3D9CopyTest, SurfaceCopiesFollowThePoolRules)
{
    IDirect3DSurface9 *sys = nullptr, *plain = nullptr, *target = nullptr;
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &sys, NULL), D3D_OK);
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &plain, NULL), D3D_OK);
    ASSERT_EQ(dev->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, NULL), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(sys->LockRect(&lr, NULL, 0), D3D_OK);
    for (int i = 0; i < 16 * 16; ++i) ((uint32_t *)lr.pBits)[i] = 0xFFC08040u;
    sys->UnlockRect();

    // System memory to a render target, a piece of it to a place.
    RECT piece = {0, 0, 4, 4};
    POINT at = {12, 12};
    // The target is filled black first so the copied piece can be told apart from it.
    ASSERT_EQ(dev->ColorFill(target, NULL, 0xFF000000u), D3D_OK);
    // The 4 x 4 piece at (12, 12) ends exactly at x = 15. At (13, 12) it would reach x = 16, past
    // the 16-wide target, so it is refused.
    ASSERT_EQ(dev->UpdateSurface(sys, &piece, target, &at), D3D_OK);
    POINT tooFar = {13, 12};
    EXPECT_EQ(dev->UpdateSurface(sys, &piece, target, &tooFar), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->UpdateSurface(target, NULL, sys, NULL), D3DERR_INVALIDCALL);   // wrong direction

    // Read back: only from a render target, only into system memory.
    IDirect3DSurface9 *readBack = nullptr;
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &readBack, NULL), D3D_OK);
    ASSERT_EQ(dev->GetRenderTargetData(target, readBack), D3D_OK);
    EXPECT_EQ(dev->GetRenderTargetData(plain, readBack), D3DERR_INVALIDCALL);
    ASSERT_EQ(readBack->LockRect(&lr, NULL, D3DLOCK_READONLY), D3D_OK);
    // (15, 15) lies inside the copied piece and (11, 11) just outside it.
    EXPECT_EQ(((uint32_t *)lr.pBits)[15 * 16 + 15], 0xFFC08040u);
    EXPECT_EQ(((uint32_t *)lr.pBits)[11 * 16 + 11], 0xFF000000u);
    readBack->UnlockRect();

    // StretchRect between default-pool surfaces, scaled with a point filter
    // into a render target, one to one between plain surfaces.
    IDirect3DSurface9 *scaled = nullptr;
    ASSERT_EQ(dev->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &scaled, NULL), D3D_OK);
    // The lower-right 8 x 8 quarter is stretched to 16 x 16, so each source pixel covers 2 x 2
    // destination pixels. Destination (8, 8) takes source 8 + 8 / 2 = 12, and (7, 7) takes 8 + 3 =
    // 11.
    RECT half = {8, 8, 16, 16};
    ASSERT_EQ(dev->StretchRect(target, &half, scaled, NULL, D3DTEXF_POINT), D3D_OK);
    ASSERT_EQ(dev->GetRenderTargetData(scaled, readBack), D3D_OK);
    ASSERT_EQ(readBack->LockRect(&lr, NULL, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(((uint32_t *)lr.pBits)[0], 0xFF000000u);              // from (8, 8)
    EXPECT_EQ(((uint32_t *)lr.pBits)[8 * 16 + 8], 0xFFC08040u);     // from (12, 12)
    EXPECT_EQ(((uint32_t *)lr.pBits)[7 * 16 + 7], 0xFF000000u);     // from (11, 11)
    readBack->UnlockRect();
    scaled->Release();
    RECT corner = {0, 0, 8, 8};
    IDirect3DSurface9 *plainCopy = nullptr;
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &plainCopy, NULL), D3D_OK);
    // The plain surface gets its content from system memory by UpdateSurface, because StretchRect
    // from a render target into a plain surface is refused. The 8 x 8 copy to the corner is one to
    // one: (3, 3) comes from (11, 11) and (4, 4) from (12, 12).
    ASSERT_EQ(dev->GetRenderTargetData(target, readBack), D3D_OK);
    ASSERT_EQ(dev->UpdateSurface(readBack, NULL, plain, NULL), D3D_OK);
    ASSERT_EQ(dev->StretchRect(plain, &half, plainCopy, &corner, D3DTEXF_NONE), D3D_OK);
    ASSERT_EQ(plainCopy->LockRect(&lr, NULL, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(((uint32_t *)lr.pBits)[3 * 16 + 3], 0xFF000000u);     // from (11, 11)
    EXPECT_EQ(((uint32_t *)lr.pBits)[4 * 16 + 4], 0xFFC08040u);     // from (12, 12)
    plainCopy->UnlockRect();
    plainCopy->Release();
    EXPECT_EQ(dev->StretchRect(sys, NULL, plain, NULL, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->ColorFill(sys, NULL, 0), D3DERR_INVALIDCALL);

    sys->Release();
    plain->Release();
    target->Release();
    readBack->Release();
}

TEST_F(D3D9CopyTest, StretchRectAndColorFillTakeTheSurfacesThePlatformAllows)
{
    IDirect3DSurface9 *rt = nullptr, *plain = nullptr, *rtLevel = nullptr, *dynamicLevel = nullptr;
    IDirect3DSurface9 *managedLevel = nullptr, *dxt = nullptr;
    IDirect3DSurface9 *depthA = nullptr, *depthB = nullptr, *depthSmall = nullptr, *depth16 = nullptr;
    IDirect3DTexture9 *rtTexture = nullptr, *dynamicTexture = nullptr, *managedTexture = nullptr;
    ASSERT_EQ(dev->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &rt, NULL), D3D_OK);
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &plain, NULL), D3D_OK);
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(16, 16, D3DFMT_DXT1, D3DPOOL_DEFAULT, &dxt, NULL), D3D_OK);
    ASSERT_EQ(dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rtTexture,
                                 NULL),
              D3D_OK);
    ASSERT_EQ(dev->CreateTexture(16, 16, 1, D3DUSAGE_DYNAMIC, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &dynamicTexture,
                                 NULL),
              D3D_OK);
    ASSERT_EQ(dev->CreateTexture(16, 16, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &managedTexture, NULL), D3D_OK);
    rtTexture->GetSurfaceLevel(0, &rtLevel);
    dynamicTexture->GetSurfaceLevel(0, &dynamicLevel);
    managedTexture->GetSurfaceLevel(0, &managedLevel);
    // Two depth surfaces of the same size and format allow whole-surface copies. The 8 x 8 surface
    // and the D16 surface are the size and format mismatches.
    for (IDirect3DSurface9 **d : {&depthA, &depthB})
        ASSERT_EQ(dev->CreateDepthStencilSurface(16, 16, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, d, NULL), D3D_OK);
    ASSERT_EQ(dev->CreateDepthStencilSurface(8, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &depthSmall, NULL),
              D3D_OK);
    ASSERT_EQ(dev->CreateDepthStencilSurface(16, 16, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, &depth16, NULL),
              D3D_OK);

    // Both rectangles are 8 x 8, so a copy between them is one to one. A null destination
    // rectangle means the whole 16 x 16 surface, which scales an 8 x 8 source.
    const RECT quarter = {0, 0, 8, 8}, otherQuarter = {8, 8, 16, 16};
    struct Copy {
        const char *name;
        IDirect3DSurface9 *src;
        const RECT *srcRect;
        IDirect3DSurface9 *dst;
        const RECT *dstRect;
        HRESULT expected;
    } copies[] = {
        // Into a plain surface only from a plain surface, one to one.
        {"plain to plain, one to one", plain, &quarter, plain, &otherQuarter, D3D_OK},
        {"plain to plain, scaled", plain, &quarter, plain, NULL, D3DERR_INVALIDCALL},
        {"target to plain, one to one", rt, &quarter, plain, &otherQuarter, D3DERR_INVALIDCALL},
        {"target to plain, scaled", rt, &quarter, plain, NULL, D3DERR_INVALIDCALL},
        {"render-target texture to plain, one to one", rtLevel, NULL, plain, NULL, D3DERR_INVALIDCALL},
        {"default-pool texture to plain, one to one", dynamicLevel, NULL, plain, NULL, D3DERR_INVALIDCALL},
        {"plain to target, scaled", plain, &quarter, rt, NULL, D3D_OK},
        {"target to a render-target texture, scaled", rt, &quarter, rtLevel, NULL, D3D_OK},
        {"target to a texture that is not a target", rt, NULL, dynamicLevel, NULL, D3DERR_INVALIDCALL},
        {"whole depth surface", depthA, NULL, depthB, NULL, D3D_OK},
        {"part of a depth surface", depthA, &quarter, depthB, &quarter, D3DERR_INVALIDCALL},
        {"depth surfaces of two sizes", depthA, NULL, depthSmall, NULL, D3DERR_INVALIDCALL},
        {"depth surfaces of two formats", depthA, NULL, depth16, NULL, D3DERR_INVALIDCALL},
        {"colour to depth", rt, NULL, depthA, NULL, D3DERR_INVALIDCALL},
    };
    // Every copy uses D3DTEXF_NONE, and a failing line prints its name.
    for (const Copy &k : copies)
        EXPECT_EQ(dev->StretchRect(k.src, k.srcRect, k.dst, k.dstRect, D3DTEXF_NONE), k.expected) << k.name;

    // {4, 4, 8, 8} covers exactly one 4 x 4 DXT block, while {2, 2, 6, 6} cuts across four blocks.
    const RECT blocks = {4, 4, 8, 8}, partBlocks = {2, 2, 6, 6};
    struct Fill {
        const char *name;
        IDirect3DSurface9 *surface;
        const RECT *rect;
        HRESULT expected;
    } fills[] = {
        {"render target", rt, NULL, D3D_OK},
        {"plain surface", plain, NULL, D3D_OK},
        {"render-target texture", rtLevel, NULL, D3D_OK},
        {"default-pool texture that is not a target", dynamicLevel, NULL, D3DERR_INVALIDCALL},
        {"managed texture", managedLevel, NULL, D3DERR_INVALIDCALL},
        {"whole blocks of a DXT surface", dxt, &blocks, D3D_OK},
        {"parts of DXT blocks", dxt, &partBlocks, D3DERR_INVALIDCALL},
        {"depth surface", depthA, NULL, D3DERR_INVALIDCALL},
    };
    for (const Fill &k : fills) EXPECT_EQ(dev->ColorFill(k.surface, k.rect, 0xFFFF0000u), k.expected) << k.name;

    // The filled DXT1 block holds the colour at both ends, every index 0.
    D3DLOCKED_RECT lr;
    ASSERT_EQ(dxt->LockRect(&lr, NULL, D3DLOCK_READONLY), D3D_OK);
    // Each block row is Pitch bytes and each DXT1 block is 8 bytes, so the block at (4, 4) starts
    // Pitch + 8 bytes in. Red 0xFFFF0000 in R5G6B5 is 31 << 11 = 0xF800, stored low byte first.
    const BYTE *block = (const BYTE *)lr.pBits + lr.Pitch + 8;
    const BYTE expectedBlock[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(block, expectedBlock, 8), 0);
    // Byte 1 is the high byte of the first end colour of block (0, 0), which reads 0.
    EXPECT_EQ(((const BYTE *)lr.pBits)[1], 0);   // the block at (0, 0) is untouched
    dxt->UnlockRect();

    // A depth copy carries depth and stencil, and only outside a scene.
    ASSERT_EQ(dev->SetDepthStencilSurface(depthA), D3D_OK);
    // depthA is cleared while set as the device depth surface, so depthB can be compared with
    // known values at (5, 5) after the copy.
    ASSERT_EQ(dev->Clear(0, NULL, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 0.25f, 7), D3D_OK);
    ASSERT_EQ(dev->StretchRect(depthA, NULL, depthB, NULL, D3DTEXF_NONE), D3D_OK);
    const sw::Surface &copied = *static_cast<sw::Surface *>(depthB);
    EXPECT_EQ(copied.depth[5 * 16 + 5], 0.25f);
    EXPECT_EQ(copied.stencil[5 * 16 + 5], 7);
    // The same depth copy is refused inside a scene.
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    EXPECT_EQ(dev->StretchRect(depthA, NULL, depthB, NULL, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    ASSERT_EQ(dev->EndScene(), D3D_OK);
    // The depth surface is unset before the surfaces are released.
    ASSERT_EQ(dev->SetDepthStencilSurface(NULL), D3D_OK);

    for (IDirect3DSurface9 *s : {rt, plain, dxt, rtLevel, dynamicLevel, managedLevel, depthA, depthB, depthSmall,
                                 depth16})
        s->Release();
    rtTexture->Release();
    dynamicTexture->Release();
    managedTexture->Release();
}

TEST_F(D3D9CopyTest, UpdateSurfaceCopiesCompressedLevelsInWholeBlocksOfTheDestination)
{
    IDirect3DTexture9 *src = nullptr, *dst = nullptr;
    // A full chain for 8 x 8 has four levels, and for 16 x 16 five levels (16, 8, 4, 2, 1).
    ASSERT_EQ(dev->CreateTexture(8, 8, 0, 0, D3DFMT_DXT1, D3DPOOL_SYSTEMMEM, &src, NULL), D3D_OK);   // 8, 4, 2, 1
    ASSERT_EQ(dev->CreateTexture(16, 16, 0, 0, D3DFMT_DXT1, D3DPOOL_DEFAULT, &dst, NULL), D3D_OK);  // 16 .. 1
    struct Case {
        const char *name;
        UINT srcLevel, dstLevel;
        POINT at;
        HRESULT expected;
    } cases[] = {
        {"8 x 8 to the corner", 0, 0, {0, 0}, D3D_OK},
        {"8 x 8 one block in", 0, 0, {4, 4}, D3D_OK},
        {"8 x 8 half a block in", 0, 0, {2, 0}, D3DERR_INVALIDCALL},
        {"2 x 2 into 16 x 16", 2, 0, {0, 0}, D3DERR_INVALIDCALL},
        {"2 x 2 into 2 x 2", 2, 3, {0, 0}, D3D_OK},
        {"4 x 4 into 4 x 4", 1, 2, {0, 0}, D3D_OK},
    };
    // A destination point must sit on a 4-pixel block edge, so {2, 0} fails. A 2 x 2 level,
    // smaller than a block, copies only into a destination it fills whole, such as level 3 of the
    // 16 x 16 chain.
    for (const Case &k : cases) {
        IDirect3DSurface9 *from = nullptr, *to = nullptr;
        src->GetSurfaceLevel(k.srcLevel, &from);
        dst->GetSurfaceLevel(k.dstLevel, &to);
        // A null source rectangle copies the whole source level, and each level reference from
        // GetSurfaceLevel is released after the call.
        EXPECT_EQ(dev->UpdateSurface(from, NULL, to, &k.at), k.expected) << k.name;
        from->Release();
        to->Release();
    }
    src->Release();
    dst->Release();
}

}  // namespace
}  // namespace d3d9test

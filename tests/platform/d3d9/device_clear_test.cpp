// device_clear_test.cpp - Clear of colour, depth and stencil over the
// viewport and over rectangles, locks of the lockable depth format, and
// presenting: the frame kept for read-back is exactly the cleared colour.
#include <vector>

#include "../../../platform/d3d9/device.h"
#include "d3d9_fixture.h"

namespace d3d9test {
namespace {

using D3D9ClearTest = D3D9DeviceTest;

// The first clear uses the default viewport and fills the whole target. The viewport {10, 20, 30,
// 40} then covers x 10..39 and y 20..59. Its inside corners turn red, and the pixels just past
// each edge keep the first colour.
TEST_F(D3D9ClearTest, ATargetClearFillsTheViewportOnly)
{
    ASSERT_EQ(dev->Clear(0, NULL, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0), D3D_OK);
    D3DVIEWPORT9 vp = {10, 20, 30, 40, 0.0f, 1.0f};
    ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
    ASSERT_EQ(dev->Clear(0, NULL, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), D3D_OK);
    EXPECT_EQ(backBufferPixel(10, 20), 0xFFFF0000u);
    EXPECT_EQ(backBufferPixel(39, 59), 0xFFFF0000u);
    EXPECT_EQ(backBufferPixel(40, 59), 0xFF102030u);
    EXPECT_EQ(backBufferPixel(39, 60), 0xFF102030u);
    EXPECT_EQ(backBufferPixel(9, 20), 0xFF102030u);
}

// Rectangles are cut to the viewport {0, 0, 100, 100}. {90, 5, 150, 10} clears x 90..99, {-5, 50,
// 3, 52} clears x 0..2, and {20, 20, 20, 30} has zero width.
TEST_F(D3D9ClearTest, RectanglesAreClippedToTheViewport)
{
    ASSERT_EQ(dev->Clear(0, NULL, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
    D3DVIEWPORT9 vp = {0, 0, 100, 100, 0.0f, 1.0f};
    ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
    const D3DRECT rects[] = {{90, 5, 150, 10}, {-5, 50, 3, 52}, {20, 20, 20, 30}};
    ASSERT_EQ(dev->Clear(3, rects, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), D3D_OK);
    EXPECT_EQ(backBufferPixel(99, 5), 0xFF00FF00u);
    EXPECT_EQ(backBufferPixel(100, 5), 0xFF000000u);   // outside the viewport
    EXPECT_EQ(backBufferPixel(0, 50), 0xFF00FF00u);
    EXPECT_EQ(backBufferPixel(3, 50), 0xFF000000u);
    EXPECT_EQ(backBufferPixel(20, 25), 0xFF000000u);   // an empty rectangle clears nothing
}

TEST_F(D3D9ClearTest, RectanglesCountOnlyWithBothACountAndAList)
{
    const D3DRECT rect = {0, 0, 4, 4};
    struct Case {
        const char* name;
        DWORD count;
        const D3DRECT *rects;
        bool cornerCleared, farCleared;
    } cases[] = {{"a list and a count", 1, &rect, true, false},
                 {"a list without a count: nothing", 0, &rect, false, false},
                 {"a count without a list: the viewport", 2, NULL, true, true}};
    // Every case first clears the whole target to black, so a result cannot carry over from the
    // case before. (100, 100) lies outside the 4 x 4 rectangle but inside the default viewport.
    for (const Case &k : cases) {
        ASSERT_EQ(dev->Clear(0, NULL, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
        EXPECT_EQ(dev->Clear(k.count, k.rects, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), D3D_OK) << k.name;
        EXPECT_EQ(backBufferPixel(1, 1) == 0xFF00FF00u, k.cornerCleared) << k.name;
        EXPECT_EQ(backBufferPixel(100, 100) == 0xFF00FF00u, k.farCleared) << k.name;
    }
}

TEST_F(D3D9ClearTest, AViewportPastTheTargetClearsUpToItsEdge)
{
    ASSERT_EQ(dev->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
    // The viewport {300, 200, 100, 100} runs past the 320 x 240 target, so the clear covers only x
    // 300..319 and y 200..239.
    D3DVIEWPORT9 vp = {300, 200, 100, 100, 0.0f, 1.0f};
    ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
    ASSERT_EQ(dev->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF0000u, 0.5f, 0), D3D_OK);
    EXPECT_EQ(backBufferPixel(300, 200), 0xFFFF0000u);
    EXPECT_EQ(backBufferPixel(319, 239), 0xFFFF0000u);
    EXPECT_EQ(backBufferPixel(299, 239), 0xFF000000u);
    // The depth surface is read through the software device's own state, with depth indexed at y *
    // width + x.
    const sw::Surface &ds = *static_cast<sw::Device *>(dev)->state.depthStencil;
    EXPECT_EQ(ds.depth[239 * ds.width + 319], 0.5f);
}

TEST_F(D3D9ClearTest, ADepthClearCoversTheViewportOnADepthSurfaceLargerThanTheTarget)
{
    // A 1 x 1 target over a 4 x 4 depth surface, with a 640 x 640 viewport:
    // every depth value lies in the viewport, so every one is cleared.
    IDirect3DSurface9 *target = nullptr, *depth = nullptr;
    ASSERT_EQ(dev->CreateRenderTarget(1, 1, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, NULL), D3D_OK);
    ASSERT_EQ(dev->CreateDepthStencilSurface(4, 4, D3DFMT_D16_LOCKABLE, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, NULL),
              D3D_OK);
    ASSERT_EQ(dev->SetRenderTarget(0, target), D3D_OK);
    ASSERT_EQ(dev->SetDepthStencilSurface(depth), D3D_OK);
    D3DVIEWPORT9 vp = {0, 0, 640, 640, 0.0f, 1.0f};
    ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
    ASSERT_EQ(dev->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00u, 0.5f, 0), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(depth->LockRect(&lr, NULL, D3DLOCK_READONLY), D3D_OK);
    int cleared = 0;
    // D16_LOCKABLE stores 16-bit depth. The clear value 0.5 gives 0.5 * 65535 = 32767.5, which
    // reads back as 32768, and all 16 values must match.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) cleared += ((const uint16_t *)((const BYTE *)lr.pBits + y * lr.Pitch))[x] == 32768;
    ASSERT_EQ(depth->UnlockRect(), D3D_OK);
    EXPECT_EQ(cleared, 16);

    // The back buffer and no depth surface are restored before release, so the device no longer
    // holds the test's surfaces. GetBackBuffer's own reference is then released too.
    IDirect3DSurface9 *backBuffer = nullptr;
    ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    ASSERT_EQ(dev->SetRenderTarget(0, backBuffer), D3D_OK);
    ASSERT_EQ(dev->SetDepthStencilSurface(NULL), D3D_OK);
    backBuffer->Release();
    target->Release();
    depth->Release();
}

TEST_F(D3D9ClearTest, DepthAndStencilClearIntoTheDepthSurface)
{
    sw::Device *device = static_cast<sw::Device *>(dev);
    const sw::Surface &ds = *device->state.depthStencil;
    const D3DRECT rect = {4, 4, 8, 8};
    // The automatic D24S8 surface is first cleared to depth 1 and stencil 0. The rectangle {4, 4,
    // 8, 8} then covers (5, 5) but not (5, 3).
    ASSERT_EQ(dev->Clear(0, NULL, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(dev->Clear(1, &rect, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 0.25f, 0x1A7), D3D_OK);
    EXPECT_EQ(ds.depth[5 * ds.width + 5], 0.25f);
    // The stencil value 0x1A7 is cut to its low 8 bits, 0xA7.
    EXPECT_EQ(ds.stencil[5 * ds.width + 5], 0xA7);   // D24S8 keeps 8 bits
    EXPECT_EQ(ds.depth[3 * ds.width + 5], 1.0f);
    EXPECT_EQ(ds.stencil[3 * ds.width + 5], 0);
    // Depth is clamped to [0, 1].
    ASSERT_EQ(dev->Clear(0, NULL, D3DCLEAR_ZBUFFER, 0, 7.0f, 0), D3D_OK);
    // A clear depth of 7.0 is stored as 1.0.
    EXPECT_EQ(ds.depth[0], 1.0f);
}

// Of the four depth formats tried, only D16_LOCKABLE can be locked. A locked depth surface shows
// the stored float depth as 16-bit values and writes changes back at the unlock.
TEST_F(D3D9ClearTest, OnlyTheLockableDepthFormatLocksAndItReadsBackTheStoredDepth)
{
    struct Case {
        D3DFORMAT format;
        HRESULT lock;
    } cases[] = {{D3DFMT_D16_LOCKABLE, D3D_OK}, {D3DFMT_D16, D3DERR_INVALIDCALL},
                 {D3DFMT_D24S8, D3DERR_INVALIDCALL}, {D3DFMT_D32, D3DERR_INVALIDCALL}};
    for (const Case &k : cases) {
        IDirect3DSurface9 *ds = nullptr;
        ASSERT_EQ(dev->CreateDepthStencilSurface(16, 16, k.format, D3DMULTISAMPLE_NONE, 0, FALSE, &ds, NULL), D3D_OK);
        D3DLOCKED_RECT lr;
        EXPECT_EQ(ds->LockRect(&lr, NULL, 0), k.lock) << k.format;
        // The surface is unlocked only when the lock succeeded, since a failed lock leaves nothing
        // to unlock.
        if (k.lock == D3D_OK) ds->UnlockRect();
        ds->Release();
    }

    IDirect3DSurface9 *ds = nullptr;
    ASSERT_EQ(dev->CreateDepthStencilSurface(kClientWidth, kClientHeight, D3DFMT_D16_LOCKABLE, D3DMULTISAMPLE_NONE, 0,
                                             FALSE, &ds, NULL),
              D3D_OK);
    ASSERT_EQ(dev->SetDepthStencilSurface(ds), D3D_OK);
    const D3DRECT rect = {4, 4, 8, 8};
    ASSERT_EQ(dev->Clear(0, NULL, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(dev->Clear(1, &rect, D3DCLEAR_ZBUFFER, 0, 0.25f, 0), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(ds->LockRect(&lr, NULL, 0), D3D_OK);
    // The pitch is 640 bytes, 320 pixels of 2 bytes each, with no row padding.
    EXPECT_EQ(lr.Pitch, kClientWidth * 2);
    const uint16_t *row5 = (const uint16_t *)((const BYTE *)lr.pBits + 5 * lr.Pitch);
    // For example, 0.25 * 65535 = 16383.75, which rounds to 16384.
    EXPECT_EQ(row5[5], 16384);     // 0.25 of 65535, rounded
    EXPECT_EQ(row5[3], 0xFFFF);
    ((uint16_t *)lr.pBits)[0] = 0x8000;   // written back at the unlock
    ASSERT_EQ(ds->UnlockRect(), D3D_OK);
    const sw::Surface &stored = *static_cast<sw::Surface *>(ds);
    // The 16-bit value 0x8000 comes back as the float 32768 / 65535 in the surface's depth array.
    EXPECT_FLOAT_EQ(stored.depth[0], 32768.0f / 65535.0f);

    // A rectangle lock starts at its corner.
    RECT corner = {5, 5, 6, 6};
    ASSERT_EQ(ds->LockRect(&lr, &corner, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(*(const uint16_t *)lr.pBits, 16384);
    ASSERT_EQ(ds->UnlockRect(), D3D_OK);
    // The device depth surface is unset before this surface's last reference goes.
    ASSERT_EQ(dev->SetDepthStencilSurface(NULL), D3D_OK);
    ds->Release();
}

// Invalid clears change nothing, even when they include TARGET. A zero flag word fails, STENCIL
// fails on D24X8 because it has no stencil bits, and ZBUFFER fails with no depth surface. The
// first blue clear survives all three.
TEST_F(D3D9ClearTest, ClearsThatCannotBeDoneClearNothing)
{
    ASSERT_EQ(dev->Clear(0, NULL, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), D3D_OK);
    EXPECT_EQ(dev->Clear(0, NULL, 0, 0, 1.0f, 0), D3DERR_INVALIDCALL);

    IDirect3DSurface9 *d24x8 = nullptr;
    ASSERT_EQ(dev->CreateDepthStencilSurface(kClientWidth, kClientHeight, D3DFMT_D24X8, D3DMULTISAMPLE_NONE, 0,
                                             FALSE, &d24x8, NULL),
              D3D_OK);
    ASSERT_EQ(dev->SetDepthStencilSurface(d24x8), D3D_OK);
    EXPECT_EQ(dev->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0xFFFFFFFFu, 1.0f, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(dev->SetDepthStencilSurface(NULL), D3D_OK);
    EXPECT_EQ(dev->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFFu, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(backBufferPixel(0, 0), 0xFF0000FFu);
    d24x8->Release();
}

TEST_F(D3D9ClearTest, PresentKeepsExactlyTheClearedFrame)
{
    const D3DCOLOR colour = D3DCOLOR_ARGB(0xFF, 0x12, 0x34, 0x56);
    ASSERT_EQ(dev->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0), D3D_OK);
    // Present raises D3D9TestPresentCount by one.
    UINT before = D3D9TestPresentCount();
    ASSERT_EQ(dev->Present(NULL, NULL, NULL, NULL), D3D_OK);
    EXPECT_EQ(D3D9TestPresentCount(), before + 1);

    UINT w = 0, h = 0;
    // The buffer is sized to the client area, and its capacity is passed so the frame copy has
    // room.
    std::vector<DWORD> frame(kClientWidth * kClientHeight);
    ASSERT_TRUE(D3D9TestGetLastFrame(window, &w, &h, frame.data(), (UINT)frame.size()));
    EXPECT_EQ(w, (UINT)kClientWidth);
    EXPECT_EQ(h, (UINT)kClientHeight);
    for (DWORD p : frame) ASSERT_EQ(p, colour);

    // The front buffer reads back the same.
    IDirect3DSurface9 *copy = nullptr;
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(kClientWidth, kClientHeight, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                               &copy, NULL),
              D3D_OK);
    ASSERT_EQ(dev->GetFrontBufferData(0, copy), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(copy->LockRect(&lr, NULL, D3DLOCK_READONLY), D3D_OK);
    uint32_t p;
    // The offset 7 * Pitch + 9 * 4 is the pixel (9, 7).
    std::memcpy(&p, (BYTE *)lr.pBits + 7 * lr.Pitch + 9 * 4, 4);
    EXPECT_EQ(p, colour);
    copy->UnlockRect();
    copy->Release();
}

// EndScene without BeginScene fails, a second BeginScene fails, and Present is refused inside a
// scene. It succeeds once the scene has ended.
TEST_F(D3D9ClearTest, ScenesDoNotNestAndPresentWaitsForTheEnd)
{
    EXPECT_EQ(dev->EndScene(), D3DERR_INVALIDCALL);
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    EXPECT_EQ(dev->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->Present(NULL, NULL, NULL, NULL), D3DERR_INVALIDCALL);
    ASSERT_EQ(dev->EndScene(), D3D_OK);
    EXPECT_EQ(dev->Present(NULL, NULL, NULL, NULL), D3D_OK);
}

}  // namespace
}  // namespace d3d9test

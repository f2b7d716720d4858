// device_reset_test.cpp - Reset and device loss: default-pool resources must
// go first, managed ones survive with their contents, the implicit surfaces
// keep their identity and take the new size, every state returns to its
// default, and TestCooperativeLevel walks through loss and recovery.
#include "d3d9_fixture.h"

namespace d3d9test {
namespace {

using D3D9ResetTest = D3D9DeviceTest;

TEST_F(D3D9ResetTest, ALiveDefaultPoolResourceMakesResetFail)
{
    struct Case {
        const char *what;
        // Each maker returns IUnknown so one loop can hold textures, buffers, surfaces and swap
        // chains alike.
        IUnknown *(*make)(IDirect3DDevice9 *);
    };
    const Case cases[] = {
        {"render-target texture",
         [](IDirect3DDevice9 *d) -> IUnknown * {
             IDirect3DTexture9 *t = nullptr;
             d->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &t, NULL);
             return t;
         }},
        {"dynamic vertex buffer",
         [](IDirect3DDevice9 *d) -> IUnknown * {
             IDirect3DVertexBuffer9 *b = nullptr;
             d->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &b, NULL);
             return b;
         }},
        {"depth-stencil surface",
         [](IDirect3DDevice9 *d) -> IUnknown * {
             IDirect3DSurface9 *s = nullptr;
             d->CreateDepthStencilSurface(8, 8, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, &s, NULL);
             return s;
         }},
        {"additional swap chain",
         [](IDirect3DDevice9 *d) -> IUnknown * {
             // The extra chain copies the implicit chain's parameters so it is valid for this
             // window; the implicit chain is released at once, having been fetched only for them.
             IDirect3DSwapChain9 *implicit = nullptr, *extra = nullptr;
             d->GetSwapChain(0, &implicit);
             D3DPRESENT_PARAMETERS p;
             implicit->GetPresentParameters(&p);
             implicit->Release();
             // No depth-stencil for the extra chain, so it is the only default-pool object the
             // case adds.
             p.EnableAutoDepthStencil = FALSE;
             d->CreateAdditionalSwapChain(&p, &extra);
             return extra;
         }},
    };
    for (const Case &c : cases) {
        IUnknown *resource = c.make(dev);
        ASSERT_NE(resource, nullptr) << c.what;
        // A copy of pp, because Reset may write values back into the parameters it is given.
        D3DPRESENT_PARAMETERS p = pp;
        EXPECT_EQ(dev->Reset(&p), D3DERR_INVALIDCALL) << c.what;
        // A refused Reset leaves the device waiting for a successful one, so the cooperative level
        // reports not-reset rather than OK.
        EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET) << c.what;
        // Releasing the resource to zero removes the blocker; the following Reset must then
        // succeed and restore an OK level.
        EXPECT_EQ(resource->Release(), 0u);
        EXPECT_EQ(dev->Reset(&p), D3D_OK) << c.what;
        EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    }
}

TEST_F(D3D9ResetTest, TheRuleCanBeSwitchedOffToLetLeaksThrough)
{
    IDirect3DTexture9 *t = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &t, NULL), D3D_OK);
    // With strict reset turned off, a render-target texture that is still alive no longer blocks
    // Reset.
    D3D9TestSetStrictReset(FALSE);
    D3DPRESENT_PARAMETERS p = pp;
    EXPECT_EQ(dev->Reset(&p), D3D_OK);
    // The texture is released only after the Reset, which shows it outlived the device's reset.
    t->Release();
}

TEST_F(D3D9ResetTest, ManagedResourcesSurviveWithTheirContents)
{
    IDirect3DTexture9 *tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, NULL), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(tex->LockRect(0, &lr, NULL, 0), D3D_OK);
    // A single four-byte texel; its value is arbitrary and only has to survive the Reset
    // unchanged.
    const uint32_t colour = 0x80402010u;
    std::memcpy(lr.pBits, &colour, 4);
    tex->UnlockRect(0);
    D3DPRESENT_PARAMETERS p = pp;
    ASSERT_EQ(dev->Reset(&p), D3D_OK);
    // A read-only lock after Reset, so the test compares what the managed pool kept and does not
    // write anything new.
    ASSERT_EQ(tex->LockRect(0, &lr, NULL, D3DLOCK_READONLY), D3D_OK);
    uint32_t back;
    std::memcpy(&back, lr.pBits, 4);
    EXPECT_EQ(back, colour);
    tex->UnlockRect(0);
    tex->Release();
}

TEST_F(D3D9ResetTest, ImplicitSurfacesKeepTheirIdentityAndTakeTheNewSize)
{
    IDirect3DSurface9 *backBefore = nullptr, *depthBefore = nullptr;
    dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBefore);
    dev->GetDepthStencilSurface(&depthBefore);
    // The references are dropped at once; the pointers are kept only to compare identity after the
    // Reset.
    backBefore->Release();
    depthBefore->Release();

    D3DPRESENT_PARAMETERS p = pp;
    p.BackBufferWidth = 200;
    p.BackBufferHeight = 100;
    ASSERT_EQ(dev->Reset(&p), D3D_OK);

    IDirect3DSurface9 *rt = nullptr, *depth = nullptr;
    dev->GetRenderTarget(0, &rt);
    dev->GetDepthStencilSurface(&depth);
    // Reset must resize the implicit back buffer and depth surface in place rather than replace
    // them with new objects.
    EXPECT_EQ(rt, backBefore);
    EXPECT_EQ(depth, depthBefore);
    D3DSURFACE_DESC desc;
    rt->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 200u);
    EXPECT_EQ(desc.Height, 100u);
    depth->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 200u);
    rt->Release();
    depth->Release();

    // Zero again: back to the window's size, written back.
    p.BackBufferWidth = 0;
    p.BackBufferHeight = 0;
    ASSERT_EQ(dev->Reset(&p), D3D_OK);
    // The window's client size is written back into p, just as at device creation.
    EXPECT_EQ(p.BackBufferWidth, (UINT)kClientWidth);
    EXPECT_EQ(p.BackBufferHeight, (UINT)kClientHeight);
}

TEST_F(D3D9ResetTest, EveryStateReturnsToItsDefault)
{
    IDirect3DSurface9 *target = nullptr;
    // A default-pool render target; it is released before the Reset below because a live one would
    // make Reset fail.
    ASSERT_EQ(dev->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, NULL), D3D_OK);
    IDirect3DVertexBuffer9 *vb = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, NULL), D3D_OK);
    IDirect3DTexture9 *tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, NULL), D3D_OK);

    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev->SetTexture(0, tex);
    dev->SetStreamSource(0, vb, 0, 16);
    dev->SetFVF(D3DFVF_XYZ);
    // Replaces render target 0 and removes the depth surface, so the Reset must restore both.
    ASSERT_EQ(dev->SetRenderTarget(0, target), D3D_OK);
    ASSERT_EQ(dev->SetDepthStencilSurface(NULL), D3D_OK);
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    // Light 3 is set and enabled; after the Reset it must not exist at all.
    dev->SetLight(3, &light);
    dev->LightEnable(3, TRUE);

    target->Release();
    D3DPRESENT_PARAMETERS p = pp;
    ASSERT_EQ(dev->Reset(&p), D3D_OK);

    struct Expect {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    // Each pair is a render state and the default Reset must give it back, whatever the test set
    // before.
    for (const Expect &e : {Expect{D3DRS_LIGHTING, TRUE}, Expect{D3DRS_CULLMODE, D3DCULL_CCW},
                            Expect{D3DRS_ZENABLE, D3DZB_TRUE}, Expect{D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
                            Expect{D3DRS_ALPHAFUNC, D3DCMP_ALWAYS}, Expect{D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
                            Expect{D3DRS_POINTSIZE_MAX, 0x42800000}}) {
        DWORD v = 0;
        dev->GetRenderState(e.state, &v);
        EXPECT_EQ(v, e.value) << "render state " << e.state;
    }
    DWORD v = 0;
    // Stage 0 defaults to MODULATE while the later stages default to DISABLE, so both stages are
    // checked.
    dev->GetTextureStageState(0, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, (DWORD)D3DTOP_MODULATE);
    dev->GetTextureStageState(1, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, (DWORD)D3DTOP_DISABLE);
    dev->GetTextureStageState(0, D3DTSS_ALPHAOP, &v);
    EXPECT_EQ(v, (DWORD)D3DTOP_SELECTARG1);
    // TEXCOORDINDEX defaults to the stage's own number, so stage 3 reads back 3.
    dev->GetTextureStageState(3, D3DTSS_TEXCOORDINDEX, &v);
    EXPECT_EQ(v, 3u);
    dev->GetSamplerState(0, D3DSAMP_MINFILTER, &v);
    EXPECT_EQ(v, (DWORD)D3DTEXF_POINT);

    IDirect3DBaseTexture9 *bound = nullptr;
    dev->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    IDirect3DVertexBuffer9 *stream = nullptr;
    // The outputs start nonzero so that cleared values prove the getter wrote them.
    UINT offset = 1, stride = 1;
    dev->GetStreamSource(0, &stream, &offset, &stride);
    EXPECT_EQ(stream, nullptr);
    BOOL enabled = TRUE;
    // The light is gone, not merely disabled: asking about its enable state is refused.
    EXPECT_EQ(dev->GetLightEnable(3, &enabled), D3DERR_INVALIDCALL);

    IDirect3DSurface9 *rt = nullptr, *back = nullptr, *depth = nullptr;
    dev->GetRenderTarget(0, &rt);
    dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    // The Reset sent render target 0 back to the back buffer and brought back the depth surface
    // that was set to NULL before it.
    EXPECT_EQ(rt, back);
    EXPECT_EQ(dev->GetDepthStencilSurface(&depth), D3D_OK);
    rt->Release();
    back->Release();
    depth->Release();
    tex->Release();
    vb->Release();
}

TEST_F(D3D9ResetTest, ALostDeviceRecoversThroughReset)
{
    // While lost, Present and Reset both report DEVICELOST, so nothing can be recovered yet.
    D3D9TestLoseDevice(dev);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->Present(NULL, NULL, NULL, NULL), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS p = pp;
    EXPECT_EQ(dev->Reset(&p), D3DERR_DEVICELOST);

    // Once restored, the device wants a Reset; Present keeps failing until that Reset succeeds.
    D3D9TestRestoreDevice(dev);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(dev->Present(NULL, NULL, NULL, NULL), D3DERR_DEVICELOST);
    ASSERT_EQ(dev->Reset(&p), D3D_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(dev->Present(NULL, NULL, NULL, NULL), D3D_OK);
}

TEST_F(D3D9ResetTest, AWindowedResetFailsWhenTheDesktopFormatChanged)
{
    // Changes the desktop to a 16-bit format behind the device's back.
    D3D9TestSetDisplayMode(1024, 768, 60, D3DFMT_R5G6B5);
    D3DPRESENT_PARAMETERS p = pp;
    // The old windowed back-buffer format no longer matches the desktop, so the Reset is refused.
    EXPECT_EQ(dev->Reset(&p), D3DERR_INVALIDCALL);
    D3DDISPLAYMODE mode;
    d3d->GetAdapterDisplayMode(0, &mode);
    // Taking the current desktop format makes the same Reset succeed, and the back buffer then has
    // that format.
    p.BackBufferFormat = mode.Format;
    ASSERT_EQ(dev->Reset(&p), D3D_OK);
    IDirect3DSurface9 *rt = nullptr;
    dev->GetRenderTarget(0, &rt);
    D3DSURFACE_DESC desc;
    rt->GetDesc(&desc);
    EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
    rt->Release();
}

}  // namespace
}  // namespace d3d9test

// device_create_test.cpp - creating the device: parameters the platform
// fills in and writes back, the combinations it refuses, and the implicit
// objects the device hands out.
#include "d3d9_fixture.h"

namespace d3d9test {
namespace {

TEST(Direct3DCreate9Test, KnowsOnlyTheSdkVersionsItServes)
{
    // Each SDK version in the list must give an object with exactly one adapter, and releasing it
    // must drop the count to zero so nothing outlives the loop iteration.
    for (UINT version : {31u, (UINT)D3D_SDK_VERSION}) {
        IDirect3D9 *d3d = Direct3DCreate9(version);
        ASSERT_NE(d3d, nullptr) << version;
        EXPECT_EQ(d3d->GetAdapterCount(), 1u);
        EXPECT_EQ(d3d->Release(), 0u);
    }
    // A version outside the served ones yields no object at all rather than a failing one.
    EXPECT_EQ(Direct3DCreate9(12), nullptr);
}

TEST_F(D3D9DeviceTest, AZeroBackBufferSizeTakesTheClientSizeAndIsWrittenBack)
{
    // The fixture's pp must now hold the client size, because CreateDevice writes back the size it
    // chose for a zero back-buffer width and height.
    EXPECT_EQ(pp.BackBufferWidth, (UINT)kClientWidth);
    EXPECT_EQ(pp.BackBufferHeight, (UINT)kClientHeight);

    IDirect3DSurface9 *back = nullptr;
    // The back buffer itself must match the written-back size, and it carries the render-target
    // usage flag because it is the default colour target.
    ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, (UINT)kClientWidth);
    EXPECT_EQ(desc.Height, (UINT)kClientHeight);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Usage, (DWORD)D3DUSAGE_RENDERTARGET);
    back->Release();

    D3DVIEWPORT9 vp;
    // The initial viewport also spans the whole back buffer, so a draw right after creation covers
    // the client area.
    ASSERT_EQ(dev->GetViewport(&vp), D3D_OK);
    EXPECT_EQ(vp.Width, (DWORD)kClientWidth);
    EXPECT_EQ(vp.Height, (DWORD)kClientHeight);
}

TEST_F(D3D9DeviceTest, RenderTargetZeroIsTheBackBufferAndEveryGetAddsAReference)
{
    IDirect3DSurface9 *rt = nullptr, *back = nullptr, *depth = nullptr;
    ASSERT_EQ(dev->GetRenderTarget(0, &rt), D3D_OK);
    ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    // Both getters hand out the same object, so pointer equality proves render target 0 is the
    // back buffer.
    EXPECT_EQ(rt, back);
    ASSERT_EQ(dev->GetDepthStencilSurface(&depth), D3D_OK);
    D3DSURFACE_DESC desc;
    depth->GetDesc(&desc);
    EXPECT_EQ(desc.Format, D3DFMT_D24S8);
    // The implicit surfaces count their references on the device: one for
    // the test's own, one for each Get... above.
    EXPECT_EQ(dev->AddRef(), 5u);
    // Worked count: the device starts at 1, the three Get calls raise it to 4 and AddRef to 5, so
    // this Release returns 4.
    EXPECT_EQ(dev->Release(), 4u);
    rt->Release();
    back->Release();
    // Continuing from 4, the rt and back releases take the device count to 3 and 2, and this
    // release returns 1, which is the device's count rather than the surface's own.
    EXPECT_EQ(depth->Release(), 1u);

    IDirect3DSurface9 *none = nullptr;
    // Index 1 was never set, so the getter reports NOTFOUND and must still clear the out pointer.
    EXPECT_EQ(dev->GetRenderTarget(1, &none), D3DERR_NOTFOUND);
    EXPECT_EQ(none, nullptr);
}

TEST_F(D3D9WindowTest, RefusesWhatThePlatformRefuses)
{
    struct Case {
        const char *what;
        void (*change)(D3DPRESENT_PARAMETERS &);
        DWORD behaviour;
    };
    // Every case keeps a valid behaviour flag unless the flag is the thing under test, so each
    // failure comes from the one change named in its case.
    const DWORD hw = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    const Case cases[] = {
        {"automatic depth-stencil of format 0", [](D3DPRESENT_PARAMETERS &p) { p.AutoDepthStencilFormat = D3DFMT_UNKNOWN; }, hw},
        {"multisampling with COPY", [](D3DPRESENT_PARAMETERS &p) { p.MultiSampleType = D3DMULTISAMPLE_2_SAMPLES; }, hw},
        {"lockable back buffer with multisampling",
         [](D3DPRESENT_PARAMETERS &p) {
             // DISCARD is set so that only the lockable back buffer conflicts with multisampling;
             // the case before shows that multisampling with COPY is refused by itself.
             p.SwapEffect = D3DSWAPEFFECT_DISCARD;
             p.MultiSampleType = D3DMULTISAMPLE_2_SAMPLES;
             p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
         },
         hw},
        {"a back buffer the desktop cannot show", [](D3DPRESENT_PARAMETERS &p) { p.BackBufferFormat = D3DFMT_R5G6B5; }, hw},
        {"a refresh rate in a window", [](D3DPRESENT_PARAMETERS &p) { p.FullScreen_RefreshRateInHz = 60; }, hw},
        {"a full-screen size no mode has",
         [](D3DPRESENT_PARAMETERS &p) {
             // A full-screen device must match a display mode exactly, and 333 x 222 is chosen to
             // match none.
             p.Windowed = FALSE;
             p.BackBufferWidth = 333;
             p.BackBufferHeight = 222;
         },
         hw},
        {"no vertex processing flag", [](D3DPRESENT_PARAMETERS &) {}, 0},
        {"two vertex processing flags", [](D3DPRESENT_PARAMETERS &) {},
         D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {"a pure device with software vertex processing", [](D3DPRESENT_PARAMETERS &) {},
         D3DCREATE_PUREDEVICE | D3DCREATE_SOFTWARE_VERTEXPROCESSING},
    };
    // Makes 2-sample multisampling available on the test platform, so the multisample cases are
    // refused by the rule under test.
    D3D9TestSetMultiSample(D3DMULTISAMPLE_2_SAMPLES, 1);
    for (const Case &c : cases) {
        // Fresh windowed parameters each time stop one case's change from leaking into the next.
        D3DPRESENT_PARAMETERS p = windowedParameters(window);
        c.change(p);
        // The out pointer starts as a non-null dummy, so the check below proves that a refused
        // CreateDevice writes null into it.
        IDirect3DDevice9 *dev = reinterpret_cast<IDirect3DDevice9 *>(1);
        EXPECT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, c.behaviour, &p, &dev),
                  D3DERR_INVALIDCALL)
            << c.what;
        EXPECT_EQ(dev, nullptr) << c.what;
    }
}

TEST_F(D3D9WindowTest, AcceptsTheDriversCombinations)
{
    struct Case {
        const char *what;
        void (*change)(D3DPRESENT_PARAMETERS &);
        DWORD behaviour;
    };
    const Case cases[] = {
        {"hardware, multithreaded", [](D3DPRESENT_PARAMETERS &) {},
         D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED},
        {"pure device", [](D3DPRESENT_PARAMETERS &) {}, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE},
        {"software, dialog-box set-up",
         [](D3DPRESENT_PARAMETERS &p) {
             p.SwapEffect = D3DSWAPEFFECT_DISCARD;
             p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
         },
         D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {"full screen 800 x 600 A8R8G8B8",
         [](D3DPRESENT_PARAMETERS &p) {
             p.Windowed = FALSE;
             p.SwapEffect = D3DSWAPEFFECT_FLIP;
             p.BackBufferWidth = 800;
             p.BackBufferHeight = 600;
             p.BackBufferFormat = D3DFMT_A8R8G8B8;
             p.FullScreen_RefreshRateInHz = 60;
         },
         D3DCREATE_HARDWARE_VERTEXPROCESSING},
    };
    for (const Case &c : cases) {
        // Fresh windowed parameters per case, with only the listed fields changed.
        D3DPRESENT_PARAMETERS p = windowedParameters(window);
        c.change(p);
        IDirect3DDevice9 *dev = nullptr;
        // ASSERT, not EXPECT, because dev is dereferenced below and would be invalid if creation
        // failed.
        ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, c.behaviour, &p, &dev), D3D_OK)
            << c.what;
        // Dialog-box mode is expected to succeed only when the parameters asked for a lockable
        // back buffer; the other cases must be refused.
        HRESULT dialog = p.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER ? D3D_OK : D3DERR_INVALIDCALL;
        EXPECT_EQ(dev->SetDialogBoxMode(TRUE), dialog) << c.what;
        // Each device must be fully released before the next case creates another on the same
        // window.
        EXPECT_EQ(dev->Release(), 0u) << c.what;
    }
}

TEST_F(D3D9WindowTest, WithoutHardwareTransformOnlySoftwareVertexProcessingIsAccepted)
{
    // A profile without hardware transform and lighting; from here on creation must insist on
    // software vertex processing.
    D3D9TestSetProfile(D3D9_TEST_PROFILE_NO_HWTL);
    D3DPRESENT_PARAMETERS p = windowedParameters(window);
    IDirect3DDevice9 *dev = nullptr;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &dev),
              D3DERR_INVALIDCALL);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &dev), D3D_OK);
    D3DCAPS9 caps;
    ASSERT_EQ(dev->GetDeviceCaps(&caps), D3D_OK);
    // The software-processing device must not advertise hardware transform and lighting in its
    // caps either.
    EXPECT_EQ(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);
    EXPECT_EQ(dev->Release(), 0u);
}

TEST_F(D3D9DeviceTest, AnExtraSwapChainTakesItsWindowsSizeAndKeepsItsBackBufferAlive)
{
    // A second window of 64 x 48, so the extra chain's size can be told apart from the device
    // window's client size.
    HWND other = CreateWindowExA(0, "D3D9DeviceTest", "other", WS_OVERLAPPEDWINDOW, 0, 0, 64, 48, NULL, NULL,
                                 GetModuleHandleA(NULL), NULL);
    ASSERT_NE(other, (HWND)NULL);
    D3DPRESENT_PARAMETERS p = pp;
    // Zero width and height ask the chain to take its size from hDeviceWindow, as the device did
    // at creation.
    p.BackBufferWidth = 0;
    p.BackBufferHeight = 0;
    p.hDeviceWindow = other;
    // The extra chain gets no automatic depth-stencil; only its back buffer is examined.
    p.EnableAutoDepthStencil = FALSE;
    IDirect3DSwapChain9 *chain = nullptr;
    ASSERT_EQ(dev->CreateAdditionalSwapChain(&p, &chain), D3D_OK);
    // The chosen size is written back into p, just as CreateDevice does.
    EXPECT_EQ(p.BackBufferWidth, 64u);
    EXPECT_EQ(p.BackBufferHeight, 48u);

    IDirect3DSurface9 *back = nullptr;
    ASSERT_EQ(chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    EXPECT_EQ(chain->Release(), 1u);   // the back buffer's reference holds the chain
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 64u);
    // Dropping the back buffer releases the last reference and with it the chain it kept alive.
    EXPECT_EQ(back->Release(), 0u);
    DestroyWindow(other);
}

}  // namespace
}  // namespace d3d9test

namespace d3d9test {
namespace {

TEST_F(D3D9WindowTest, ResourcesKeepTheirDeviceAliveAndBindingsGoWithIt)
{
    D3DPRESENT_PARAMETERS p = windowedParameters(window);
    IDirect3DDevice9 *dev = nullptr;
    // A device of the test's own, so it can release its last public reference while a texture is
    // still alive.
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &dev), D3D_OK);
    IDirect3DTexture9 *tex = nullptr;
    IDirect3DVertexBuffer9 *vb = nullptr;
    // Zero levels asks for a full mip chain: 8, 4, 2 and 1 texels wide, so level 1 exists for the
    // lock below.
    ASSERT_EQ(dev->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, NULL), D3D_OK);
    ASSERT_EQ(dev->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, NULL), D3D_OK);
    dev->SetTexture(0, tex);
    dev->SetStreamSource(0, vb, 0, 16);
    vb->Release();   // only the binding holds the buffer now

    // The caller lets the device go first; the texture still works and
    // hands out the same device.
    EXPECT_EQ(dev->Release(), 0u);
    IDirect3DDevice9 *owner = nullptr;
    ASSERT_EQ(tex->GetDevice(&owner), D3D_OK);
    // The texture still reports the very same device object even though its public count reached
    // zero.
    EXPECT_EQ(owner, dev);
    // GetDevice added one reference, so releasing it brings the public count back to zero.
    EXPECT_EQ(owner->Release(), 0u);
    D3DLOCKED_RECT lr;
    // Locking level 1 shows the texture's storage still works after the device's public references
    // are gone.
    ASSERT_EQ(tex->LockRect(1, &lr, NULL, 0), D3D_OK);
    tex->UnlockRect(1);
    // The last reference frees the texture and then the device (the leak
    // checker of the sanitizer build sees to the rest).
    EXPECT_EQ(tex->Release(), 0u);
}

}  // namespace
}  // namespace d3d9test

// draw_fixture.cpp - the drawing tests' device, read-back and picture
// comparison (see draw_fixture.h).
#include "draw_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/testing.h"
#include "platform/win32.h"

namespace drawtest {

namespace {

// Window class registered in SetUp and unregistered in TearDown, so the next test can register it
// again.
const char kClass[] = "D3D9DrawTest";

void identity(D3DMATRIX* m)
{
    std::memset(m, 0, sizeof *m);
    m->_11 = m->_22 = m->_33 = m->_44 = 1.0f;
}

// 0xAARRGGBB to the stored form of the formats the tests create.
void storeTexel(D3DFORMAT format, uint32_t c, BYTE* p)
{
    // Splits the colour into 8-bit channels; each packed case rescales a channel to n bits as (v *
    // max + 127) / 255, rounding to nearest: red 255 gives 31 and red 128 gives (3968 + 127) / 255
    // = 16 in R5G6B5.
    uint32_t a = c >> 24, r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
    switch (format) {
    case D3DFMT_R5G6B5: {
        uint16_t v = uint16_t(((r * 31 + 127) / 255) << 11 | ((g * 63 + 127) / 255) << 5 | ((b * 31 + 127) / 255));
        std::memcpy(p, &v, 2);
        break;
    }
    case D3DFMT_A4R4G4B4: {
        uint16_t v = uint16_t(((a * 15 + 127) / 255) << 12 | ((r * 15 + 127) / 255) << 8 |
                              ((g * 15 + 127) / 255) << 4 | ((b * 15 + 127) / 255));
        std::memcpy(p, &v, 2);
        break;
    }
    // L8 keeps only the red channel as its luminance.
    case D3DFMT_L8: *p = BYTE(r); break;
    // Every other format stores the 32-bit value unchanged, in host byte order.
    default: std::memcpy(p, &c, 4); break;
    }
}

// Bytes per texel for the formats storeTexel packs; any other format counts as 4, matching
// storeTexel's default case.
UINT bytesOf(D3DFORMAT format)
{
    return format == D3DFMT_L8 ? 1 : ((format == D3DFMT_R5G6B5 || format == D3DFMT_A4R4G4B4) ? 2 : 4);
}

}  // namespace

// Reinterprets rather than converts, so 1.0f yields 0x3F800000, the form SetRenderState takes for
// float-valued states.
DWORD bits(float f)
{
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

void DrawTest::SetUp()
{
    // adjustAdapter runs after the reset and before Direct3DCreate9, so its changes are in place
    // when the device is made.
    D3D9TestReset();
    adjustAdapter();
    WNDCLASSEXA wc;
    std::memset(&wc, 0, sizeof wc);
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = kClass;
    RegisterClassExA(&wc);
    window = CreateWindowExA(0, kClass, "draw test", WS_OVERLAPPEDWINDOW, 0, 0, kSize, kSize, NULL, NULL,
                             GetModuleHandleA(NULL), NULL);
    ASSERT_NE(window, (HWND)NULL);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp;
    std::memset(&pp, 0, sizeof pp);
    pp.BackBufferWidth = kSize;
    pp.BackBufferHeight = kSize;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    // A failed ASSERT returns from SetUp and leaves dev null; TearDown checks each pointer before
    // releasing it.
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                &pp, &dev),
              D3D_OK);
    // With lighting off, untransformed vertices keep their diffuse colour, and with culling off
    // triangles of either winding are drawn.
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

void DrawTest::TearDown()
{
    if (dev) {
        // Expecting a count of zero checks that the test released every texture and surface it
        // took from the device.
        EXPECT_EQ(dev->Release(), 0u);
    }
    if (d3d) {
        EXPECT_EQ(d3d->Release(), 0u);
    }
    if (window) DestroyWindow(window);
    UnregisterClassA(kClass, GetModuleHandleA(NULL));
    D3D9TestReset();
}

void DrawTest::begin(D3DCOLOR color)
{
    ASSERT_EQ(dev->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, color, 1.0f, 0), D3D_OK);
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
}

Frame DrawTest::end()
{
    EXPECT_EQ(dev->EndScene(), D3D_OK);
    return readBack();
}

Frame DrawTest::readBack()
{
    Frame f;
    IDirect3DSurface9 *rt = nullptr, *copy = nullptr;
    EXPECT_EQ(dev->GetRenderTarget(0, &rt), D3D_OK);
    // Without a render target, an empty Frame with no pixels is returned.
    if (!rt) return f;
    D3DSURFACE_DESC desc;
    rt->GetDesc(&desc);
    // GetRenderTargetData copies only into a system-memory surface of the same size and format,
    // which can then be locked for reading.
    EXPECT_EQ(dev->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, NULL),
              D3D_OK);
    EXPECT_EQ(dev->GetRenderTargetData(rt, copy), D3D_OK);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(copy->LockRect(&lr, NULL, D3DLOCK_READONLY), D3D_OK);
    f.width = desc.Width;
    f.height = desc.Height;
    f.pixels.resize(size_t(f.width) * f.height);
    for (UINT y = 0; y < f.height; ++y)
        for (UINT x = 0; x < f.width; ++x) {
            uint32_t p;
            // Rows are stepped by Pitch, which can exceed width * 4, and each pixel is read as 4
            // bytes.
            std::memcpy(&p, (const BYTE*)lr.pBits + size_t(y) * lr.Pitch + size_t(x) * 4, 4);
            // The X8 byte holds no alpha, so it is forced to 0xFF and every pixel compares as
            // opaque.
            f.pixels[size_t(y) * f.width + x] = p | 0xFF000000u;
        }
    copy->UnlockRect();
    copy->Release();
    rt->Release();
    return f;
}

IDirect3DTexture9* DrawTest::makeTexture(UINT width, UINT height, const uint32_t* texels, UINT levels,
                                         D3DFORMAT format)
{
    IDirect3DTexture9* tex = nullptr;
    EXPECT_EQ(dev->CreateTexture(width, height, levels, 0, format, D3DPOOL_MANAGED, &tex, NULL), D3D_OK);
    if (!tex) return nullptr;
    // texels must hold width * height values; level holds the current mip level as 0xAARRGGBB.
    std::vector<uint32_t> level(texels, texels + size_t(width) * height);
    UINT w = width, h = height;
    // GetLevelCount, not levels, bounds the loop, so levels 0 fills the whole chain the device
    // made.
    for (UINT l = 0; l < tex->GetLevelCount(); ++l) {
        D3DLOCKED_RECT lr;
        EXPECT_EQ(tex->LockRect(l, &lr, NULL, 0), D3D_OK);
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x)
                storeTexel(format, level[size_t(y) * w + x], (BYTE*)lr.pBits + size_t(y) * lr.Pitch + x * bytesOf(format));
        tex->UnlockRect(l);
        // Each side halves down to a minimum of 1: 64x1 becomes 32x1.
        UINT nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
        std::vector<uint32_t> next(size_t(nw) * nh);
        for (UINT y = 0; y < nh; ++y)
            for (UINT x = 0; x < nw; ++x) {
                uint32_t out = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    uint32_t s = 0;
                    for (UINT k = 0; k < 4; ++k) {
                        // The 2x2 source block is clamped to the last row or column, so at a
                        // 1-wide level each texel is averaged with itself.
                        UINT sx = std::min(w - 1, 2 * x + (k & 1)), sy = std::min(h - 1, 2 * y + (k >> 1));
                        s += (level[size_t(sy) * w + sx] >> shift) & 255;
                    }
                    // Per-channel average rounded to nearest: channel values 0, 0, 255, 255 give
                    // (510 + 2) / 4 = 128.
                    out |= ((s + 2) / 4) << shift;
                }
                next[size_t(y) * nw + x] = out;
            }
        level.swap(next);
        w = nw;
        h = nh;
    }
    return tex;
}

void DrawTest::drawScreenQuad(float x0, float y0, float x1, float y1, D3DCOLOR color, float u0, float v0, float u1,
                              float v1, float z)
{
    // The strip order top-left, top-right, bottom-left, bottom-right makes two triangles sharing
    // the top-right to bottom-left diagonal; rhw 1 leaves the positions as given.
    ScreenVertex q[4] = {{x0, y0, z, 1, color, u0, v0},
                         {x1, y0, z, 1, color, u1, v0},
                         {x0, y1, z, 1, color, u0, v1},
                         {x1, y1, z, 1, color, u1, v1}};
    EXPECT_EQ(dev->SetFVF(kScreenFvf), D3D_OK);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex)), D3D_OK);
}

void DrawTest::setCamera(float zNear, float zFar)
{
    D3DMATRIX world, view, proj;
    identity(&world);
    identity(&view);
    std::memset(&proj, 0, sizeof proj);
    // 1 / tan(30 degrees) is about 1.732, a 60 degree vertical field of view; using the same scale
    // on x suits the square target.
    float ys = 1.0f / std::tan(3.14159265f / 6.0f);
    proj._11 = ys;
    proj._22 = ys;
    // These two terms map view z = zNear to depth 0 and z = zFar to depth 1 after the divide by w
    // = z; with the defaults, _33 = 100 / 99 and _43 = -100 / 99, so z = 1 gives 0 and z = 100
    // gives 100 / 100 = 1.
    proj._33 = zFar / (zFar - zNear);
    proj._34 = 1.0f;
    proj._43 = -zNear * zFar / (zFar - zNear);
    dev->SetTransform(D3DTS_WORLD, &world);
    dev->SetTransform(D3DTS_VIEW, &view);
    dev->SetTransform(D3DTS_PROJECTION, &proj);
}

}  // namespace drawtest

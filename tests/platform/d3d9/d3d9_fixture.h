// d3d9_fixture.h - a headless window with a software Direct3D 9 device on
// it, as the engine's driver makes one: windowed, back-buffer size left to
// the window (320 x 240), X8R8G8B8, automatic D24S8 depth-stencil surface.
#ifndef TESTS_PLATFORM_D3D9_FIXTURE_H
#define TESTS_PLATFORM_D3D9_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/d3d9.h"
#include "platform/testing.h"
#include "platform/win32.h"

namespace d3d9test {

// The window is created with this size, and the clear tests take these values as the back-buffer
// size, for example the 320 x 240 frame read after Present.
constexpr int kClientWidth = 320;
constexpr int kClientHeight = 240;

inline D3DPRESENT_PARAMETERS windowedParameters(HWND window)
{
    D3DPRESENT_PARAMETERS pp;
    // The memset leaves the back-buffer width and height at zero, so the windowed device takes its
    // size from the window. It also leaves multisampling at NONE and flags at zero.
    std::memset(&pp, 0, sizeof pp);
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    // IMMEDIATE presents without waiting for a vertical retrace.
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return pp;
}

// This fixture gives each test a fresh window of a registered class with the default window
// procedure, and a fresh IDirect3D9. TearDown destroys and unregisters both, so the next SetUp can
// register the class again.
class D3D9WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        D3D9TestReset();
        WNDCLASSEXA wc;
        std::memset(&wc, 0, sizeof wc);
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(NULL);
        wc.lpszClassName = "D3D9DeviceTest";
        RegisterClassExA(&wc);
        window = CreateWindowExA(0, "D3D9DeviceTest", "device test", WS_OVERLAPPEDWINDOW, 0, 0, kClientWidth,
                                 kClientHeight, NULL, NULL, GetModuleHandleA(NULL), NULL);
        ASSERT_NE(window, (HWND)NULL);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
    }

    void TearDown() override
    {
        if (d3d) {
            // A count of zero shows nothing else still holds the object. D3D9DeviceTest releases
            // its device before reaching this line.
            EXPECT_EQ(d3d->Release(), 0u);
        }
        if (window) DestroyWindow(window);
        UnregisterClassA("D3D9DeviceTest", GetModuleHandleA(NULL));
        D3D9TestReset();
    }

    HWND window = NULL;
    IDirect3D9 *d3d = nullptr;
};

// This fixture extends the window fixture with a device made from windowedParameters. Tests may
// read pp and dev and must release everything they create.
class D3D9DeviceTest : public D3D9WindowTest {
protected:
    void SetUp() override
    {
        D3D9WindowTest::SetUp();
        // An ASSERT in the base SetUp returns only from that function, so a fatal failure is
        // checked here before window or d3d is used.
        if (HasFatalFailure()) return;
        pp = windowedParameters(window);
        ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &pp, &dev),
                  D3D_OK);
    }

    void TearDown() override
    {
        // Every test gives back what it took: the device goes with the last reference.
        if (dev) {
            EXPECT_EQ(dev->Release(), 0u);
        }
        // The device is released first, then the base TearDown, so the IDirect3D9 count can drop
        // to zero there.
        D3D9WindowTest::TearDown();
    }

    // The back buffer's pixel at (x, y), read through a system-memory copy.
    uint32_t backBufferPixel(UINT x, UINT y)
    {
        // The pixel is read from render target 0, whatever is set there. The copy has the target's
        // size and format, is read at row y through Pitch with 4 bytes per pixel, and is then
        // released with the target reference.
        IDirect3DSurface9 *rt = nullptr, *copy = nullptr;
        EXPECT_EQ(dev->GetRenderTarget(0, &rt), D3D_OK);
        D3DSURFACE_DESC desc;
        rt->GetDesc(&desc);
        EXPECT_EQ(dev->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                   NULL),
                  D3D_OK);
        EXPECT_EQ(dev->GetRenderTargetData(rt, copy), D3D_OK);
        D3DLOCKED_RECT lr;
        EXPECT_EQ(copy->LockRect(&lr, NULL, D3DLOCK_READONLY), D3D_OK);
        uint32_t pixel;
        // Rows are stepped by Pitch, not width * 4. For example, (39, 59) is read at 59 * Pitch +
        // 156.
        std::memcpy(&pixel, (const BYTE *)lr.pBits + (size_t)y * lr.Pitch + (size_t)x * 4, 4);
        copy->UnlockRect();
        copy->Release();
        rt->Release();
        return pixel;
    }

    D3DPRESENT_PARAMETERS pp;
    IDirect3DDevice9 *dev = nullptr;
};

}  // namespace d3d9test

#endif

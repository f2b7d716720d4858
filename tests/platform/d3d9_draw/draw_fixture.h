// draw_fixture.h - a headless 64 x 64 software Direct3D 9 device for the
// drawing tests (X8R8G8B8 back buffer, automatic D24S8 depth-stencil), with
// frame read-back and small vertex types; reference pictures are named
// tests/data/d3d9_draw_<name>.png.
#ifndef TESTS_PLATFORM_D3D9_DRAW_FIXTURE_H
#define TESTS_PLATFORM_D3D9_DRAW_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9.h"
#include "support/framecompare.h"

namespace drawtest {

constexpr UINT kSize = 64;

// Pre-transformed vertex: screen position, rhw, colour, one coordinate set.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Untransformed vertex with a normal, a colour and one coordinate set.
struct WorldVertex {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kWorldFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A float's bits, as the device's float-valued states take them.
DWORD bits(float f);

using ::Frame;
using ::Difference;
using ::compareFrames;
using ::readPng;
using ::writePng;

using ::expectMatchesReference;

class DrawTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Called before the device is made, to change the adapter's answers.
    virtual void adjustAdapter() {}

    // Clears colour to `color`, depth to 1 and stencil to 0, and begins a scene.
    void begin(D3DCOLOR color = 0xFF000000);
    // Ends the scene and reads the back buffer.
    Frame end();
    Frame readBack();

    // A managed texture filled from 0xAARRGGBB texels (converted to `format`
    // for the formats the tests use); levels beyond the first get box-filtered copies.
    IDirect3DTexture9* makeTexture(UINT width, UINT height, const uint32_t* texels, UINT levels = 1,
                                   D3DFORMAT format = D3DFMT_A8R8G8B8);

    // Pre-transformed quad from (x0, y0) to (x1, y1) with texture coordinates
    // (u0, v0) to (u1, v1), as two triangles in a strip.
    void drawScreenQuad(float x0, float y0, float x1, float y1, D3DCOLOR color, float u0 = 0, float v0 = 0,
                        float u1 = 1, float v1 = 1, float z = 0.5f);

    // World, view (camera at the origin looking along +z) and a 60 degree projection.
    void setCamera(float zNear = 1.0f, float zFar = 100.0f);

    HWND window = NULL;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* dev = nullptr;
};

}  // namespace drawtest

#endif

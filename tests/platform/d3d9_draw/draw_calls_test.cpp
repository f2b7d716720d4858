// The four draws, their vertex sources (buffers, offsets, strides, 16- and
// 32-bit indices, caller memory, declarations with compact types) and their
// refusals; flat shading, culling, stencil; the same picture on any number
// of drawing threads.
#include "draw_fixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "../../../platform/d3d9/worker_pool.h"

namespace drawtest {
namespace {

// A fan of 12 coloured triangles around the centre, as a triangle list.
std::vector<ScreenVertex> fanTriangles()
{
    // The result is 36 pre-transformed vertices: 12 triangles about (32, 32) with radius 28. In
    // each triangle the centre and first rim vertex share the colour c and the second rim vertex
    // is white, so every triangle has a gradient. For i = 3 the red is 60 = 0x3C and the green 255
    // - 60 = 0xC3, giving c = 0xFF3CC380.
    std::vector<ScreenVertex> v;
    const float pi = 3.14159265f;
    for (int i = 0; i < 12; ++i) {
        float a0 = 2 * pi * float(i) / 12, a1 = 2 * pi * float(i + 1) / 12;
        D3DCOLOR c = 0xFF000000u | uint32_t(i * 20) << 16 | uint32_t(255 - i * 20) << 8 | 0x80;
        v.push_back({32, 32, 0.5f, 1, c, 0, 0});
        v.push_back({32 + 28 * std::cos(a0), 32 + 28 * std::sin(a0), 0.5f, 1, c, 0, 0});
        v.push_back({32 + 28 * std::cos(a1), 32 + 28 * std::sin(a1), 0.5f, 1, 0xFFFFFFFF, 0, 0});
    }
    return v;
}

class DrawCalls : public DrawTest {
protected:
    // Stage 0 passes the diffuse colour through, so untextured draws show the vertex colours.
    // Every test here uses the pre-transformed layout unless it sets its own.
    void SetUp() override
    {
        DrawTest::SetUp();
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        dev->SetFVF(kScreenFvf);
    }

    // A managed, write-only buffer of exactly bytes bytes. Locking with offset 0 and size 0 covers
    // the whole buffer, and all of data is copied in.
    IDirect3DVertexBuffer9* vertexBuffer(const void* data, UINT bytes)
    {
        IDirect3DVertexBuffer9* vb = nullptr;
        EXPECT_EQ(dev->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, NULL), D3D_OK);
        void* p = nullptr;
        EXPECT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
        std::memcpy(p, data, bytes);
        vb->Unlock();
        return vb;
    }

    IDirect3DIndexBuffer9* indexBuffer(const void* data, UINT bytes, D3DFORMAT format)
    {
        IDirect3DIndexBuffer9* ib = nullptr;
        EXPECT_EQ(dev->CreateIndexBuffer(bytes, D3DUSAGE_WRITEONLY, format, D3DPOOL_MANAGED, &ib, NULL), D3D_OK);
        void* p = nullptr;
        EXPECT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
        std::memcpy(p, data, bytes);
        ib->Unlock();
        return ib;
    }
};

TEST_F(DrawCalls, EveryVertexSourceDrawsTheSamePicture)
{
    // The reference frame comes from caller memory, and every other vertex source below must
    // reproduce it pixel for pixel.
    std::vector<ScreenVertex> tris = fanTriangles();
    const UINT n = UINT(tris.size());
    begin();
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, n / 3, tris.data(), sizeof(ScreenVertex)), D3D_OK);
    Frame reference = end();

    // Vertex buffer with 5 leading vertices skipped by the start vertex, and
    // one with a 64-byte stream offset.
    std::vector<ScreenVertex> padded(5);
    padded.insert(padded.end(), tris.begin(), tris.end());
    IDirect3DVertexBuffer9* vb = vertexBuffer(padded.data(), UINT(padded.size() * sizeof(ScreenVertex)));
    // 64 unused bytes lie before the fan, so SetStreamSource's offset of 64 has to skip them.
    std::vector<uint8_t> offsetBytes(64 + tris.size() * sizeof(ScreenVertex));
    std::memcpy(offsetBytes.data() + 64, tris.data(), tris.size() * sizeof(ScreenVertex));
    IDirect3DVertexBuffer9* offsetVb = vertexBuffer(offsetBytes.data(), UINT(offsetBytes.size()));
    // Indices: 3 unused leading entries, vertices referenced through base 5.
    std::vector<uint16_t> i16(3, 0);
    std::vector<uint32_t> i32(3, 0);
    for (UINT i = 0; i < n; ++i) {
        i16.push_back(uint16_t(i));
        i32.push_back(i);
    }
    IDirect3DIndexBuffer9* ib16 = indexBuffer(i16.data(), UINT(i16.size() * 2), D3DFMT_INDEX16);
    IDirect3DIndexBuffer9* ib32 = indexBuffer(i32.data(), UINT(i32.size() * 4), D3DFMT_INDEX32);

    struct Case {
        const char* name;
        int kind;
    } cases[] = {{"DrawPrimitive", 0}, {"stream offset", 1}, {"16-bit indices", 2}, {"32-bit indices", 3},
                 {"indices from caller memory", 4}};
    for (const Case& k : cases) {
        begin();
        HRESULT hr = E_FAIL;
        switch (k.kind) {
        case 0:
            dev->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
            hr = dev->DrawPrimitive(D3DPT_TRIANGLELIST, 5, n / 3);
            break;
        case 1:
            dev->SetStreamSource(0, offsetVb, 64, sizeof(ScreenVertex));
            hr = dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, n / 3);
            break;
        case 2:
        case 3:
            dev->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
            dev->SetIndices(k.kind == 2 ? ib16 : ib32);
            hr = dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 5, 0, n, 3, n / 3);
            break;
        default:
            // From caller memory the three leading zeros are skipped by starting the pointer at
            // entry 3, and with no base vertex index i names tris[i].
            hr = dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, n, n / 3, i32.data() + 3, D3DFMT_INDEX32,
                                             tris.data(), sizeof(ScreenVertex));
            break;
        }
        EXPECT_EQ(hr, D3D_OK) << k.name;
        Frame f = end();
        EXPECT_EQ(f.pixels, reference.pixels) << k.name;
        // The stream and indices are unbound after each case, so the next case starts with no
        // source left over from this one.
        dev->SetStreamSource(0, NULL, 0, 0);
        dev->SetIndices(NULL);
    }
    vb->Release();
    offsetVb->Release();
    ib16->Release();
    ib32->Release();
}

TEST_F(DrawCalls, StripsAndFansMatchTheirLists)
{
    // A strip and a fan of four triangles each, and the same triangles as lists.
    ScreenVertex strip[6] = {{4, 4, 0.5f, 1, 0xFFFF0000, 0, 0},   {4, 30, 0.5f, 1, 0xFF00FF00, 0, 0},
                             {20, 4, 0.5f, 1, 0xFF0000FF, 0, 0},  {20, 30, 0.5f, 1, 0xFFFFFF00, 0, 0},
                             {36, 4, 0.5f, 1, 0xFF00FFFF, 0, 0},  {36, 30, 0.5f, 1, 0xFFFF00FF, 0, 0}};
    ScreenVertex fan[6] = {{32, 48, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {8, 40, 0.5f, 1, 0xFFFF0000, 0, 0},
                           {16, 60, 0.5f, 1, 0xFF00FF00, 0, 0}, {40, 62, 0.5f, 1, 0xFF0000FF, 0, 0},
                           {60, 56, 0.5f, 1, 0xFFFFFF00, 0, 0}, {58, 36, 0.5f, 1, 0xFF00FFFF, 0, 0}};
    // Strip triangle k uses the vertices k, k+1 and k+2, and fan triangle k uses 0, k+1 and k+2.
    // With four triangles each, both come to 8 triangles in the list.
    std::vector<ScreenVertex> list;
    for (int i = 0; i < 4; ++i) {
        list.push_back(strip[i]);
        list.push_back(strip[i + 1]);
        list.push_back(strip[i + 2]);
    }
    for (int i = 0; i < 4; ++i) {
        list.push_back(fan[0]);
        list.push_back(fan[i + 1]);
        list.push_back(fan[i + 2]);
    }
    begin();
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 4, strip, sizeof(ScreenVertex));
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 4, fan, sizeof(ScreenVertex));
    Frame drawn = end();
    begin();
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 8, list.data(), sizeof(ScreenVertex));
    Frame asList = end();
    // Same pixels covered; colours equal but for rounding (the vertex order
    // within a triangle differs).
    for (size_t i = 0; i < drawn.pixels.size(); ++i)
        ASSERT_EQ(drawn.pixels[i] == 0xFF000000u, asList.pixels[i] == 0xFF000000u) << i;
    EXPECT_LE(compareFrames(drawn, asList).largest, 1);
}

TEST_F(DrawCalls, DeclarationsWithCompactTypesMatchFloats)
{
    // A lit quad: FLOAT3 position and normal, D3DCOLOR, FLOAT2 coordinates;
    // then SHORT4N position, DEC3N normal, UBYTE4N colour... as a declaration.
    struct Compact {
        // The layout takes 20 bytes, and the element offsets 0, 8, 12 and 16 below point at
        // position, normal, colour and coordinates.
        int16_t x, y, z, w;
        uint32_t normal;
        // The bytes are stored blue, green, red, alpha, which is how the D3DCOLOR 0xFF80C040 of
        // the float vertices sits in memory.
        uint8_t color[4];
        int16_t u, v;
    };
    auto dec3n = [](float x, float y, float z) {
        // Each component is scaled by 511 and kept as 10-bit two's complement. 0.6 gives 307, and
        // -0.8 gives -409, which & 1023 is 615. z ends up in bits 20 to 29.
        auto f = [](float c) { return uint32_t(int32_t(std::lround(c * 511.0f)) & 1023); };
        return f(x) | f(y) << 10 | f(z) << 20;
    };
    const float s = 0.5f;
    WorldVertex full[4] = {{-s, s, 0.5f, 0, 0.6f, -0.8f, 0xFF80C040, 0, 0},
                           {s, s, 0.5f, 0, 0.6f, -0.8f, 0xFF80C040, 1, 0},
                           {-s, -s, 0.5f, 0, 0.6f, -0.8f, 0xFF80C040, 0, 1},
                           {s, -s, 0.5f, 0, 0.6f, -0.8f, 0xFF80C040, 1, 1}};
    Compact compact[4];
    for (int i = 0; i < 4; ++i) {
        // SHORT4N maps 32767 to 1.0, so w = 32767 makes the position's w 1, as the float layout's
        // is. A coordinate of 1 becomes 32767.
        compact[i] = {int16_t(std::lround(full[i].x * 32767)), int16_t(std::lround(full[i].y * 32767)),
                      int16_t(std::lround(full[i].z * 32767)), 32767, dec3n(0, 0.6f, -0.8f),
                      {0x40, 0xC0, 0x80, 0xFF}, int16_t(std::lround(full[i].u * 32767)),
                      int16_t(std::lround(full[i].v * 32767))};
    }
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_SHORT4N, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 8, D3DDECLTYPE_DEC3N, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 16, D3DDECLTYPE_SHORT2N, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
    IDirect3DVertexDeclaration9* decl = nullptr;
    ASSERT_EQ(dev->CreateVertexDeclaration(elements, &decl), D3D_OK);
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0, 0, 1};
    Frame frames[2];
    for (int pass = 0; pass < 2; ++pass) {
        begin();
        setCamera();
        D3DMATRIX world = {};
        world._11 = world._22 = world._33 = world._44 = 1;
        world._43 = 1.0f;   // the quad sits 1.5 units in front of the eye
        dev->SetTransform(D3DTS_WORLD, &world);
        dev->SetRenderState(D3DRS_LIGHTING, TRUE);
        dev->SetLight(0, &light);
        dev->LightEnable(0, TRUE);
        if (pass == 0) {
            dev->SetFVF(kWorldFvf);
            dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, full, sizeof(WorldVertex));
        } else {
            dev->SetVertexDeclaration(decl);
            dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, compact, sizeof(Compact));
        }
        frames[pass] = end();
    }
    Difference d = compareFrames(frames[0], frames[1]);
    // Quantising the position, normal and coordinates may move a channel by up to 2, and the check
    // at (32, 32) confirms that the lit quad was drawn at all.
    EXPECT_LE(d.largest, 2);
    EXPECT_NE(frames[0].at(32, 32), 0xFF000000u);
    dev->SetVertexDeclaration(NULL);
    decl->Release();
}

TEST_F(DrawCalls, ReadsOutsideTheBuffersAreRefusedAndDrawNothing)
{
    std::vector<ScreenVertex> tris = fanTriangles();
    // The buffer holds the 36 fan vertices, and index 500 is far past them.
    IDirect3DVertexBuffer9* vb = vertexBuffer(tris.data(), UINT(tris.size() * sizeof(ScreenVertex)));
    const uint16_t indices[6] = {0, 1, 2, 0, 2, UINT16_C(500)};
    IDirect3DIndexBuffer9* ib = indexBuffer(indices, sizeof indices, D3DFMT_INDEX16);
    begin();
    dev->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
    dev->SetIndices(ib);
    // Starting at vertex 1, 12 triangles would read vertices 1 to 36, one past the end of the
    // buffer.
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 1, UINT(tris.size() / 3)), D3DERR_INVALIDCALL);
    // The second triangle reads index 500, which lies outside the 3 vertices the call declares and
    // outside the buffer.
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 3, 2), D3DERR_INVALIDCALL);  // past the indices
    // A base vertex of -1 would make index 0 name the vertex before the buffer.
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, -1, 0, 3, 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 2, indices, D3DFMT_INDEX16, tris.data(),
                                          sizeof(ScreenVertex)),
              D3DERR_INVALIDCALL);
    Frame f = end();
    // Every refused call must draw nothing, so the whole frame stays the cleared black.
    for (uint32_t p : f.pixels) ASSERT_EQ(p, 0xFF000000u);
    dev->SetStreamSource(0, NULL, 0, 0);
    dev->SetIndices(NULL);
    vb->Release();
    ib->Release();
}

TEST_F(DrawCalls, IndicesFarApartProcessOnlyTheVerticesTheyName)
{
    // Three corners at the start, middle and end of a large buffer whose
    // other vertices lie off the screen.
    const UINT count = 70000;
    std::vector<ScreenVertex> many(count, ScreenVertex{-500, -500, 0.5f, 1, 0xFFFF0000, 0, 0});
    many[0] = {8, 8, 0.5f, 1, 0xFF20C040, 0, 0};
    many[35000] = {56, 8, 0.5f, 1, 0xFF20C040, 0, 0};
    many[count - 1] = {8, 56, 0.5f, 1, 0xFF20C040, 0, 0};
    IDirect3DVertexBuffer9* vb = vertexBuffer(many.data(), UINT(many.size() * sizeof(ScreenVertex)));
    const uint32_t indices[3] = {0, 35000, count - 1};
    IDirect3DIndexBuffer9* ib = indexBuffer(indices, sizeof indices, D3DFMT_INDEX32);
    // Over a stream of stride 0 every index names the one vertex, however large.
    const uint32_t spread[3] = {0, 0x7FFFFFFFu, 0xFFFFFFFFu};
    IDirect3DIndexBuffer9* ibSpread = indexBuffer(spread, sizeof spread, D3DFMT_INDEX32);
    begin();
    dev->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
    dev->SetIndices(ib);
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, count, 0, 1), D3D_OK);
    dev->SetStreamSource(0, vb, 0, 0);
    dev->SetIndices(ibSpread);
    // At stride 0 all three indices read vertex 0 at (8, 8), so this triangle is degenerate and
    // covers no pixels.
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, count, 0, 1), D3D_OK);
    // With base vertex 1, index 0xFFFFFFFF plus 1 passes the 32-bit range, and the draw is
    // expected to be refused even at stride 0.
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, count, 0, 1), D3DERR_INVALIDCALL);
    Frame f = end();
    // (16, 16) lies inside the triangle (8, 8), (56, 8), (8, 56) because 16 + 16 < 64. (48, 48)
    // lies outside because 96 > 64.
    EXPECT_EQ(f.at(16, 16), 0xFF20C040u);
    EXPECT_EQ(f.at(48, 48), 0xFF000000u);
    dev->SetStreamSource(0, NULL, 0, 0);
    dev->SetIndices(NULL);
    vb->Release();
    ib->Release();
    ibSpread->Release();
}

TEST_F(DrawCalls, WildCoordinatesDrawWithoutHarm)
{
    // Huge, infinite and NaN positions, pre-transformed and not: the draws
    // succeed and whatever they cover stays inside the target.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    ScreenVertex screen[6] = {{-1e30f, -1e30f, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {1e30f, 5, 0.5f, 1, 0xFFFFFFFF, 1e30f, 0},
                              {5, 1e30f, 0.5f, 1e-30f, 0xFFFFFFFF, 0, nan},   {nan, 3, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                              {inf, -inf, 0.5f, 1, 0xFFFFFFFF, 0, 0},         {10, 10, nan, nan, 0xFFFFFFFF, 0, 0}};
    WorldVertex world[6] = {{0, 0, 1e30f, 0, 0, -1, 0xFFFFFFFF, 0, 0}, {1e20f, -1e20f, 2, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                            {0, 1, nan, 0, 0, -1, 0xFFFFFFFF, 0, 0},    {inf, 0, 3, nan, 0, -1, 0xFFFFFFFF, 0, 0},
                            {-1, -1, 2, 0, 0, -1, 0xFFFFFFFF, inf, nan}, {1, -1, 2, 0, 0, -1, 0xFFFFFFFF, 0, 0}};
    std::vector<uint32_t> texel(4, 0xFF808080);
    IDirect3DTexture9* tex = makeTexture(2, 2, texel.data());
    begin();
    setCamera();
    dev->SetTexture(0, tex);
    dev->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    const D3DPRIMITIVETYPE types[] = {D3DPT_TRIANGLELIST, D3DPT_TRIANGLESTRIP, D3DPT_LINESTRIP, D3DPT_POINTLIST};
    const UINT counts[] = {2, 4, 5, 6};
    for (int t = 0; t < 4; ++t) {
        dev->SetFVF(kScreenFvf);
        EXPECT_EQ(dev->DrawPrimitiveUP(types[t], counts[t], screen, sizeof(ScreenVertex)), D3D_OK);
        dev->SetFVF(kWorldFvf);
        EXPECT_EQ(dev->DrawPrimitiveUP(types[t], counts[t], world, sizeof(WorldVertex)), D3D_OK);
    }
    Frame f = end();
    // The only check on the picture is its size. The test otherwise requires each draw to return
    // D3D_OK and the run to finish.
    EXPECT_EQ(f.pixels.size(), size_t(kSize) * kSize);
    dev->SetTexture(0, NULL);
    tex->Release();
}

TEST_F(DrawCalls, LinesCoverOnePixelPerStepAndLeaveTheLastOut)
{
    ScreenVertex lines[6] = {{2, 5, 0.5f, 1, 0xFFFFFFFF, 0, 0},  {10, 5, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                             {20, 2, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {20, 12, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                             {30, 30, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {40, 40, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    begin();
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_LINELIST, 3, lines, sizeof(ScreenVertex)), D3D_OK);
    Frame f = end();
    int lit = 0;
    for (UINT y = 0; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x) {
            // Each line covers its start pixel and leaves out its end: 2 to 9 on row 5 (8 pixels),
            // 2 to 11 in column 20 (10 pixels), and the diagonal 30 to 39 (10 pixels), which makes
            // 28.
            bool expected = (y == 5 && x >= 2 && x < 10) || (x == 20 && y >= 2 && y < 12) ||
                            (x == y && x >= 30 && x < 40);
            EXPECT_EQ(f.at(x, y) == 0xFFFFFFFFu, expected) << x << "," << y;
            lit += f.at(x, y) == 0xFFFFFFFFu;
        }
    EXPECT_EQ(lit, 28);

    // A strip draws its shared points once: counted with additive blending.
    ScreenVertex strip[3] = {{2, 20, 0.5f, 1, 0xFF000001, 0, 0},
                             {12, 20, 0.5f, 1, 0xFF000001, 0, 0},
                             {12, 30, 0.5f, 1, 0xFF000001, 0, 0}};
    begin();
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_LINESTRIP, 2, strip, sizeof(ScreenVertex)), D3D_OK);
    f = end();
    int total = 0;
    for (uint32_t p : f.pixels) {
        // Each segment adds 1 to blue, so a pixel drawn twice would read 2. The first segment
        // covers 10 pixels and leaves out (12, 20), which the second segment covers as its start
        // together with 9 more down to row 29: 20 in all.
        ASSERT_LE(p & 255, 1u);
        total += int(p & 255);
    }
    EXPECT_EQ(total, 20);
}

TEST_F(DrawCalls, LinesInEveryDirectionDrawTheirStartAndLeaveOutTheirEnd)
{
    struct Case {
        const char* name;
        float x0, y0, x1, y1;
        // The end point is left out in every direction. Drawn leftwards from 10 to 2, the line
        // covers columns 3 to 10, not 2 to 9.
        UINT fromX, fromY, toX, toY;   // the pixels drawn, inclusive
    } cases[] = {
        {"right", 2, 5, 10, 5, 2, 5, 9, 5},    {"left", 10, 5, 2, 5, 3, 5, 10, 5},
        {"down", 20, 2, 20, 12, 20, 2, 20, 11}, {"up", 20, 12, 20, 2, 20, 3, 20, 12},
    };
    for (const Case& k : cases) {
        ScreenVertex line[2] = {{k.x0, k.y0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {k.x1, k.y1, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
        begin();
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(ScreenVertex)), D3D_OK);
        Frame f = end();
        for (UINT y = 0; y < 16; ++y)
            for (UINT x = 0; x < 24; ++x) {
                bool expected = x >= k.fromX && x <= k.toX && y >= k.fromY && y <= k.toY;
                EXPECT_EQ(f.at(x, y) == 0xFFFFFFFFu, expected) << k.name << " " << x << "," << y;
            }
    }
}

TEST_F(DrawCalls, SixteenBitDepthResolvesToItsOwnPrecision)
{
    // Two quads 4e-6 apart in depth: 24 bits tell them apart, 16 bits do not,
    // so with LESSEQUAL the farther, later quad wins only on the 16-bit surface.
    IDirect3DSurface9* d16 = nullptr;
    ASSERT_EQ(dev->CreateDepthStencilSurface(kSize, kSize, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, &d16, NULL),
              D3D_OK);
    IDirect3DSurface9* autoDepth = nullptr;
    dev->GetDepthStencilSurface(&autoDepth);
    for (int pass = 0; pass < 2; ++pass) {
        dev->SetDepthStencilSurface(pass ? d16 : autoDepth);
        ASSERT_EQ(dev->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
        ASSERT_EQ(dev->BeginScene(), D3D_OK);
        dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        drawScreenQuad(0, 0, 16, 16, 0xFFFF0000, 0, 0, 1, 1, 0.5f);
        // 0.5 and 0.500004 differ by 4e-6. A 16-bit step is 1/65535, about 1.5e-5, so both depths
        // store the same value and LESSEQUAL lets the green quad through. A 24-bit step is about
        // 6e-8, which keeps them apart, so the green quad fails there.
        drawScreenQuad(0, 0, 16, 16, 0xFF00FF00, 0, 0, 1, 1, 0.500004f);
        Frame f = end();
        EXPECT_EQ(f.at(8, 8), pass ? 0xFF00FF00u : 0xFFFF0000u) << (pass ? "D16" : "D24S8");
    }
    // The device's own depth surface is restored before the references from GetDepthStencilSurface
    // and CreateDepthStencilSurface are released.
    dev->SetDepthStencilSurface(autoDepth);
    autoDepth->Release();
    d16->Release();
}

TEST_F(DrawCalls, FlatShadingTakesTheFirstVertexColour)
{
    ScreenVertex tri[3] = {{4, 4, 0.5f, 1, 0xFF123456, 0, 0},
                           {60, 10, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                           {10, 60, 0.5f, 1, 0xFF000000, 0, 0}};
    begin();
    dev->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(ScreenVertex));
    Frame f = end();
    int covered = 0;
    for (uint32_t p : f.pixels)
        if (p != 0xFF000000u) {
            // With flat shading every covered pixel takes the first vertex's colour, even though
            // the other two vertices are white and black.
            ASSERT_EQ(p, 0xFF123456u);
            ++covered;
        }
    EXPECT_GT(covered, 1000);
}

TEST_F(DrawCalls, CullModesRemoveOneWinding)
{
    ScreenVertex clockwise[3] = {{4, 4, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                 {60, 4, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                 {4, 60, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    // The second triangle lists the same vertices in the opposite order. In screen space with y
    // pointing down, the first order runs clockwise.
    ScreenVertex counter[3] = {clockwise[0], clockwise[2], clockwise[1]};
    struct Case {
        DWORD cull;
        bool clockwiseShown, counterShown;
    } cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CW, false, true}, {D3DCULL_CCW, true, false}};
    for (const Case& k : cases) {
        for (int w = 0; w < 2; ++w) {
            begin();
            dev->SetRenderState(D3DRS_CULLMODE, k.cull);
            dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, w ? counter : clockwise, sizeof(ScreenVertex));
            Frame f = end();
            // (10, 10) lies inside the triangle, so it is white unless the cull mode removed this
            // winding.
            EXPECT_EQ(f.at(10, 10) == 0xFFFFFFFFu, w ? k.counterShown : k.clockwiseShown) << k.cull << " " << w;
        }
    }
}

TEST_F(DrawCalls, StencilMasksLaterDraws)
{
    begin();
    // Mark a square in the stencil buffer without touching colour.
    dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    dev->SetRenderState(D3DRS_STENCILREF, 1);
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    drawScreenQuad(16, 16, 48, 48, 0xFFFFFFFF);
    // Draw everywhere the stencil holds 1.
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    // The second quad covers the whole target but passes the stencil test only where the first
    // quad wrote 1.
    drawScreenQuad(0, 0, 64, 64, 0xFF40C080, 0, 0, 1, 1, 0.25f);
    Frame f = end();
    for (UINT y = 0; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x) {
            bool inside = x >= 16 && x < 48 && y >= 16 && y < 48;
            ASSERT_EQ(f.at(x, y), inside ? 0xFF40C080u : 0xFF000000u) << x << "," << y;
        }
}

TEST_F(DrawCalls, CommonStateRoutineMatchesTheGeneralOne)
{
    // A textured, lit, depth-tested sphere with alpha-over blending: once in
    // the common state, once with a stencil test that always passes, which
    // takes the general routine. The pictures agree but for rounding.
    std::vector<uint32_t> texels(32 * 32);
    for (UINT y = 0; y < 32; ++y)
        for (UINT x = 0; x < 32; ++x)
            texels[y * 32 + x] = (((x / 4 + y / 4) & 1) ? 0xC0D04020u : 0xFFF0F0F0u) - (x << 24);
    IDirect3DTexture9* tex = makeTexture(32, 32, texels.data(), 0);
    std::vector<WorldVertex> v;
    std::vector<uint16_t> idx;
    const float pi = 3.14159265f;
    for (int i = 0; i <= 12; ++i)
        for (int j = 0; j <= 16; ++j) {
            float t = pi * float(i) / 12, p = 2 * pi * float(j) / 16;
            float nx = std::sin(t) * std::cos(p), ny = std::cos(t), nz = std::sin(t) * std::sin(p);
            v.push_back({1.5f * nx, 1.5f * ny, 4 + 1.5f * nz, nx, ny, nz, 0xFFFFFFFF, float(j) / 4, float(i) / 4});
        }
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 16; ++j) {
            // The grid has 13 rings of 17 vertices, so vertex (i, j) is i x 17 + j. Each cell
            // becomes the two triangles a-b-d and a-d-c.
            uint16_t a = uint16_t(i * 17 + j), b = uint16_t(a + 1), c = uint16_t(a + 17), d = uint16_t(c + 1);
            idx.insert(idx.end(), {a, b, d, a, d, c});
        }
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 0.9f, 0.8f, 1};
    light.Direction = {1, -1, 1};
    Frame frames[2];
    for (int pass = 0; pass < 2; ++pass) {
        begin(0xFF304050);
        setCamera();
        dev->SetTexture(0, tex);
        dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        dev->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        dev->SetRenderState(D3DRS_LIGHTING, TRUE);
        dev->SetRenderState(D3DRS_AMBIENT, 0xFF303030);
        dev->SetLight(0, &light);
        dev->LightEnable(0, TRUE);
        dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // A stencil test that always passes leaves the picture unchanged but moves the draw off
        // the common-state routine.
        dev->SetRenderState(D3DRS_STENCILENABLE, pass == 1);
        dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        dev->SetFVF(kWorldFvf);
        ASSERT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(v.size()), UINT(idx.size() / 3),
                                              idx.data(), D3DFMT_INDEX16, v.data(), sizeof(WorldVertex)),
                  D3D_OK);
        frames[pass] = end();
    }
    Difference d = compareFrames(frames[0], frames[1]);
    EXPECT_LE(d.largest, 2);
    // The centre pixel must differ from the background, which shows that the sphere was drawn.
    EXPECT_NE(frames[0].at(32, 32), 0xFF304050u);
    dev->SetTexture(0, NULL);
    tex->Release();
}

TEST_F(DrawCalls, AListOfMoreTrianglesThanOneBatchDrawsAsItsPartsInOrder)
{
    // 70,000 small blended triangles piled on 48 spots (one at (8, 8)): more
    // than one batch holds, and the order of each pile shows in its colour.
    std::vector<ScreenVertex> tris;
    const int count = 70000;
    for (int i = 0; i < count; ++i) {
        // 7 and 13 share no factor with 48, so the spot depends only on i mod 48, which gives 48
        // spots. i = 0 lands on (8, 8).
        float x = float(8 + (i * 7) % 48), y = float(8 + (i * 13) % 48);
        // Alpha 0x40 blends each triangle over the ones before it, so any change in order within a
        // pile changes the final colour.
        D3DCOLOR c = 0x40000000u | uint32_t(i * 2654435761u & 0xFFFFFF);
        tris.push_back({x, y, 0.5f, 1, c, 0, 0});
        tris.push_back({x + 6, y + 1, 0.5f, 1, c, 0, 0});
        tris.push_back({x + 2, y + 5, 0.5f, 1, c, 0, 0});
    }
    Frame frames[2];
    for (int pass = 0; pass < 2; ++pass) {
        begin();
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        if (pass == 0) {
            ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, count, tris.data(), sizeof(ScreenVertex)), D3D_OK);
        } else {
            const int first = 40000;
            ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, first, tris.data(), sizeof(ScreenVertex)), D3D_OK);
            // The second call starts at vertex 3 x 40000 = 120000, the first vertex of triangle
            // 40000.
            ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, count - first, tris.data() + 3 * first,
                                           sizeof(ScreenVertex)),
                      D3D_OK);
        }
        frames[pass] = end();
    }
    // The frames must be identical, so drawing the list in one call must keep the same order as
    // the two calls.
    EXPECT_EQ(compareFrames(frames[0], frames[1]).largest, 0);
    EXPECT_NE(frames[0].at(10, 10), 0xFF000000u);
}

TEST_F(DrawCalls, PictureIsTheSameOnAnyNumberOfThreads)
{
    // A 256 x 256 render target, so that the draw is large enough to be shared out.
    IDirect3DSurface9 *target = nullptr, *depth = nullptr, *copy = nullptr;
    ASSERT_EQ(dev->CreateRenderTarget(256, 256, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, NULL),
              D3D_OK);
    ASSERT_EQ(dev->CreateDepthStencilSurface(256, 256, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, NULL),
              D3D_OK);
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(256, 256, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, NULL), D3D_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    dev->GetRenderTarget(0, &backBuffer);
    IDirect3DSurface9* autoDepth = nullptr;
    dev->GetDepthStencilSurface(&autoDepth);

    std::vector<ScreenVertex> tris;
    for (int i = 0; i < 400; ++i) {
        // The centres are spread over the 256 x 256 target, and the radii run from 20 to 56, so
        // triangles overlap and the blend order shows in the result.
        float cx = float((i * 37) % 256), cy = float((i * 91) % 256), r = 20.0f + float(i % 7) * 6.0f;
        D3DCOLOR c = 0x80000000u | uint32_t(i * 2654435761u & 0xFFFFFF);
        float z = float(i % 13) / 13.0f;
        tris.push_back({cx, cy - r, z, 1, c, 0, 0});
        tris.push_back({cx + r, cy + r, 1 - z, 1, c, 0, 0});
        tris.push_back({cx - r, cy + r * 0.5f, z, 1, 0xFFFFFFFF, 0, 0});
    }
    // 1 to 16 workers deal the screen into 1 to 64 regions.
    const int threads[] = {1, 2, 3, 8, 16};
    const int passes = int(sizeof threads / sizeof threads[0]);
    std::vector<uint32_t> results[passes];
    for (int pass = 0; pass < passes; ++pass) {
        sw::setWorkerCount(threads[pass]);
        dev->SetRenderTarget(0, target);
        dev->SetDepthStencilSurface(depth);
        dev->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        dev->BeginScene();
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        dev->SetFVF(kScreenFvf);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(tris.size() / 3), tris.data(), sizeof(ScreenVertex)),
                  D3D_OK);
        // Too few to share out their setup, large enough to share their pixels.
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 100, tris.data(), sizeof(ScreenVertex)), D3D_OK);
        dev->EndScene();
        ASSERT_EQ(dev->GetRenderTargetData(target, copy), D3D_OK);
        D3DLOCKED_RECT lr;
        ASSERT_EQ(copy->LockRect(&lr, NULL, D3DLOCK_READONLY), D3D_OK);
        results[pass].resize(256 * 256);
        // Each row copies 256 pixels x 4 bytes = 1024 bytes, dropping any padding in the pitch.
        for (int y = 0; y < 256; ++y) std::memcpy(&results[pass][size_t(y) * 256], (BYTE*)lr.pBits + y * lr.Pitch, 1024);
        copy->UnlockRect();
    }
    sw::setWorkerCount(0);
    // The pictures must be identical, not merely close, so the order of blending per pixel has to
    // stay the same with any worker count.
    for (int pass = 1; pass < passes; ++pass) EXPECT_EQ(results[0], results[pass]) << threads[pass] << " workers";
    dev->SetRenderTarget(0, backBuffer);
    dev->SetDepthStencilSurface(autoDepth);
    backBuffer->Release();
    autoDepth->Release();
    copy->Release();
    depth->Release();
    target->Release();
}

}  // namespace
}  // namespace drawtest

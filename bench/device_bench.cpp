// device_bench.cpp - timings of the software Direct3D 9 device's hot paths on
// a lit, textured, mipmapped sphere of 19,800 triangles at 800 x 600: vertex
// processing, the whole draw with the common-state span routine (also as
// the renderer benchmark views the sphere), the same draw through the
// general span routine, the draw on 1 to N workers, and a frame (clear and
// draw) through the device's interface; the vertex stage
// and the frame again through the vertex shader the world layer writes for
// the same lighting (one directional light, ambient, normals, one texture
// set), to compare with fixed function.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/d3d9.h"
#include "platform/d3dx9.h"
#include "platform/win32.h"

#include "d3d9/band_scheduler.h"
#include "d3d9/device.h"
#include "d3d9/pixel_pipeline.h"
#include "d3d9/primitive_assembly.h"
#include "d3d9/shader_runner.h"
#include "d3d9/vertex_processing.h"
#include "d3d9/worker_pool.h"

// The benchmark binary links the platform library, whose entry point calls WinMain.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kRings = 100, kSegments = 100;
constexpr int kTexSize = 256;

struct SphereVertex {
    float x, y, z, nx, ny, nz, u, v;
};

void identity(float* m)
{
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

struct Scene {
    std::vector<SphereVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<std::vector<uint32_t>> levels;
    sw::SampledTexture texture;
    std::vector<uint32_t> color = std::vector<uint32_t>(size_t(kWidth) * kHeight);
    std::vector<float> depth = std::vector<float>(size_t(kWidth) * kHeight);
    sw::VertexInput input;
    sw::VertexSetup vertex;
    sw::PixelState pixels;
    sw::AssemblySetup assembly;
    std::vector<float> processed;

    Scene()
    {
        const float pi = 3.14159265f;
        for (int i = 0; i <= kRings; ++i)
            for (int j = 0; j <= kSegments; ++j) {
                float t = pi * float(i) / kRings, p = 2.0f * pi * float(j) / kSegments;
                float nx = std::sin(t) * std::cos(p), ny = std::cos(t), nz = std::sin(t) * std::sin(p);
                vertices.push_back({nx, ny, nz, nx, ny, nz, float(j) / kSegments, float(i) / kRings});
            }
        for (int i = 0; i < kRings; ++i)
            for (int j = 0; j < kSegments; ++j) {
                uint32_t a = uint32_t(i * (kSegments + 1) + j), b = a + 1, c = a + kSegments + 1, d = c + 1;
                if (i != 0) indices.insert(indices.end(), {a, b, d});
                if (i != kRings - 1) indices.insert(indices.end(), {a, d, c});
            }
        for (int size = kTexSize; size >= 1; size /= 2) {
            std::vector<uint32_t> level(size_t(size) * size);
            int square = std::max(1, size / 8);
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    level[size_t(y) * size + x] = ((x / square + y / square) & 1) ? 0xFFD04020u : 0xFFFFFFFFu;
            levels.push_back(level);
        }
        texture.levelCount = int(levels.size());
        for (size_t l = 0; l < levels.size(); ++l)
            texture.levels[0][l] = {levels[l].data(), kTexSize >> l, kTexSize >> l};

        sw::StreamView stream;
        stream.data = reinterpret_cast<const uint8_t*>(vertices.data());
        stream.size = vertices.size() * sizeof(SphereVertex);
        stream.stride = sizeof(SphereVertex);
        sw::inputFromFvf(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, stream, &input);

        // Camera 2.5 units away, 60 degree field of view, light from the upper left.
        float view[16], proj[16];
        identity(vertex.world);
        identity(view);
        view[14] = 2.5f;
        std::memset(proj, 0, sizeof proj);
        float ys = 1.0f / std::tan(pi / 6.0f), zn = 1.0f, zf = 10.0f;
        proj[0] = ys * kHeight / kWidth, proj[5] = ys, proj[10] = zf / (zf - zn), proj[11] = 1.0f;
        proj[14] = -zn * zf / (zf - zn);
        std::memcpy(vertex.view, view, sizeof view);
        sw::multiplyMatrices(vertex.world, view, vertex.worldView);
        sw::multiplyMatrices(vertex.worldView, proj, vertex.worldViewProjection);
        sw::normalMatrixOf(vertex.worldView, vertex.normalMatrix);
        vertex.lighting = true;
        D3DLIGHT9 light = {};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1, 1, 1, 1};
        light.Direction = {0.577f, -0.577f, 0.577f};
        vertex.lightingSetup.lightCount = 1;
        vertex.lightingSetup.lights[0] = sw::prepareLight(light, view);
        vertex.lightingSetup.globalAmbient[0] = vertex.lightingSetup.globalAmbient[1] =
            vertex.lightingSetup.globalAmbient[2] = 0.2f;
        vertex.lightingSetup.material.Diffuse = {1, 1, 1, 1};
        vertex.lightingSetup.material.Ambient = {1, 1, 1, 1};

        sw::StageSetup& st = pixels.stages[0];
        pixels.stageCount = 1;
        st.colorOp = D3DTOP_MODULATE, st.colorArg[1] = D3DTA_TEXTURE, st.colorArg[2] = D3DTA_DIFFUSE;
        st.alphaOp = D3DTOP_SELECTARG1, st.alphaArg[1] = D3DTA_TEXTURE;
        st.samples = true;
        st.coords = sw::addVarying(pixels.layout, 2);
        pixels.layout.tex[0] = st.coords;
        pixels.layout.texComponents[0] = 2;
        pixels.varyings = pixels.layout.count;
        sw::prepareSampler(&st.sampler, &texture, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR,
                           D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, 0, 0, 0.0f);
        vertex.layout = pixels.layout;
        vertex.coords[0].source = sw::kTexGenPassThrough;
        pixels.colorLayout = sw::kColorX8R8G8B8;
        pixels.colorBits = reinterpret_cast<uint8_t*>(color.data());
        pixels.colorPitch = kWidth * 4;
        pixels.depth = depth.data();
        pixels.depthPitch = kWidth;
        pixels.depthTest = pixels.depthWrite = true;
        pixels.depthFunc = D3DCMP_LESSEQUAL;
        pixels.serial = 1;
        sw::choosePixelRoutine(pixels);

        assembly.stride = sw::vertexStride(pixels.layout);
        assembly.viewportWidth = kWidth;
        assembly.viewportHeight = kHeight;
        assembly.clip = {0, 0, kWidth, kHeight};
        assembly.cull = sw::kCullCounterClockwise;
        assembly.pixels = &pixels;
        processed.resize(vertices.size() * size_t(assembly.stride));
    }

    // Moves the camera to `distance` and turns the sphere by `tilt` degrees
    // about x after `spin` degrees about y.
    void view(float distance, float tilt, float spin)
    {
        const float pi = 3.14159265f;
        float a = spin * pi / 180.0f, t = tilt * pi / 180.0f, ry[16], rx[16], view[16], proj[16];
        identity(ry);
        ry[0] = std::cos(a), ry[2] = -std::sin(a), ry[8] = std::sin(a), ry[10] = std::cos(a);
        identity(rx);
        rx[5] = std::cos(t), rx[6] = std::sin(t), rx[9] = -std::sin(t), rx[10] = std::cos(t);
        sw::multiplyMatrices(ry, rx, vertex.world);
        std::memcpy(view, vertex.view, sizeof view);
        view[14] = distance;
        std::memcpy(vertex.view, view, sizeof view);
        std::memset(proj, 0, sizeof proj);
        float ys = 1.0f / std::tan(pi / 6.0f), zn = 1.0f, zf = 10.0f;
        proj[0] = ys * kHeight / kWidth, proj[5] = ys, proj[10] = zf / (zf - zn), proj[11] = 1.0f;
        proj[14] = -zn * zf / (zf - zn);
        sw::multiplyMatrices(vertex.world, view, vertex.worldView);
        sw::multiplyMatrices(vertex.worldView, proj, vertex.worldViewProjection);
        sw::normalMatrixOf(vertex.worldView, vertex.normalMatrix);
    }

    void process()
    {
        sw::processVertices(vertex, input, 0, uint32_t(vertices.size()), processed.data(), nullptr);
    }

    void draw(sw::PrimitiveAssembler& assembler)
    {
        std::fill(color.begin(), color.end(), 0xFF203040u);
        std::fill(depth.begin(), depth.end(), 1.0f);
        process();
        sw::AssemblySetup a = assembly;
        a.vertices = processed.data();
        a.vertexCount = int(vertices.size());
        assembler.begin(a);
        assembler.mapVertices(0, uint32_t(vertices.size()));
        for (size_t i = 0; i + 2 < indices.size(); i += 3)
            assembler.triangle(indices[i], indices[i + 1], indices[i + 2]);
        assembler.end();
    }
};

Scene& scene()
{
    static Scene s;
    return s;
}

void BM_ProcessVertices(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        s.process();
        benchmark::DoNotOptimize(s.processed.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(s.vertices.size()));
}
BENCHMARK(BM_ProcessVertices);

// The whole draw (vertices, setup, pixels) on `range(0)` workers.
void BM_DrawSphere(benchmark::State& state)
{
    Scene& s = scene();
    sw::setWorkerCount(int(state.range(0)));
    sw::PrimitiveAssembler assembler;
    for (auto _ : state) s.draw(assembler);
    state.SetItemsProcessed(state.iterations() * int64_t(s.indices.size() / 3));
    sw::setWorkerCount(0);
}
BENCHMARK(BM_DrawSphere)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();

// The draw as the renderer benchmark's last frame sees it: the sphere
// smaller (0.6 of the screen's height), tilted so that a pole shows, and
// turned, so that more of it is minified and the trilinear path runs.
void BM_DrawSphereAsRendererBenchmark(benchmark::State& state)
{
    Scene& s = scene();
    sw::setWorkerCount(int(state.range(0)));
    s.view(3.055f, 33.75f, 63.5f + 319.0f);
    sw::PrimitiveAssembler assembler;
    for (auto _ : state) s.draw(assembler);
    s.view(2.5f, 0.0f, 0.0f);
    state.SetItemsProcessed(state.iterations() * int64_t(s.indices.size() / 3));
    sw::setWorkerCount(0);
}
BENCHMARK(BM_DrawSphereAsRendererBenchmark)->Arg(1)->Arg(2)->UseRealTime();

// The same draw through the general span routine (a colour write mask that
// leaves out the alpha an X8R8G8B8 target does not keep moves the state off
// the common path, and draws the same picture).
void BM_DrawSphereGeneralSpan(benchmark::State& state)
{
    Scene& s = scene();
    sw::setWorkerCount(1);
    s.pixels.colorWriteMask = D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE;
    sw::choosePixelRoutine(s.pixels);
    sw::PrimitiveAssembler assembler;
    for (auto _ : state) s.draw(assembler);
    s.pixels.colorWriteMask = 0xF;
    sw::choosePixelRoutine(s.pixels);
    sw::setWorkerCount(0);
}
BENCHMARK(BM_DrawSphereGeneralSpan)->UseRealTime();

// The device for the interface benchmarks: headless, 800 x 600, D24S8.
struct BenchDevice {
    HWND window = NULL;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* dev = nullptr;

    BenchDevice()
    {
        setenv("PILOTUMBO_HEADLESS", "1", 0);
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "device_bench";
        RegisterClassExA(&wc);
        window = CreateWindowExA(0, "device_bench", "device_bench", WS_OVERLAPPEDWINDOW, 0, 0, kWidth, kHeight, NULL,
                                 NULL, NULL, NULL);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp = {};
        pp.BackBufferWidth = kWidth;
        pp.BackBufferHeight = kHeight;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = window;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        if (d3d && d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &pp, &dev) != D3D_OK)
            dev = nullptr;
    }
    ~BenchDevice()
    {
        if (dev) dev->Release();
        if (d3d) d3d->Release();
        if (window) DestroyWindow(window);
        UnregisterClassA("device_bench", NULL);
    }
};

// The world layer's vs_2_0 text for one directional light, ambient colour,
// normals and one texture set.
const char kSphereShader[] =
    "vs_2_0\n"
    "dcl_position0 v0\n"
    "dcl_normal0 v3\n"
    "dcl_texcoord0 v5\n"
    "m4x4 oPos.xyzw, v0, c[0]\n"
    "mov r11, c[4]\n"
    "dp3 r6.x, c[5], v3\n"
    "max r6.x, c[5].w, -r6.x\n"
    "mad oD0, c[6], r6.x, r11\n"
    "mov oT0.xy, v5\n";

// Creates the sphere's shader on `dev`, uploads its constants (the scene's
// transform and light) and binds it; NULL when either step fails.
IDirect3DVertexShader9* bindSphereShader(IDirect3DDevice9* dev, const float* worldViewProjection)
{
    LPD3DXBUFFER code = nullptr;
    if (D3DXAssembleShader(kSphereShader, UINT(sizeof kSphereShader - 1), NULL, NULL, D3DXSHADER_DEBUG, &code,
                           NULL) != D3D_OK)
        return nullptr;
    IDirect3DVertexShader9* vs = nullptr;
    HRESULT hr = dev->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &vs);
    code->Release();
    if (hr != D3D_OK) return nullptr;
    D3DXMATRIX m, t;
    std::memcpy(&m, worldViewProjection, sizeof m);
    D3DXMatrixTranspose(&t, &m);
    const float constants[3][4] = {{0.2f, 0.2f, 0.2f, 1.0f}, {0.577f, -0.577f, 0.577f, 0.0f}, {1, 1, 1, 0}};
    dev->SetVertexShaderConstantF(0, &t._11, 4);
    dev->SetVertexShaderConstantF(4, &constants[0][0], 3);
    dev->SetVertexShader(vs);
    return vs;
}

// Many small draws, as the engine's 2D layer makes them: a pre-transformed,
// textured, blended quad of range(0) x range(0) pixels from caller memory per
// draw (size 1 shows the cost of a draw itself).
void BM_SmallQuadDraws(benchmark::State& state)
{
    Scene& s = scene();
    BenchDevice d;
    if (!d.dev) {
        state.SkipWithError("no device");
        return;
    }
    IDirect3DTexture9* tex = nullptr;
    d.dev->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, NULL);
    D3DLOCKED_RECT lr;
    tex->LockRect(0, &lr, NULL, 0);
    std::memcpy(lr.pBits, s.levels[4].data(), 16 * 16 * 4);
    tex->UnlockRect(0);
    d.dev->SetTexture(0, tex);
    d.dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    d.dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    d.dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d.dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d.dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d.dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    struct Vertex {
        float x, y, z, rhw;
        D3DCOLOR c;
        float u, v;
    };
    int i = 0;
    const float size = float(state.range(0));
    for (auto _ : state) {
        float x = float((i * 37) % 780), y = float((i * 53) % 580);
        Vertex q[4] = {{x, y, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                       {x + size, y, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                       {x, y + size, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                       {x + size, y + size, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
        d.dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(Vertex));
        ++i;
    }
    d.dev->SetTexture(0, NULL);
    tex->Release();
}
BENCHMARK(BM_SmallQuadDraws)->Arg(1)->Arg(16);

// The vertex stage of BM_ProcessVertices through the shader: the device's
// runner over every vertex of the sphere on one thread.
void BM_ProcessVerticesShader(benchmark::State& state)
{
    Scene& s = scene();
    BenchDevice d;
    IDirect3DVertexShader9* vs = d.dev ? bindSphereShader(d.dev, s.vertex.worldViewProjection) : nullptr;
    if (!vs) {
        state.SkipWithError("no vertex shader");
        return;
    }
    const sw::Device& device = *static_cast<sw::Device*>(d.dev);
    for (auto _ : state) {
        sw::runVertexShader(device, s.vertex, s.input, 0, uint32_t(s.vertices.size()), s.processed.data(),
                            nullptr);
        benchmark::DoNotOptimize(s.processed.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(s.vertices.size()));
    d.dev->SetVertexShader(NULL);
    vs->Release();
}
BENCHMARK(BM_ProcessVerticesShader);

// One frame through the device: Clear, then the indexed draw of the sphere
// from managed buffers with a mipmapped texture, in the common state;
// range(0) 1 draws it through the sphere's vertex shader.
void BM_DeviceFrame(benchmark::State& state)
{
    const bool shader = state.range(0) != 0;
    Scene& s = scene();
    BenchDevice d;
    IDirect3DDevice9* dev = d.dev;
    if (!dev) {
        state.SkipWithError("no device");
        return;
    }
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    IDirect3DTexture9* tex = nullptr;
    UINT vbytes = UINT(s.vertices.size() * sizeof(SphereVertex)), ibytes = UINT(s.indices.size() * 2);
    dev->CreateVertexBuffer(vbytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, NULL);
    dev->CreateIndexBuffer(ibytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, NULL);
    dev->CreateTexture(kTexSize, kTexSize, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, NULL);
    void* p = nullptr;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, s.vertices.data(), vbytes);
    vb->Unlock();
    ib->Lock(0, 0, &p, 0);
    for (size_t i = 0; i < s.indices.size(); ++i) static_cast<uint16_t*>(p)[i] = uint16_t(s.indices[i]);
    ib->Unlock();
    for (DWORD l = 0; l < tex->GetLevelCount() && l < s.levels.size(); ++l) {
        D3DLOCKED_RECT lr;
        tex->LockRect(l, &lr, NULL, 0);
        std::memcpy(lr.pBits, s.levels[l].data(), s.levels[l].size() * 4);
        tex->UnlockRect(l);
    }
    D3DMATRIX world = {}, view = {}, proj = {};
    std::memcpy(&world, s.vertex.world, sizeof world);
    std::memcpy(&view, s.vertex.view, sizeof view);
    float ys = 1.0f / std::tan(3.14159265f / 6.0f), zn = 1.0f, zf = 10.0f;
    proj._11 = ys * kHeight / kWidth, proj._22 = ys, proj._33 = zf / (zf - zn), proj._34 = 1.0f;
    proj._43 = -zn * zf / (zf - zn);
    dev->SetTransform(D3DTS_WORLD, &world);
    dev->SetTransform(D3DTS_VIEW, &view);
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0.577f, -0.577f, 0.577f};
    D3DMATERIAL9 material = {};
    material.Diffuse = material.Ambient = {1, 1, 1, 1};
    dev->SetLight(0, &light);
    dev->LightEnable(0, TRUE);
    dev->SetMaterial(&material);
    dev->SetRenderState(D3DRS_AMBIENT, 0xFF333333);
    dev->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    dev->SetTexture(0, tex);
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    dev->SetStreamSource(0, vb, 0, sizeof(SphereVertex));
    dev->SetIndices(ib);
    IDirect3DVertexShader9* vs = shader ? bindSphereShader(dev, s.vertex.worldViewProjection) : nullptr;
    if (shader && !vs) {
        state.SkipWithError("no vertex shader");
        return;
    }
    for (auto _ : state) {
        dev->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF203040, 1.0f, 0);
        dev->BeginScene();
        dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(s.vertices.size()), 0, UINT(s.indices.size() / 3));
        dev->EndScene();
    }
    dev->SetTexture(0, NULL);
    dev->SetStreamSource(0, NULL, 0, 0);
    dev->SetIndices(NULL);
    dev->SetVertexShader(NULL);
    if (vs) vs->Release();
    tex->Release();
    ib->Release();
    vb->Release();
}
BENCHMARK(BM_DeviceFrame)->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

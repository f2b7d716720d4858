// Pixel-shader token streams as CreatePixelShader receives them: any words
// (an end token appended) go through the ps_1_1 reader, and a program it
// accepts runs on one chunk of pixels whose colours, coordinates, constants
// and bump-environment matrices include negative, huge, infinite and NaN
// values, sampling small textures through every kind of read.
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../../platform/d3d9/pixel_state.h"
#include "platform/d3dx9.h"
#include "support/fuzztarget.h"
#include "support/pixelshadertexts.h"

namespace {

const float kOdd[] = {0.25f, -0.5f, 1.5f, 1e9f, -1e9f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity(), 0.0f, 0.75f};
constexpr int kOddCount = int(sizeof kOdd / sizeof kOdd[0]);

// The draw state a program runs in: diffuse, specular, then four
// coordinates for each of four stages, stages 0 to 2 sampling a 2 x 2
// texture (linear and wrapped on even stages, point and clamped on odd
// ones), stage 3 a cube map of 2 x 2 faces.
struct Harness {
    sw::PixelState ps;
    sw::PixelScratch scratch;
    sw::SampledTexture texture, cube;
    uint32_t texels[4] = {0xFF0080FFu, 0x80FF0000u, 0x00000000u, 0xFFFFFFFFu};
    alignas(8) unsigned char primitive[sizeof(sw::PrimitiveSetup) + sizeof(float) * 3 * (2 + 24)] = {};

    Harness()
    {
        texture.levelCount = 1;
        texture.levels[0][0].texels = texels;
        texture.levels[0][0].width = texture.levels[0][0].height = 2;
        cube.cube = true;
        cube.levelCount = 1;
        for (sw::TexelLevel(&face)[sw::kMaxLevels] : cube.levels) face[0] = texture.levels[0][0];
        ps.layout.diffuse = 0;
        ps.layout.specular = 4;
        ps.varyings = ps.layout.count = 24;
        ps.stageCount = 4;
        for (int k = 0; k < 4; ++k) {
            sw::StageSetup& st = ps.stages[k];
            st = sw::StageSetup();
            st.samples = true;
            st.coords = ps.layout.tex[k] = 8 + 4 * k;
            ps.layout.texComponents[k] = 4;
            const bool even = k % 2 == 0;
            st.cube = k == 3;
            sw::prepareSampler(&st.sampler, st.cube ? &cube : &texture, even ? D3DTEXF_LINEAR : D3DTEXF_POINT,
                               even ? D3DTEXF_LINEAR : D3DTEXF_POINT, D3DTEXF_NONE,
                               even ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP, even ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP,
                               0, 0, 0.0f);
            for (int m = 0; m < 4; ++m) st.bumpMatrix[m] = kOdd[(k + m) % kOddCount];
            st.luminanceScale = kOdd[k % kOddCount];
            st.luminanceOffset = kOdd[(k + 3) % kOddCount];
        }
        for (int v = 0; v < 24; ++v)
            for (int i = 0; i < sw::kChunk; ++i) scratch.var[v][i] = kOdd[(v * 7 + i) % kOddCount];
        for (int i = 0; i < sw::kChunk; ++i) scratch.w[i] = 1.0f;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<DWORD> tokens(size / sizeof(DWORD) + 1);
    if (size >= sizeof(DWORD)) std::memcpy(tokens.data(), data, (tokens.size() - 1) * sizeof(DWORD));
    tokens.back() = 0x0000FFFF;
    static Harness h;
    if (!sw::decodePixelShader11(tokens.data(), UINT(tokens.size()), &h.ps.shader)) return 0;
    for (int r = 0; r < sw::kPs11Constants; ++r)
        for (int c = 0; c < 4; ++c)
            h.ps.shaderConstants[r][c] = ((h.ps.shader.defined >> r) & 1u) ? h.ps.shader.constants[r][c]
                                                                           : kOdd[(r * 4 + c) % kOddCount];
    for (int i = 0; i < sw::kChunk; ++i) h.scratch.mask[i] = 1;
    sw::runPixelShader11(h.ps, *reinterpret_cast<const sw::PrimitiveSetup *>(h.primitive), sw::kChunk, h.scratch);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < sw::kChunk; ++i)
            if (!(h.scratch.current[c][i] >= 0.0f && h.scratch.current[c][i] <= 1.0f)) abort();
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    for (const std::string &t : pixelShaderTexts()) {
        LPD3DXBUFFER buffer = nullptr;
        if (D3DXAssembleShader(t.data(), UINT(t.size()), NULL, NULL, 0, &buffer, NULL) != D3D_OK) abort();
        const uint8_t *bytes = static_cast<const uint8_t *>(buffer->GetBufferPointer());
        // Without the end token: the target appends one.
        seeds->push_back(FuzzBytes(bytes, bytes + buffer->GetBufferSize() - sizeof(DWORD)));
        buffer->Release();
    }
}

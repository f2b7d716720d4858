// shader_runner.cpp - the vertex-shader runner (see shader_runner.h).
// Inputs bind by usage and usage index to the first element of the vertex
// that carries them; a declared input no element feeds reads (0, 0, 0, 1).
#include "shader_runner.h"

#include <algorithm>
#include <cstring>

#include "device.h"
#include "shader_exec.h"

namespace sw {

namespace {

struct Binding {
    int input;                   // v register
    const InputElement* element;
};

// Reads vertices [first, first + n) of the bound inputs into the block.
void fetchBlock(ShaderMachine& m, const Binding* bindings, int count, uint32_t first, int n)
{
    for (int b = 0; b < count; ++b) {
        const InputElement& e = *bindings[b].element;
        ShaderRegister& r = m.input(bindings[b].input);
        const uint8_t* p = e.data + size_t(first) * e.stride;
        if (e.type <= D3DDECLTYPE_FLOAT4) {
            // Floats: the common case, without the general decoder.
            int k = e.type + 1;
            for (int i = 0; i < n; ++i, p += e.stride) {
                float v[4] = {0.0f, 0.0f, 0.0f, 1.0f};
                std::memcpy(v, p, sizeof(float) * size_t(k));
                r.c[0][i] = v[0], r.c[1][i] = v[1], r.c[2][i] = v[2], r.c[3][i] = v[3];
            }
        } else {
            for (int i = 0; i < n; ++i, p += e.stride) {
                float v[4];
                decodeElement(e.type, p, v);
                r.c[0][i] = v[0], r.c[1][i] = v[1], r.c[2][i] = v[2], r.c[3][i] = v[3];
            }
        }
    }
}

// Writes the block's outputs as the draw's processed vertices and, for
// points, their sizes: oPts where the program writes it, the point-size
// state otherwise (never scaled by distance), held within the state's
// bounds (a size that is not a number takes the least).
void writeBlock(const ShaderMachine& m, const VertexProgram& program, const VertexSetup& setup, int n, float* out,
                float* pointSizes)
{
    if (pointSizes) {
        const float* written = m.slot(kSlotOutPointSize).c[0];
        for (int i = 0; i < n; ++i) {
            float size = program.writesPointSize ? written[i] : setup.pointSize;
            pointSizes[i] = size >= setup.pointMin ? std::min(size, setup.pointMax) : setup.pointMin;
        }
    }
    const VaryingLayout& L = setup.layout;
    int stride = vertexStride(L);
    const ShaderRegister& pos = m.slot(kSlotOutPosition);
    const ShaderRegister& d0 = m.slot(kSlotOutColor);
    const ShaderRegister& d1 = m.slot(kSlotOutColor + 1);
    const ShaderRegister& fog = m.slot(kSlotOutFog);
    for (int i = 0; i < n; ++i, out += stride) {
        for (int c = 0; c < 4; ++c) out[c] = pos.c[c][i];
        float* var = out + 4;
        for (int c = 0; c < 4; ++c) var[L.diffuse + c] = clamp01(d0.c[c][i]);
        if (L.specular >= 0)
            for (int c = 0; c < 4; ++c) var[L.specular + c] = clamp01(d1.c[c][i]);
        if (L.fog >= 0) var[L.fog] = clamp01(fog.c[0][i]);
        for (int t = 0; t < kMaxStages; ++t) {
            if (L.tex[t] < 0) continue;
            const ShaderRegister& tex = m.slot(kSlotOutTex + setup.coords[t].set);
            for (int c = 0; c < L.texComponents[t]; ++c) var[L.tex[t] + c] = tex.c[c][i];
            if (setup.coords[t].divisor >= 0) var[L.tex[t] + 2] = tex.c[setup.coords[t].divisor][i];
        }
    }
}

}  // namespace

void runVertexShader(const Device& device, const VertexSetup& setup, const VertexInput& input, uint32_t first,
                     uint32_t count, float* out, float* pointSizes)
{
    const VertexShader* shader = device.state.vertexShader;
    if (!shader || !shader->program) return;
    const VertexProgram& program = *shader->program;
    static_assert(sizeof(BOOL) == sizeof(int32_t) && sizeof(int) == sizeof(int32_t), "constants read as int32_t");
    const ShaderConstants constants = {device.state.vertexConstants, device.state.vertexConstantsI,
                                       reinterpret_cast<const int32_t*>(device.state.vertexConstantsB)};

    static thread_local ShaderMachine machine;
    machine.prepare(program, constants);
    Binding bindings[kShaderInputs];
    int bound = 0;
    for (int v = 0; v < kShaderInputs; ++v) {
        if (!program.declared[v]) continue;
        const InputElement* found = nullptr;
        for (int k = 0; k < input.count && !found; ++k) {
            const InputElement& e = input.elements[k];
            if (e.usage == program.usage[v] && e.usageIndex == program.usageIndex[v]) found = &e;
        }
        if (found) {
            bindings[bound++] = {v, found};
        } else {
            ShaderRegister& r = machine.input(v);
            for (int i = 0; i < kShaderBlock; ++i) r.c[0][i] = 0.0f, r.c[1][i] = 0.0f, r.c[2][i] = 0.0f, r.c[3][i] = 1.0f;
        }
    }

    int stride = vertexStride(setup.layout);
    for (uint32_t done = 0; done < count; done += kShaderBlock) {
        int n = int(count - done < uint32_t(kShaderBlock) ? count - done : uint32_t(kShaderBlock));
        fetchBlock(machine, bindings, bound, first + done, n);
        machine.run(program);
        writeBlock(machine, program, setup, n, out + size_t(done) * size_t(stride),
                   pointSizes ? pointSizes + done : nullptr);
    }
}

}  // namespace sw

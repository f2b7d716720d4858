// pixel_shader11_arithmetic.cpp - the ps_1_1 arithmetic instructions (see
// pixel_shader11_run.h): mov, add, sub, mul, mad, lrp, dp3 and cnd on
// sources with their replicate swizzle and modifier applied, then the
// instruction's scale (_x2, _x4, _d2) and _sat, the result held to the
// version's range [-1, 1] and written through the mask. A co-issued pair
// reads all its sources before either instruction writes.
#include <cstring>

#include "pixel_shader11_run.h"

namespace sw {

namespace {

float clampSigned(float v)
{
    return v > -1.0f ? (v < 1.0f ? v : 1.0f) : -1.0f;   // NaN becomes -1
}

// Applies a source modifier to n values.
void modify(int modifier, int n, const float* in, float* out)
{
    switch (modifier) {
    case kPs11Negate:
        for (int i = 0; i < n; ++i) out[i] = -in[i];
        break;
    case kPs11Bias:
        for (int i = 0; i < n; ++i) out[i] = in[i] - 0.5f;
        break;
    case kPs11BiasNegate:
        for (int i = 0; i < n; ++i) out[i] = 0.5f - in[i];
        break;
    case kPs11Sign:
        for (int i = 0; i < n; ++i) out[i] = 2.0f * (in[i] - 0.5f);
        break;
    case kPs11SignNegate:
        for (int i = 0; i < n; ++i) out[i] = -2.0f * (in[i] - 0.5f);
        break;
    default:  // kPs11Complement
        for (int i = 0; i < n; ++i) out[i] = 1.0f - in[i];
        break;
    }
}

// The four channel arrays a source reads, through `scratch` where it needs
// a modifier or a constant.
void resolveSource(const PixelState& ps, const Ps11Source& src, int n, const PixelScratch& s,
                   const Ps11Registers& regs, float (*scratch)[kChunk], const float* out[4])
{
    const float* base[4];
    switch (src.type) {
    case D3DSPR_TEMP:
        for (int c = 0; c < 4; ++c) base[c] = regs.temp[src.index][c];
        break;
    case D3DSPR_TEXTURE:
        for (int c = 0; c < 4; ++c) base[c] = regs.texture[src.index][c];
        break;
    case D3DSPR_INPUT: {
        const int at = src.index == 0 ? ps.layout.diffuse : ps.layout.specular;
        for (int c = 0; c < 4; ++c) {
            if (at >= 0) {
                base[c] = s.var[at + c];
            } else {
                std::memset(scratch[c], 0, sizeof(float) * size_t(n));
                base[c] = scratch[c];
            }
        }
        break;
    }
    default:  // D3DSPR_CONST
        for (int c = 0; c < 4; ++c) {
            for (int i = 0; i < n; ++i) scratch[c][i] = ps.shaderConstants[src.index][c];
            base[c] = scratch[c];
        }
        break;
    }
    for (int c = 0; c < 4; ++c) out[c] = base[src.replicate >= 0 ? src.replicate : c];
    if (src.modifier == kPs11None) return;
    // Channels may alias one another (a replicate) or the scratch itself: modify a copy.
    float modified[4][kChunk];
    for (int c = 0; c < 4; ++c) modify(src.modifier, n, out[c], modified[c]);
    for (int c = 0; c < 4; ++c) {
        std::memcpy(scratch[c], modified[c], sizeof(float) * size_t(n));
        out[c] = scratch[c];
    }
}

// One instruction's result on the channels it writes, before the write.
void compute(const PixelState& ps, const Ps11Instruction& in, int n, const PixelScratch& s, const Ps11Registers& regs,
             float (*result)[kChunk])
{
    float scratch[3][4][kChunk];
    const float* src[3][4];
    for (int k = 0; k < in.numSources; ++k) resolveSource(ps, in.source[k], n, s, regs, scratch[k], src[k]);
    float dot[kChunk];
    if (in.opcode == D3DSIO_DP3)
        for (int i = 0; i < n; ++i)
            dot[i] = src[0][0][i] * src[1][0][i] + src[0][1][i] * src[1][1][i] + src[0][2][i] * src[1][2][i];
    for (int c = 0; c < 4; ++c) {
        if (!(in.writeMask & (1u << c))) continue;
        float* out = result[c];
        const float* a = in.numSources > 0 ? src[0][c] : nullptr;
        const float* b = in.numSources > 1 ? src[1][c] : nullptr;
        const float* d = in.numSources > 2 ? src[2][c] : nullptr;
        switch (in.opcode) {
        case D3DSIO_MOV:
            for (int i = 0; i < n; ++i) out[i] = a[i];
            break;
        case D3DSIO_ADD:
            for (int i = 0; i < n; ++i) out[i] = a[i] + b[i];
            break;
        case D3DSIO_SUB:
            for (int i = 0; i < n; ++i) out[i] = a[i] - b[i];
            break;
        case D3DSIO_MUL:
            for (int i = 0; i < n; ++i) out[i] = a[i] * b[i];
            break;
        case D3DSIO_MAD:
            for (int i = 0; i < n; ++i) out[i] = a[i] * b[i] + d[i];
            break;
        case D3DSIO_LRP:
            for (int i = 0; i < n; ++i) out[i] = a[i] * b[i] + (1.0f - a[i]) * d[i];
            break;
        case D3DSIO_DP3:
            std::memcpy(out, dot, sizeof(float) * size_t(n));
            break;
        default:  // D3DSIO_CND: r0.a (the first source, replicated) above one half picks the second
            for (int i = 0; i < n; ++i) out[i] = a[i] > 0.5f ? b[i] : d[i];
            break;
        }
        if (in.scale != 1.0f)
            for (int i = 0; i < n; ++i) out[i] *= in.scale;
        if (in.saturate)
            for (int i = 0; i < n; ++i) out[i] = clamp01(out[i]);
    }
}

void write(const Ps11Instruction& in, int n, const float (*result)[kChunk], Ps11Registers& regs)
{
    float (*dst)[kChunk] = in.dstType == D3DSPR_TEMP ? regs.temp[in.dstIndex] : regs.texture[in.dstIndex];
    for (int c = 0; c < 4; ++c)
        if (in.writeMask & (1u << c))
            for (int i = 0; i < n; ++i) dst[c][i] = clampSigned(result[c][i]);
}

}  // namespace

void runArithmetic(const PixelState& ps, const Ps11Program& program, int n, PixelScratch& s, Ps11Registers& regs)
{
    float result[2][4][kChunk];
    for (int p = program.textureCount; p < program.count; ++p) {
        const Ps11Instruction& in = program.instruction[p];
        const bool paired = p + 1 < program.count && program.instruction[p + 1].coissued;
        compute(ps, in, n, s, regs, result[0]);
        if (paired) {
            const Ps11Instruction& partner = program.instruction[++p];
            compute(ps, partner, n, s, regs, result[1]);
            write(in, n, result[0], regs);
            write(partner, n, result[1], regs);
        } else {
            write(in, n, result[0], regs);
        }
    }
}

}  // namespace sw

// shader_exec.cpp - the vertex-shader interpreter (see shader_exec.h).
#include "shader_exec.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace sw {

namespace {

constexpr int N = kShaderBlock;

void fill(float* lane, float value)
{
    for (int i = 0; i < N; ++i) lane[i] = value;
}

void setRegister(ShaderRegister& r, float x, float y, float z, float w)
{
    fill(r.c[0], x), fill(r.c[1], y), fill(r.c[2], z), fill(r.c[3], w);
}

// An address register lane from a float: rounded to nearest; values no
// constant index can reach are held far outside the register file, where
// reads give zero.
inline int32_t toAddress(float x)
{
    float r = std::floor(x + 0.5f);
    return r >= -65536.0f && r <= 65536.0f ? int32_t(r) : -65536;
}

}  // namespace

void ShaderMachine::prepare(const VertexProgram& program, const float (*constants)[4])
{
    if (regs_.size() < size_t(program.slotCount)) regs_.resize(size_t(program.slotCount));
    for (size_t k = 0; k < program.constantRegisters.size(); ++k) {
        const float* c = constants[program.constantRegisters[k]];
        setRegister(regs_[program.constantSlots[k]], c[0], c[1], c[2], c[3]);
    }
    setRegister(regs_[kSlotOutPosition], 0.0f, 0.0f, 0.0f, 1.0f);
    setRegister(regs_[kSlotOutFog], 1.0f, 0.0f, 0.0f, 0.0f);
    setRegister(regs_[kSlotOutColor], 1.0f, 1.0f, 1.0f, 1.0f);
    setRegister(regs_[kSlotOutColor + 1], 0.0f, 0.0f, 0.0f, 0.0f);
    for (int t = 0; t < kShaderTexOutputs; ++t) setRegister(regs_[kSlotOutTex + t], 0.0f, 0.0f, 0.0f, 1.0f);
}

void ShaderMachine::run(const VertexProgram& program, const float (*constants)[4])
{
    result_ = program.resultSlot;
    for (uint16_t s : program.resetSlots) std::memset(&regs_[s], 0, sizeof(ShaderRegister));
    std::memset(address_, 0, sizeof address_);
    for (const ShaderInstruction& in : program.code) {
        for (int k = 0; k < in.sourceCount; ++k)
            if (in.src[k].relative) gather(in.src[k], constants);
        execute(in);
    }
}

void ShaderMachine::gather(const ShaderSource& s, const float (*constants)[4])
{
    ShaderRegister& r = regs_[s.slot];
    const int32_t* a = address_[s.relativeLane];
    for (int i = 0; i < N; ++i) {
        int32_t n = a[i] + s.base;
        if (n >= 0 && n < kShaderConstants) {
            for (int c = 0; c < 4; ++c) r.c[c][i] = constants[n][c];
        } else {
            for (int c = 0; c < 4; ++c) r.c[c][i] = 0.0f;
        }
    }
}

void ShaderMachine::execute(const ShaderInstruction& in)
{
    auto lane = [&](int k, int c) -> const float* { return regs_[in.src[k].slot].c[in.src[k].swizzle[c]]; };
    const float sa = in.src[0].sign, sb = in.src[1].sign, sc = in.src[2].sign;
    switch (in.op) {
    case ShaderOp::Mov:
    case ShaderOp::Add:
    case ShaderOp::Mul:
    case ShaderOp::Mad:
    case ShaderOp::Max:
    case ShaderOp::Slt: {
        // Lane by lane; a destination also read goes through the result
        // register so that later lanes read the sources unchanged.
        ShaderRegister& d = regs_[in.aliased ? result_ : in.dst];
        for (int c = 0; c < 4; ++c) {
            if (!(in.mask & (1 << c))) continue;
            float* o = d.c[c];
            const float* a = lane(0, c);
            const float* b = in.sourceCount > 1 ? lane(1, c) : a;
            switch (in.op) {
            case ShaderOp::Mov:
                for (int i = 0; i < N; ++i) o[i] = a[i] * sa;
                break;
            case ShaderOp::Add:
                for (int i = 0; i < N; ++i) o[i] = a[i] * sa + b[i] * sb;
                break;
            case ShaderOp::Mul:
                for (int i = 0; i < N; ++i) o[i] = (a[i] * sa) * (b[i] * sb);
                break;
            case ShaderOp::Mad: {
                const float* m = lane(2, c);
                for (int i = 0; i < N; ++i) o[i] = (a[i] * sa) * (b[i] * sb) + m[i] * sc;
                break;
            }
            case ShaderOp::Max:
                for (int i = 0; i < N; ++i) {
                    float x = a[i] * sa, y = b[i] * sb;
                    o[i] = x >= y ? x : y;
                }
                break;
            default:
                for (int i = 0; i < N; ++i) o[i] = a[i] * sa < b[i] * sb ? 1.0f : 0.0f;
                break;
            }
        }
        if (in.aliased)
            for (int c = 0; c < 4; ++c)
                if (in.mask & (1 << c)) std::memcpy(regs_[in.dst].c[c], d.c[c], sizeof d.c[c]);
        return;
    }
    case ShaderOp::SetAddress:
        for (int c = 0; c < 4; ++c) {
            if (!(in.mask & (1 << c))) continue;
            const float* a = lane(0, c);
            for (int i = 0; i < N; ++i) address_[c][i] = toAddress(a[i] * sa);
        }
        return;
    default: break;
    }

    // Dot products and scalar operations: one value per vertex, written to
    // the first lane of the mask and copied to the others.
    int first = 0;
    while (!(in.mask & (1 << first))) ++first;
    float* o = regs_[in.dst].c[first];
    switch (in.op) {
    case ShaderOp::Dp3: {
        const float *ax = lane(0, 0), *ay = lane(0, 1), *az = lane(0, 2);
        const float *bx = lane(1, 0), *by = lane(1, 1), *bz = lane(1, 2);
        for (int i = 0; i < N; ++i) o[i] = (ax[i] * sa) * (bx[i] * sb) + (ay[i] * sa) * (by[i] * sb) + (az[i] * sa) * (bz[i] * sb);
        break;
    }
    case ShaderOp::Dp4: {
        const float *ax = lane(0, 0), *ay = lane(0, 1), *az = lane(0, 2), *aw = lane(0, 3);
        const float *bx = lane(1, 0), *by = lane(1, 1), *bz = lane(1, 2), *bw = lane(1, 3);
        for (int i = 0; i < N; ++i)
            o[i] = (ax[i] * sa) * (bx[i] * sb) + (ay[i] * sa) * (by[i] * sb) + (az[i] * sa) * (bz[i] * sb) +
                   (aw[i] * sa) * (bw[i] * sb);
        break;
    }
    case ShaderOp::Rsq: {
        const float* a = lane(0, 0);
        for (int i = 0; i < N; ++i) o[i] = 1.0f / std::sqrt(std::fabs(a[i]));
        break;
    }
    case ShaderOp::Rcp: {
        const float* a = lane(0, 0);
        const float inf = std::numeric_limits<float>::infinity();
        for (int i = 0; i < N; ++i) {
            float x = a[i] * sa;
            o[i] = x == 0.0f ? inf : 1.0f / x;
        }
        break;
    }
    default: {   // Expp: 2^x in every lane written, on every version
        const float* a = lane(0, 0);
        for (int i = 0; i < N; ++i) o[i] = std::exp2(a[i] * sa);
        break;
    }
    }
    for (int c = first + 1; c < 4; ++c)
        if (in.mask & (1 << c)) std::memcpy(regs_[in.dst].c[c], o, sizeof(float) * N);
}

}  // namespace sw

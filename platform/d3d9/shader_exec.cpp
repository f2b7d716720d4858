// shader_exec.cpp - the vertex-shader interpreter (see shader_exec.h).
#include "shader_exec.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace sw {

namespace {

// Vertices per block; every per-component loop below runs over these N lanes, one vertex per lane.
constexpr int N = kShaderBlock;

void fill(float* lane, float value)
{
    for (int i = 0; i < N; ++i) lane[i] = value;
}

// Gives all N vertices the same (x, y, z, w). Constants, unbound defaults and output start values
// are the same for every vertex of a block.
void setRegister(ShaderRegister& r, float x, float y, float z, float w)
{
    fill(r.c[0], x), fill(r.c[1], y), fill(r.c[2], z), fill(r.c[3], w);
}

// An address register lane from a float: rounded to nearest (mova) or down
// (vs_1_1 mov); values no constant index can reach are held far outside the
// register file, where reads give zero.
inline int32_t toAddress(float r)
{
    // Callers floor or round first, so the cast only drops a zero fraction. A value such as 1e9,
    // or NaN (which fails both comparisons), becomes -65536. Adding any constant base then still
    // lands below 0, and gather reads zeros there.
    return r >= -65536.0f && r <= 65536.0f ? int32_t(r) : -65536;
}

// log2 of |x|, -FLT_MAX for 0, as log and logp give it.
inline float log2Of(float x)
{
    float v = std::fabs(x);
    return v != 0.0f ? std::log2(v) : -FLT_MAX;
}

}  // namespace

// Must run before run() whenever the program or the constants change. It leaves the machine
// holding pointers into the caller's constant arrays, so those must outlive the runs.
void ShaderMachine::prepare(const VertexProgram& program, const ShaderConstants& constants)
{
    // Only grows. A machine reused for a smaller program keeps its extra registers, and every slot
    // the program names is in range.
    if (regs_.size() < size_t(program.slotCount)) regs_.resize(size_t(program.slotCount));
    // Starts from the caller's arrays; each bank is swapped below for a private copy only when the
    // program defines registers in it. The caller's arrays are never written.
    constants_ = constants;
    if (!program.floatDefinitions.empty()) {
        // The whole bank is copied, then the defined registers overwritten, so undefined registers
        // still read the caller's values.
        std::memcpy(definedFloats_, constants.floats, sizeof definedFloats_);
        for (const FloatDefinition& d : program.floatDefinitions)
            std::memcpy(definedFloats_[d.reg], d.value, sizeof d.value);
        constants_.floats = definedFloats_;
    }
    if (!program.intDefinitions.empty()) {
        std::memcpy(definedIntegers_, constants.integers, sizeof definedIntegers_);
        for (const IntDefinition& d : program.intDefinitions)
            std::memcpy(definedIntegers_[d.reg], d.value, sizeof d.value);
        constants_.integers = definedIntegers_;
    }
    if (!program.boolDefinitions.empty()) {
        std::memcpy(definedBooleans_, constants.booleans, sizeof definedBooleans_);
        for (const BoolDefinition& d : program.boolDefinitions) definedBooleans_[d.reg] = d.value;
        constants_.booleans = definedBooleans_;
    }
    // constantRegisters and constantSlots run in parallel: constant register number k goes into
    // slot k, broadcast to every vertex. This comes after the definitions, so a defined value
    // wins. Relatively addressed constants are not loaded here; gather fetches them per
    // instruction.
    for (size_t k = 0; k < program.constantRegisters.size(); ++k) {
        const float* c = constants_.floats[program.constantRegisters[k]];
        setRegister(regs_[program.constantSlots[k]], c[0], c[1], c[2], c[3]);
    }
    // Set once per prepare, not per block. An output the program never writes, and that run's
    // reset list does not name, keeps this value for every block.
    setRegister(regs_[kSlotOutPosition], 0.0f, 0.0f, 0.0f, 1.0f);
    setRegister(regs_[kSlotOutFog], 0.0f, 0.0f, 0.0f, 0.0f);
    setRegister(regs_[kSlotOutColor], 1.0f, 1.0f, 1.0f, 1.0f);
    setRegister(regs_[kSlotOutColor + 1], 0.0f, 0.0f, 0.0f, 0.0f);
    for (int t = 0; t < kShaderTexOutputs; ++t) setRegister(regs_[kSlotOutTex + t], 0.0f, 0.0f, 0.0f, 1.0f);
    setRegister(regs_[kSlotOutPointSize], 0.0f, 0.0f, 0.0f, 0.0f);
}

void ShaderMachine::run(const VertexProgram& program)
{
    // The scratch slot that aliased and vector instructions compute into before copying to their
    // destination.
    result_ = program.resultSlot;
    for (uint16_t s : program.resetSlots) std::memset(&regs_[s], 0, sizeof(ShaderRegister));
    // a0 is per vertex, so it is zeroed for every vertex at the start of each block.
    std::memset(address_, 0, sizeof address_);
    if (program.flowControl) {
        runFlow(program);
        return;
    }
    for (const ShaderInstruction& in : program.code) {
        // A relative source is read from its own slot, so the addressed constants are staged there
        // just before the instruction. Without loops the loop counter is 0.
        for (int k = 0; k < in.sourceCount; ++k)
            if (in.src[k].relative) gather(in.src[k], 0);
        execute(in);
    }
}

// Flow control reads only constants, so the whole block follows one path:
// a program counter, a stack of open loops (the innermost loop's counter is
// aL) and one of calls.
void ShaderMachine::runFlow(const VertexProgram& program)
{
    // One open rep or loop.
    struct Repeat {
        size_t start;      // first instruction of the body
        int remaining;     // iterations still to run, this one included
        int32_t counter;   // aL
        int32_t step;
    };
    // One open call. back is the instruction after the call; loops is the loop depth at the call,
    // restored on ret so loops opened inside the subroutine are dropped.
    struct Return {
        size_t back;
        int loops;
    };
    // The decoder holds nesting to these depths; the checks below only keep
    // a fault there from writing past them.
    Repeat loops[kShaderLoopNesting + 1];
    Return calls[kShaderCallNesting + 1];
    int loopDepth = 0, callDepth = 0;
    const std::vector<ShaderInstruction>& code = program.code;
    // Ends by running past the last instruction, or early on a ret or loop end with nothing open.
    for (size_t pc = 0; pc < code.size();) {
        const ShaderInstruction& in = code[pc];
        switch (in.op) {
        // The condition is a boolean constant, the same for every vertex. A false one jumps to the
        // instruction's target.
        case ShaderOp::If: pc = constants_.booleans[in.constant] ? pc + 1 : in.target; break;
        // Else is only reached by running off the end of the taken branch, so it jumps to its
        // target, past the other branch.
        case ShaderOp::Else: pc = in.target; break;
        case ShaderOp::EndIf: ++pc; break;
        case ShaderOp::Rep:
        case ShaderOp::Loop: {
            // The count, aL's start and its step, held to their legal ranges
            // ([0, 255], [0, 255], [-128, 127]).
            const int32_t* i = constants_.integers[in.constant];
            // The count is held to [0, kShaderLoopLimit]. For example, i[0] = -3 gives 0, and the
            // body is skipped by jumping to the loop's target.
            int count = std::min(std::max(i[0], 0), kShaderLoopLimit);
            // Skipping at full depth keeps the push below inside the array. The array has
            // kShaderLoopNesting + 1 entries, so an index of kShaderLoopNesting is still stored.
            if (count == 0 || loopDepth > kShaderLoopNesting) {
                pc = in.target;
                break;
            }
            // For example, i = {4, 300, -200} runs 4 times with aL starting at 255 and stepping by
            // -128.
            int32_t start = std::min(std::max(i[1], 0), 255), step = std::min(std::max(i[2], -128), 127);
            loops[loopDepth++] = {pc + 1, count, start, step};
            ++pc;
            break;
        }
        case ShaderOp::EndRep:
        case ShaderOp::EndLoop: {
            // A loop end with no open loop ends the program.
            if (loopDepth == 0) return;
            Repeat& r = loops[loopDepth - 1];
            // With count 3: after the first pass remaining is 2 and control jumps back, after the
            // second it is 1 and jumps back, after the third it is 0 and the loop is popped. aL
            // steps after every pass, the last included.
            r.counter += r.step;
            if (--r.remaining > 0) {
                pc = r.start;
            } else {
                --loopDepth;
                ++pc;
            }
            break;
        }
        case ShaderOp::Call:
        case ShaderOp::CallNz:
            // A callnz whose boolean constant is false, or a call at full depth, falls through to
            // the next instruction.
            if ((in.op == ShaderOp::CallNz && !constants_.booleans[in.constant]) || callDepth > kShaderCallNesting) {
                ++pc;
                break;
            }
            calls[callDepth++] = {pc + 1, loopDepth};
            pc = in.target;
            break;
        case ShaderOp::Ret:
            // A ret with no open call (the main program's ret) ends the program.
            if (callDepth == 0) return;
            --callDepth;
            loopDepth = calls[callDepth].loops;
            pc = calls[callDepth].back;
            break;
        default: {
            // Every relative source of this instruction is indexed by the innermost loop's aL, or
            // by 0 outside loops.
            int32_t counter = loopDepth ? loops[loopDepth - 1].counter : 0;
            for (int k = 0; k < in.sourceCount; ++k)
                if (in.src[k].relative) gather(in.src[k], counter);
            execute(in);
            ++pc;
            break;
        }
        }
    }
}

// Fills the source's slot with the constant at base plus the index, so execute reads a relative
// source like any other register.
void ShaderMachine::gather(const ShaderSource& s, int32_t loopCounter)
{
    ShaderRegister& r = regs_[s.slot];
    const float (*constants)[4] = constants_.floats;
    // An aL index is the same for the whole block, so one constant is broadcast.
    if (s.relativeLane == kLoopCounterLane) {
        int32_t n = loopCounter + s.base;
        const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        const float* c = n >= 0 && n < kShaderConstants ? constants[n] : zero;
        setRegister(r, c[0], c[1], c[2], c[3]);
        return;
    }
    // An a0 index is per vertex: each vertex reads its own constant, and an index outside [0,
    // kShaderConstants) reads (0, 0, 0, 0).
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
    // Source k's array for destination component c after its swizzle. For example, a .yyyy swizzle
    // makes every c read component 1.
    auto lane = [&](int k, int c) -> const float* { return regs_[in.src[k].slot].c[in.src[k].swizzle[c]]; };
    // Each source value is multiplied by its sign as it is read.
    const float sa = in.src[0].sign, sb = in.src[1].sign, sc = in.src[2].sign;
    switch (in.op) {
    case ShaderOp::Mov:
    case ShaderOp::Add:
    case ShaderOp::Mul:
    case ShaderOp::Mad:
    case ShaderOp::Max:
    case ShaderOp::Min:
    case ShaderOp::Slt:
    case ShaderOp::Sge:
    case ShaderOp::Abs:
    case ShaderOp::Frc:
    case ShaderOp::Sgn:
    case ShaderOp::Lrp: {
        // Lane by lane; a destination also read goes through the result
        // register so that later lanes read the sources unchanged.
        ShaderRegister& d = regs_[in.aliased ? result_ : in.dst];
        for (int c = 0; c < 4; ++c) {
            // Destination components outside the mask keep their values.
            if (!(in.mask & (1 << c))) continue;
            float* o = d.c[c];
            const float* a = lane(0, c);
            // One-source instructions point b at a, so b is always a valid array.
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
                    // When either value is NaN the comparison fails and y is taken; Min below does
                    // the same.
                    o[i] = x >= y ? x : y;
                }
                break;
            case ShaderOp::Min:
                for (int i = 0; i < N; ++i) {
                    float x = a[i] * sa, y = b[i] * sb;
                    o[i] = x < y ? x : y;
                }
                break;
            case ShaderOp::Slt:
                for (int i = 0; i < N; ++i) o[i] = a[i] * sa < b[i] * sb ? 1.0f : 0.0f;
                break;
            case ShaderOp::Sge:
                for (int i = 0; i < N; ++i) o[i] = a[i] * sa >= b[i] * sb ? 1.0f : 0.0f;
                break;
            case ShaderOp::Abs:
                for (int i = 0; i < N; ++i) o[i] = std::fabs(a[i]);
                break;
            case ShaderOp::Frc:
                for (int i = 0; i < N; ++i) {
                    float x = a[i] * sa;
                    // For example, -1.25 - floor(-1.25) = -1.25 + 2 = 0.75; the result stays in
                    // [0, 1).
                    o[i] = x - std::floor(x);
                }
                break;
            case ShaderOp::Sgn:
                for (int i = 0; i < N; ++i) {
                    float x = a[i] * sa;
                    // -0.0 compares equal to 0, so it gives 0.
                    o[i] = x < 0.0f ? -1.0f : (x == 0.0f ? 0.0f : 1.0f);
                }
                break;
            default: {   // Lrp: a * (b - m) + m
                const float* m = lane(2, c);
                // Both m terms carry the third source's sign.
                for (int i = 0; i < N; ++i) o[i] = (a[i] * sa) * (b[i] * sb - m[i] * sc) + m[i] * sc;
                break;
            }
            }
        }
        if (in.aliased)
            for (int c = 0; c < 4; ++c)
                if (in.mask & (1 << c)) std::memcpy(regs_[in.dst].c[c], d.c[c], sizeof d.c[c]);
        return;
    }
    case ShaderOp::SetAddress:
    case ShaderOp::SetAddressFloor:
        // Each masked component of a0 is set per vertex.
        for (int c = 0; c < 4; ++c) {
            if (!(in.mask & (1 << c))) continue;
            const float* a = lane(0, c);
            // Adding 0.5 before flooring rounds halves upward: 2.5 gives 3 and -1.5 gives -1.
            if (in.op == ShaderOp::SetAddress) {
                // Halves round up.
                for (int i = 0; i < N; ++i) address_[c][i] = toAddress(std::floor(a[i] * sa + 0.5f));
            } else {
                // Flooring sends -0.5 to -1, not 0.
                for (int i = 0; i < N; ++i) address_[c][i] = toAddress(std::floor(a[i] * sa));
            }
        }
        return;
    case ShaderOp::Lit:
    case ShaderOp::Dst:
    case ShaderOp::Crs:
    case ShaderOp::Nrm:
    case ShaderOp::SinCos:
    // Their lanes depend on several source components, so they are computed whole in
    // executeVector.
    case ShaderOp::ExpParts: executeVector(in); return;
    default: break;
    }

    // Dot products and scalar operations: one value per vertex, written to
    // the first lane of the mask and copied to the others.
    int first = 0;
    while (!(in.mask & (1 << first))) ++first;
    // Single-value instructions read component 0 of each swizzled source, so the swizzle picks
    // which component is used.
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
        // A zero gives 1 / 0 = +infinity.
        for (int i = 0; i < N; ++i) o[i] = 1.0f / std::sqrt(std::fabs(a[i]));
        break;
    }
    case ShaderOp::Rcp: {
        const float* a = lane(0, 0);
        const float inf = std::numeric_limits<float>::infinity();
        for (int i = 0; i < N; ++i) {
            float x = a[i] * sa;
            // -0.0 also compares equal to 0, so it gives +infinity rather than -infinity.
            o[i] = x == 0.0f ? inf : 1.0f / x;
        }
        break;
    }
    case ShaderOp::Log: {
        const float* a = lane(0, 0);
        for (int i = 0; i < N; ++i) o[i] = log2Of(a[i]);
        break;
    }
    case ShaderOp::Pow: {   // |a| to the power b
        const float *a = lane(0, 0), *b = lane(1, 0);
        // The sign of a is dropped, so pow of a negative base gives a number, not NaN.
        for (int i = 0; i < N; ++i) o[i] = std::pow(std::fabs(a[i]), b[i] * sb);
        break;
    }
    default: {   // Exp, and expp after vs_1_1: 2^x
        const float* a = lane(0, 0);
        for (int i = 0; i < N; ++i) o[i] = std::exp2(a[i] * sa);
        break;
    }
    }
    // For example, with mask xz, first is 0 and the value is copied to z.
    for (int c = first + 1; c < 4; ++c)
        if (in.mask & (1 << c)) std::memcpy(regs_[in.dst].c[c], o, sizeof(float) * N);
}

// Instructions whose lanes are computed together: all four lanes go to the
// result register, then the mask's lanes to the destination.
void ShaderMachine::executeVector(const ShaderInstruction& in)
{
    auto lane = [&](int k, int c) -> const float* { return regs_[in.src[k].slot].c[in.src[k].swizzle[c]]; };
    const float sa = in.src[0].sign, sb = in.src[1].sign;
    // All four lanes are computed here before any is copied out, so a destination that is also the
    // source still reads its old values.
    float(*r)[N] = regs_[result_].c;
    switch (in.op) {
    case ShaderOp::Lit: {
        // x = N.L, y = N.H, w = the power, held within +-127.9961.
        const float *x = lane(0, 0), *y = lane(0, 1), *w = lane(0, 3);
        const float kMaxPower = 127.9961f;
        for (int i = 0; i < N; ++i) {
            float nl = x[i] * sa, nh = y[i] * sa, power = std::min(std::max(w[i] * sa, -kMaxPower), kMaxPower);
            r[0][i] = 1.0f;
            r[1][i] = nl > 0.0f ? nl : 0.0f;
            // The specular term exists only when both dot products are positive. For example, nl =
            // 0.5, nh = 0.8 and power = 2 give (1, 0.5, 0.64, 1).
            r[2][i] = nl > 0.0f && nh > 0.0f ? std::pow(nh, power) : 0.0f;
            r[3][i] = 1.0f;
        }
        break;
    }
    case ShaderOp::Dst: {
        const float *ay = lane(0, 1), *az = lane(0, 2), *by = lane(1, 1), *bw = lane(1, 3);
        for (int i = 0; i < N; ++i) {
            r[0][i] = 1.0f;
            // Gives (1, a.y * b.y, a.z, b.w).
            r[1][i] = (ay[i] * sa) * (by[i] * sb);
            r[2][i] = az[i] * sa;
            r[3][i] = bw[i] * sb;
        }
        break;
    }
    case ShaderOp::Crs: {
        const float *ax = lane(0, 0), *ay = lane(0, 1), *az = lane(0, 2);
        const float *bx = lane(1, 0), *by = lane(1, 1), *bz = lane(1, 2);
        for (int i = 0; i < N; ++i) {
            float a0 = ax[i] * sa, a1 = ay[i] * sa, a2 = az[i] * sa;
            float b0 = bx[i] * sb, b1 = by[i] * sb, b2 = bz[i] * sb;
            r[0][i] = a1 * b2 - a2 * b1;
            r[1][i] = a2 * b0 - a0 * b2;
            r[2][i] = a0 * b1 - a1 * b0;
        }
        break;
    }
    case ShaderOp::Nrm: {
        // Every lane, w included, over the length of x, y and z.
        const float *x = lane(0, 0), *y = lane(0, 1), *z = lane(0, 2), *w = lane(0, 3);
        for (int i = 0; i < N; ++i) {
            float a0 = x[i] * sa, a1 = y[i] * sa, a2 = z[i] * sa;
            // A zero x, y, z gives k = +infinity, and each lane then becomes 0 * infinity = NaN.
            float k = 1.0f / std::sqrt(a0 * a0 + a1 * a1 + a2 * a2);
            r[0][i] = a0 * k, r[1][i] = a1 * k, r[2][i] = a2 * k, r[3][i] = w[i] * sa * k;
        }
        break;
    }
    case ShaderOp::ExpParts: {   // (2^floor(x), x - floor(x), 2^x, 1)
        const float* a = lane(0, 0);
        for (int i = 0; i < N; ++i) {
            const float v = a[i] * sa, whole = std::floor(v);
            // For example, x = 2.5 gives (4, 0.5, 2^2.5, 1).
            r[0][i] = std::exp2(whole);
            r[1][i] = v - whole;
            r[2][i] = std::exp2(v);
            r[3][i] = 1.0f;
        }
        break;
    }
    default: {   // SinCos: x = cos, y = sin
        const float* a = lane(0, 0);
        for (int i = 0; i < N; ++i) {
            float v = a[i] * sa;
            r[0][i] = std::cos(v);
            r[1][i] = std::sin(v);
        }
        break;
    }
    }
    // Only the masked components reach the destination; the others keep their values.
    for (int c = 0; c < 4; ++c)
        if (in.mask & (1 << c)) std::memcpy(regs_[in.dst].c[c], r[c], sizeof r[c]);
}

}  // namespace sw

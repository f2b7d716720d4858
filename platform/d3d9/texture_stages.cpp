// texture_stages.cpp - the texture stage cascade (see texture_stages.h).
#include "texture_stages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9.h"

namespace sw {

namespace {

// Four channel pointers (r, g, b, a) over n pixels; they point into scratch arrays and own
// nothing.
struct Arg {
    const float* c[4];
};

// Broadcasts the texture factor across kChunk lanes so operations can read it like any per-pixel
// array.
void spreadConstants(const PixelState& ps, PixelScratch& s)
{
    // Skips the refill when this scratch was last spread from a state with the same serial.
    if (s.spreadSerial == ps.serial) return;
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < kChunk; ++i) s.constant[c][i] = ps.textureFactor[c];
    s.spreadSerial = ps.serial;
}

// Unpacks stage k's A8R8G8B8 texels into the texture argument arrays; a
// bump-map format's signed channels read in [-1, 1].
void unpackTexels(const StageSetup& st, int n, const uint32_t* texels, PixelScratch& s)
{
    const float k = 1.0f / 255.0f;
    if (!st.signedChannels) {
        for (int i = 0; i < n; ++i) {
            uint32_t t = texels[i];
            // Byte 2 is red, byte 1 green, byte 0 blue and byte 3 alpha; t = 0x80FF4000 gives r
            // 1.0, g about 0.25, b 0 and a about 0.5.
            s.texel[0][i] = float((t >> 16) & 255) * k;
            s.texel[1][i] = float((t >> 8) & 255) * k;
            s.texel[2][i] = float(t & 255) * k;
            s.texel[3][i] = float(t >> 24) * k;
        }
        return;
    }
    const SignedChannels& sc = *st.signedChannels;
    for (int c = 0; c < 4; ++c) {
        // c = 0, 1, 2, 3 give shifts 16, 8, 0 and 24, the same channel order as the unsigned path.
        const int shift = c == 3 ? 24 : 16 - 8 * c;
        float* out = s.texel[c];
        // A channel with step 0 is unsigned and reads as it would in the unsigned path.
        if (sc.step[c] == 0.0f) {
            for (int i = 0; i < n; ++i) out[i] = float((texels[i] >> shift) & 255) * k;
        } else {
            for (int i = 0; i < n; ++i)
                out[i] = std::max(-1.0f, (float((texels[i] >> shift) & 255) - 128.0f) * sc.step[c]);
        }
    }
    // Blue is rebuilt as the z of a unit normal from u and v; the max(0) keeps sqrt away from
    // negatives when u² + v² > 1, and u 0.6 with v 0.8 gives 0.
    if (sc.derivedBlue)
        for (int i = 0; i < n; ++i) {
            const float u = s.texel[0][i], v = s.texel[1][i];
            s.texel[2][i] = std::sqrt(std::max(0.0f, 1.0f - u * u - v * v));
        }
}

// The four channel arrays an argument reads; `slot` holds a complement.
Arg resolve(const PixelState& ps, int arg, int n, PixelScratch& s, const Arg& current, int slot)
{
    // src ends up pointing at four channel arrays; base is the local table used for every source
    // other than CURRENT.
    Arg a;
    const float* const* src;
    const float* base[4];
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_CURRENT: src = current.c; break;
    case D3DTA_TEXTURE:
        for (int c = 0; c < 4; ++c) base[c] = s.texel[c];
        src = base;
        break;
    case D3DTA_TFACTOR:
    case D3DTA_CONSTANT:
        for (int c = 0; c < 4; ++c) base[c] = s.constant[c];
        src = base;
        break;
    case D3DTA_SPECULAR:
        if (ps.layout.specular >= 0) {
            for (int c = 0; c < 4; ++c) base[c] = s.var[ps.layout.specular + c];
        } else {
            // Without a specular varying the argument reads zeros, written into this argument
            // position's own slot.
            for (int c = 0; c < 4; ++c) base[c] = s.argument[slot][c];
            for (int c = 0; c < 4; ++c)
                for (int i = 0; i < n; ++i) s.argument[slot][c][i] = 0.0f;
        }
        src = base;
        break;
    case D3DTA_TEMP:
        for (int c = 0; c < 4; ++c) base[c] = s.temp[c];
        src = base;
        break;
    default:  // D3DTA_DIFFUSE
        for (int c = 0; c < 4; ++c) base[c] = s.var[ps.layout.diffuse + c];
        src = base;
        break;
    }
    // Alpha replicate points all four channels at the alpha array without copying.
    for (int c = 0; c < 4; ++c) a.c[c] = src[(arg & D3DTA_ALPHAREPLICATE) ? 3 : c];
    // The complement is written into s.argument[slot], one slot per argument position, so
    // complements of arg0, arg1 and arg2 in one operation don't overwrite each other. When
    // specular was zero-filled into the same slot, each lane is read before it is written and
    // comes out as 1.
    if (arg & D3DTA_COMPLEMENT) {
        for (int c = 0; c < 4; ++c) {
            float* out = s.argument[slot][c];
            const float* in = a.c[c];
            for (int i = 0; i < n; ++i) out[i] = 1.0f - in[i];
            a.c[c] = out;
        }
    }
    return a;
}

// One channel of a texture operation. `factor` is the alpha the blending
// operations use, `a1Alpha` the first argument's alpha (for the
// modulate-alpha family).
void applyOp(int op, int n, const float* a0, const float* a1, const float* a2,
             const float* factor, const float* a1Alpha, float* out)
{
    // Every case works lane by lane, so out may be the same array as an argument, as when CURRENT
    // is both read and written.
    switch (op) {
    case D3DTOP_SELECTARG1:
    case D3DTOP_PREMODULATE:
        // The copy is skipped when out is a1, because memcpy on overlapping memory is undefined;
        // PREMODULATE is handled as SELECTARG1.
        if (out != a1) std::memcpy(out, a1, sizeof(float) * size_t(n));
        break;
    case D3DTOP_SELECTARG2:
        if (out != a2) std::memcpy(out, a2, sizeof(float) * size_t(n));
        break;
    case D3DTOP_MODULATE:
        for (int i = 0; i < n; ++i) out[i] = a1[i] * a2[i];
        break;
    case D3DTOP_MODULATE2X:
        for (int i = 0; i < n; ++i) out[i] = clamp01(2.0f * a1[i] * a2[i]);
        break;
    case D3DTOP_MODULATE4X:
        for (int i = 0; i < n; ++i) out[i] = clamp01(4.0f * a1[i] * a2[i]);
        break;
    case D3DTOP_ADD:
        for (int i = 0; i < n; ++i) out[i] = clamp01(a1[i] + a2[i]);
        break;
    case D3DTOP_ADDSIGNED:
        for (int i = 0; i < n; ++i) out[i] = clamp01(a1[i] + a2[i] - 0.5f);
        break;
    case D3DTOP_ADDSIGNED2X:
        for (int i = 0; i < n; ++i) out[i] = clamp01(2.0f * (a1[i] + a2[i] - 0.5f));
        break;
    case D3DTOP_SUBTRACT:
        for (int i = 0; i < n; ++i) out[i] = clamp01(a1[i] - a2[i]);
        break;
    case D3DTOP_ADDSMOOTH:
        for (int i = 0; i < n; ++i) out[i] = clamp01(a1[i] + a2[i] - a1[i] * a2[i]);
        break;
    case D3DTOP_BLENDDIFFUSEALPHA:
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDFACTORALPHA:
    case D3DTOP_BLENDCURRENTALPHA:
        // factor weights arg1: factor 0.25 with arg1 0.8 and arg2 0.4 gives 0.2 + 0.3 = 0.5,
        // unclamped.
        for (int i = 0; i < n; ++i) out[i] = a1[i] * factor[i] + a2[i] * (1.0f - factor[i]);
        break;
    case D3DTOP_BLENDTEXTUREALPHAPM:
        // arg1 is added unscaled: 0.5 + 0.8 × (1 − 0.5) = 0.9.
        for (int i = 0; i < n; ++i) out[i] = clamp01(a1[i] + a2[i] * (1.0f - factor[i]));
        break;
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
        for (int i = 0; i < n; ++i) out[i] = clamp01(a1[i] + a1Alpha[i] * a2[i]);
        break;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
        for (int i = 0; i < n; ++i) out[i] = clamp01(a1[i] * a2[i] + a1Alpha[i]);
        break;
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        for (int i = 0; i < n; ++i) out[i] = clamp01((1.0f - a1Alpha[i]) * a2[i] + a1[i]);
        break;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        for (int i = 0; i < n; ++i) out[i] = clamp01((1.0f - a1[i]) * a2[i] + a1Alpha[i]);
        break;
    case D3DTOP_MULTIPLYADD:
        for (int i = 0; i < n; ++i) out[i] = clamp01(a0[i] + a1[i] * a2[i]);
        break;
    case D3DTOP_LERP:
        // arg0 is the weight: arg0 0.25 with arg1 1 and arg2 0 gives 0.25.
        for (int i = 0; i < n; ++i) out[i] = a0[i] * a1[i] + (1.0f - a0[i]) * a2[i];
        break;
    default:  // bump mapping is not drawn by fixed function: pass the first argument
        if (out != a1) std::memcpy(out, a1, sizeof(float) * size_t(n));
        break;
    }
}

// The alpha a blending operation weights with.
const float* blendFactor(int op, const PixelState& ps, PixelScratch& s, const Arg& current)
{
    // Any other operation gets null; applyOp reads factor only in the blend cases, and each of
    // those has an entry here. The texture-alpha cases read the unpacked texel alpha, untouched by
    // argument modifiers.
    switch (op) {
    case D3DTOP_BLENDDIFFUSEALPHA: return s.var[ps.layout.diffuse + 3];
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDTEXTUREALPHAPM: return s.texel[3];
    case D3DTOP_BLENDFACTORALPHA: return s.constant[3];
    case D3DTOP_BLENDCURRENTALPHA: return current.c[3];
    default: return nullptr;
    }
}

// Writes all four channels, alpha included, so the caller skips the alpha operation for
// DOTPRODUCT3.
void dotProduct3(int n, const Arg& a1, const Arg& a2, float* const* out)
{
    for (int i = 0; i < n; ++i) {
        // Each channel is moved from [0, 1] to [-0.5, 0.5] and the sum is scaled by 4: two (1,
        // 0.5, 0.5) arguments give 4 × 0.25 = 1, and a (0.5, 0.5, 0.5) argument gives 0.
        float d = 4.0f * ((a1.c[0][i] - 0.5f) * (a2.c[0][i] - 0.5f) +
                          (a1.c[1][i] - 0.5f) * (a2.c[1][i] - 0.5f) +
                          (a1.c[2][i] - 0.5f) * (a2.c[2][i] - 0.5f));
        d = clamp01(d);
        out[0][i] = out[1][i] = out[2][i] = out[3][i] = d;
    }
}

// Samples stage `k`'s texture for n pixels into s.texels (A8R8G8B8).
void sampleStage(const PixelState& ps, int k, const PrimitiveSetup& prim, int n, PixelScratch& s)
{
    const StageSetup& st = ps.stages[k];
    const float* u = s.var[st.coords];
    const float* v = s.var[st.coords + 1];
    const float* w = s.w;
    // The divided coordinates of a projected stage are its u and v over a
    // third varying p: the sampler takes p in place of q, so that the level
    // of detail follows the division too.
    const float* qp = prim.plane(st.projected ? 2 + st.coords + 2 : 1);
    if (st.projected) {
        const float* p = s.var[st.coords + 2];
        float* pu = s.projected[0];
        float* pv = s.projected[1];
        float* pw = s.projected[2];
        for (int i = 0; i < n; ++i) {
            // One reciprocal per pixel: u 2 with p 4 gives 0.5, and w is divided by the same p.
            float r = 1.0f / p[i];
            pu[i] = u[i] * r, pv[i] = v[i] * r, pw[i] = w[i] * r;
        }
        u = pu, v = pv, w = pw;
    }
    CoordGradients g;
    // Entries 1 and 2 of a plane are its x and y derivatives.
    g.dqdx = qp[1];
    g.dqdy = qp[2];
    int comps = st.cube ? 3 : 2;
    for (int c = 0; c < 3; ++c) {
        // A 2D stage has no third coordinate, so its third gradient repeats q's, or p's when the
        // stage is projected.
        const float* p = c < comps ? prim.plane(2 + st.coords + c) : qp;
        g.dx[c] = p[1];
        g.dy[c] = p[2];
    }
    // A cube map takes r from the varying after v, undivided even when the stage is projected.
    if (st.cube)
        sampleCube(st.sampler, n, u, v, s.var[st.coords + 2], w, g, s.texels);
    else
        sample2D(st.sampler, n, u, v, w, g, s.texels);
}

}  // namespace

// The same sampling and unpacking a sampling stage does inside runTextureStages, for callers that
// need stage k's texels alone.
void sampleStageTexels(const PixelState& ps, int k, const PrimitiveSetup& prim, int n, PixelScratch& s)
{
    sampleStage(ps, k, prim, n, s);
    unpackTexels(ps.stages[k], n, s.texels, s);
}

void sampleStageTexelsAt(const PixelState& ps, int k, int n, const float* u, const float* v, const float* r,
                         PixelScratch& s)
{
    const StageSetup& st = ps.stages[k];
    // All-zero gradients give the sampler no screen footprint.
    const CoordGradients still = {};
    if (st.cube)
        sampleCube(st.sampler, n, u, v, r, s.w, still, s.texels);
    else
        sample2D(st.sampler, n, u, v, s.w, still, s.texels);
    unpackTexels(st, n, s.texels, s);
}

// CURRENT starts as the diffuse varying. Each stage writes either CURRENT or TEMP while the Arg
// current keeps pointing at s.current, so a stage that writes TEMP leaves CURRENT unchanged for
// the next stage.
void runTextureStages(const PixelState& ps, const PrimitiveSetup& prim, int n, PixelScratch& s)
{
    spreadConstants(ps, s);
    for (int c = 0; c < 4; ++c)
        std::memcpy(s.current[c], s.var[ps.layout.diffuse + c], sizeof(float) * size_t(n));
    Arg current;
    for (int c = 0; c < 4; ++c) current.c[c] = s.current[c];

    for (int k = 0; k < ps.stageCount; ++k) {
        const StageSetup& st = ps.stages[k];
        // Sampling refreshes s.texel before any argument resolves, so TEXTURE arguments and
        // texture-alpha blends read this stage's texels.
        if (st.samples) {
            sampleStage(ps, k, prim, n, s);
            unpackTexels(st, n, s.texels, s);
        }
        float* out[4];
        for (int c = 0; c < 4; ++c) out[c] = st.writesTemp ? s.temp[c] : s.current[c];

        // Colour first: it may read the current alpha the alpha operation replaces.
        Arg c0 = resolve(ps, st.colorArg[0], n, s, current, 0);
        Arg c1 = resolve(ps, st.colorArg[1], n, s, current, 1);
        Arg c2 = resolve(ps, st.colorArg[2], n, s, current, 2);
        if (st.colorOp == D3DTOP_DOTPRODUCT3) {
            dotProduct3(n, c1, c2, out);
        } else {
            const float* f = blendFactor(st.colorOp, ps, s, current);
            for (int c = 0; c < 3; ++c)
                applyOp(st.colorOp, n, c0.c[c], c1.c[c], c2.c[c], f, c1.c[3], out[c]);
        }
        // DOTPRODUCT3 has already written alpha.
        if (st.colorOp != D3DTOP_DOTPRODUCT3) {
            // With alpha disabled, CURRENT's alpha carries through: it is left in place when the
            // stage writes CURRENT and copied across when it writes TEMP.
            if (st.alphaOp == D3DTOP_DISABLE) {
                if (st.writesTemp) std::memcpy(out[3], current.c[3], sizeof(float) * size_t(n));
            } else {
                // Slots 0-2 are reused because the colour operation has finished with them.
                Arg a0 = resolve(ps, st.alphaArg[0], n, s, current, 0);
                Arg a1 = resolve(ps, st.alphaArg[1], n, s, current, 1);
                Arg a2 = resolve(ps, st.alphaArg[2], n, s, current, 2);
                const float* f = blendFactor(st.alphaOp, ps, s, current);
                applyOp(st.alphaOp, n, a0.c[3], a1.c[3], a2.c[3], f, a1.c[3], out[3]);
            }
        }
    }

    // Specular is added once after all stages, to RGB only and clamped; this is skipped when no
    // specular varying exists.
    if (ps.addSpecular && ps.layout.specular >= 0) {
        for (int c = 0; c < 3; ++c) {
            const float* sp = s.var[ps.layout.specular + c];
            float* cur = s.current[c];
            for (int i = 0; i < n; ++i) cur[i] = clamp01(cur[i] + sp[i]);
        }
    }
}

}  // namespace sw

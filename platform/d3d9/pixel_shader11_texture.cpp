// pixel_shader11_texture.cpp - the ps_1_1 texture addressing instructions
// (see pixel_shader11_run.h): tex samples a stage at its own coordinates;
// texcoord passes the coordinates on, held to [0, 1]; texkill discards a
// pixel whose u, v or w is negative; texbem and texbeml offset the
// coordinates (divided by their last one on a projected stage) by an
// earlier register's red and green through the stage's bump-environment
// matrix (texbeml then scales the sample by that blue times the luminance
// scale plus offset); texreg2ar and texreg2gb sample at two channels of an
// earlier register; the texm3x2 and texm3x3 rows take the dot product of
// their coordinates with an earlier register, and the last row samples at
// the products (texm3x3spec and texm3x3vspec at the eye vector's reflection
// about them).
#include <cstring>

#include "pixel_shader11_run.h"
#include "texture_stages.h"

namespace sw {

namespace {

// Stage k's four coordinates for n pixels (0, 0, 0, 1 where the stage has none).
struct Coordinates {
    const float* c[4];
    float missing[4][kChunk];

    Coordinates(const PixelState& ps, int k, int n, const PixelScratch& s)
    {
        const int at = ps.layout.tex[k], count = at >= 0 ? ps.layout.texComponents[k] : 0;
        for (int i = 0; i < 4; ++i) {
            if (i < count) {
                c[i] = s.var[at + i];
            } else {
                for (int p = 0; p < n; ++p) missing[i][p] = i == 3 ? 1.0f : 0.0f;
                c[i] = missing[i];
            }
        }
    }
};

void setOpaqueBlack(float (*reg)[kChunk], int n)
{
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < n; ++i) reg[c][i] = c == 3 ? 1.0f : 0.0f;
}

// Samples stage k at (u, v, r) into t register k; opaque black without a
// texture. A cube map read with two coordinates (r null) reads at r = 0.
void sampleInto(const PixelState& ps, int k, int n, const float* u, const float* v, const float* r, PixelScratch& s,
                Ps11Registers& regs)
{
    if (!ps.stages[k].samples) {
        setOpaqueBlack(regs.texture[k], n);
        return;
    }
    float zeros[kChunk];
    if (!r && ps.stages[k].cube) {
        std::memset(zeros, 0, sizeof(float) * size_t(n));
        r = zeros;
    }
    sampleStageTexelsAt(ps, k, n, u, v, r, s);
    for (int c = 0; c < 4; ++c) std::memcpy(regs.texture[k][c], s.texel[c], sizeof(float) * size_t(n));
}

// The dot product of stage k's u, v, w with the source register's r, g, b.
void matrixRow(const PixelState& ps, const Ps11Instruction& in, int k, int n, const PixelScratch& s,
               const Ps11Registers& regs, float* out)
{
    const Coordinates tc(ps, k, n, s);
    const float (*src)[kChunk] = regs.texture[in.source[0].index];
    const bool signScale = in.source[0].modifier == kPs11Sign;
    for (int i = 0; i < n; ++i) {
        float d = 0.0f;
        for (int c = 0; c < 3; ++c) d += tc.c[c][i] * (signScale ? 2.0f * (src[c][i] - 0.5f) : src[c][i]);
        out[i] = d;
    }
}

// The eye vector e reflected about the normal nrm: 2 nrm (nrm . e) / (nrm . nrm) - e.
void reflect(int n, float (*nrm)[kChunk], const float* const* e, float (*out)[kChunk])
{
    for (int i = 0; i < n; ++i) {
        const float nn = nrm[0][i] * nrm[0][i] + nrm[1][i] * nrm[1][i] + nrm[2][i] * nrm[2][i];
        const float ne = nrm[0][i] * e[0][i] + nrm[1][i] * e[1][i] + nrm[2][i] * e[2][i];
        const float k = nn > 0.0f ? 2.0f * ne / nn : 0.0f;
        for (int c = 0; c < 3; ++c) out[c][i] = k * nrm[c][i] - e[c][i];
    }
}

void bumpEnvironment(const PixelState& ps, const Ps11Instruction& in, int n, PixelScratch& s, Ps11Registers& regs)
{
    const int m = in.dstIndex;
    const StageSetup& st = ps.stages[m];
    const Coordinates tc(ps, m, n, s);
    const float (*bump)[kChunk] = regs.texture[in.source[0].index];
    float u[kChunk] = {}, v[kChunk] = {};
    for (int i = 0; i < n; ++i) {
        const float du = bump[0][i], dv = bump[1][i];
        const float r = st.bumpDivisor >= 0 ? 1.0f / tc.c[st.bumpDivisor][i] : 1.0f;
        u[i] = tc.c[0][i] * r + st.bumpMatrix[0] * du + st.bumpMatrix[2] * dv;
        v[i] = tc.c[1][i] * r + st.bumpMatrix[1] * du + st.bumpMatrix[3] * dv;
    }
    sampleInto(ps, m, n, u, v, nullptr, s, regs);
    if (in.opcode != D3DSIO_TEXBEML) return;
    for (int i = 0; i < n; ++i) {
        const float l = bump[2][i] * st.luminanceScale + st.luminanceOffset;
        for (int c = 0; c < 4; ++c) regs.texture[m][c][i] = clamp01(regs.texture[m][c][i] * l);
    }
}

}  // namespace

void runTextureInstruction(const PixelState& ps, const PrimitiveSetup& prim, const Ps11Instruction& in, int n,
                           PixelScratch& s, Ps11Registers& regs)
{
    const int m = in.dstIndex;
    float (*dst)[kChunk] = regs.texture[m];
    switch (in.opcode) {
    case D3DSIO_TEX:
        if (!ps.stages[m].samples) {
            setOpaqueBlack(dst, n);
            break;
        }
        sampleStageTexels(ps, m, prim, n, s);
        for (int c = 0; c < 4; ++c) std::memcpy(dst[c], s.texel[c], sizeof(float) * size_t(n));
        break;
    case D3DSIO_TEXCOORD: {
        const Coordinates tc(ps, m, n, s);
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < n; ++i) dst[c][i] = clamp01(tc.c[c][i]);
        for (int i = 0; i < n; ++i) dst[3][i] = 1.0f;
        break;
    }
    case D3DSIO_TEXKILL: {
        const Coordinates tc(ps, m, n, s);
        for (int i = 0; i < n; ++i)
            if (tc.c[0][i] < 0.0f || tc.c[1][i] < 0.0f || tc.c[2][i] < 0.0f) s.mask[i] = 0;
        break;
    }
    case D3DSIO_TEXBEM:
    case D3DSIO_TEXBEML: bumpEnvironment(ps, in, n, s, regs); break;
    case D3DSIO_TEXREG2AR:
    case D3DSIO_TEXREG2GB: {
        const float (*src)[kChunk] = regs.texture[in.source[0].index];
        const bool ar = in.opcode == D3DSIO_TEXREG2AR;
        sampleInto(ps, m, n, ar ? src[3] : src[1], ar ? src[0] : src[2], nullptr, s, regs);
        break;
    }
    case D3DSIO_TEXM3x2PAD:
    case D3DSIO_TEXM3x3PAD: matrixRow(ps, in, m, n, s, regs, regs.row[in.row]); break;
    case D3DSIO_TEXM3x2TEX:
        matrixRow(ps, in, m, n, s, regs, regs.row[1]);
        sampleInto(ps, m, n, regs.row[0], regs.row[1], nullptr, s, regs);
        break;
    default: {   // the last row of a texm3x3 sequence
        matrixRow(ps, in, m, n, s, regs, regs.row[2]);
        if (in.opcode == D3DSIO_TEXM3x3TEX) {
            sampleInto(ps, m, n, regs.row[0], regs.row[1], regs.row[2], s, regs);
            break;
        }
        float eye[3][kChunk];
        const float* e[3];
        if (in.opcode == D3DSIO_TEXM3x3SPEC) {
            const float* constant = ps.shaderConstants[in.source[1].index];
            for (int c = 0; c < 3; ++c) {
                for (int i = 0; i < n; ++i) eye[c][i] = constant[c];
                e[c] = eye[c];
            }
        } else {
            // texm3x3vspec: the eye vector is the fourth coordinate of the three rows.
            for (int c = 0; c < 3; ++c) {
                const Coordinates tc(ps, m - 2 + c, n, s);
                std::memcpy(eye[c], tc.c[3], sizeof(float) * size_t(n));
                e[c] = eye[c];
            }
        }
        float r[3][kChunk];
        reflect(n, regs.row, e, r);
        sampleInto(ps, m, n, r[0], r[1], r[2], s, regs);
        break;
    }
    }
}

}  // namespace sw

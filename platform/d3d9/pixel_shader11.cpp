// pixel_shader11.cpp - the ps_1_1 stage (see pixel_shader11.h).
#include "pixel_shader11.h"

#include <cstring>

#include "pixel_state.h"
#include "texture_stages.h"

namespace sw {

namespace {

constexpr DWORD kVersion11 = 0xFFFF0101u;
constexpr DWORD kEndToken = 0x0000FFFFu;
constexpr DWORD kCommentOpcode = 0xFFFEu;
constexpr DWORD kSwizzleIdentity = 0xE4u;
constexpr DWORD kSwizzleAlpha = 0xFFu;
constexpr DWORD kModifierNone = 0u;
constexpr DWORD kModifierComplement = 6u;
constexpr int kTemps = 2, kInputs = 2, kTextures = 4;

int registerType(DWORD token)
{
    return int(((token >> 28) & 7u) | ((token >> 8) & 0x18u));
}

int sourceCount(DWORD opcode)
{
    switch (opcode) {
    case D3DSIO_TEX: return 0;
    case D3DSIO_MOV: return 1;
    case D3DSIO_ADD:
    case D3DSIO_MUL: return 2;
    case D3DSIO_MAD: return 3;
    default: return -1;
    }
}

bool decodeSource(DWORD token, Ps11Source* source)
{
    if (!(token & 0x80000000u) || (token & 0x2000u)) return false;   // relative addressing
    source->type = registerType(token);
    source->index = int(token & D3DSP_REGNUM_MASK);
    const int limit = source->type == D3DSPR_TEMP      ? kTemps
                      : source->type == D3DSPR_INPUT   ? kInputs
                      : source->type == D3DSPR_CONST   ? kPs11Constants
                      : source->type == D3DSPR_TEXTURE ? kTextures
                                                       : 0;
    if (source->index >= limit) return false;
    const DWORD swizzle = (token >> 16) & 0xFFu;
    const DWORD modifier = (token >> 24) & 0xFu;
    if ((swizzle != kSwizzleIdentity && swizzle != kSwizzleAlpha) ||
        (modifier != kModifierNone && modifier != kModifierComplement))
        return false;
    source->replicateAlpha = swizzle == kSwizzleAlpha;
    source->complement = modifier == kModifierComplement;
    return true;
}

bool decodeDestination(DWORD opcode, DWORD token, Ps11Instruction* in)
{
    // No result modifier or shift.
    if (!(token & 0x80000000u) || (token & 0x0FF02000u)) return false;
    in->dstType = registerType(token);
    in->dstIndex = int(token & D3DSP_REGNUM_MASK);
    in->writeMask = (token >> 16) & 0xFu;
    if (opcode == D3DSIO_TEX)
        return in->dstType == D3DSPR_TEXTURE && in->dstIndex < kTextures && in->writeMask == 0xFu;
    return in->dstType == D3DSPR_TEMP && in->dstIndex < kTemps && in->writeMask != 0;
}

// The four channel arrays a source reads, through `scratch` where it needs
// a complement or a constant.
void resolveSource(const PixelState& ps, const Ps11Source& src, int n, PixelScratch& s,
                   float (*regs)[4][kChunk], float (*textures)[4][kChunk], float (*scratch)[kChunk],
                   const float* out[4])
{
    const float* base[4] = {};
    switch (src.type) {
    case D3DSPR_TEMP:
        for (int c = 0; c < 4; ++c) base[c] = regs[src.index][c];
        break;
    case D3DSPR_TEXTURE:
        for (int c = 0; c < 4; ++c) base[c] = textures[src.index][c];
        break;
    case D3DSPR_INPUT: {
        const int at = src.index == 0 ? ps.layout.diffuse : ps.layout.specular;
        for (int c = 0; c < 4; ++c) {
            if (at >= 0) {
                base[c] = s.var[at + c];
            } else {
                for (int i = 0; i < n; ++i) scratch[c][i] = 0.0f;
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
    for (int c = 0; c < 4; ++c) out[c] = base[src.replicateAlpha ? 3 : c];
    if (src.complement) {
        float complemented[4][kChunk];
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < n; ++i) complemented[c][i] = 1.0f - out[c][i];
        for (int c = 0; c < 4; ++c) {
            std::memcpy(scratch[c], complemented[c], sizeof(float) * size_t(n));
            out[c] = scratch[c];
        }
    }
}

float clampSigned(float v)
{
    return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace

bool decodePixelShader11(const DWORD* tokens, UINT count, Ps11Program* program)
{
    if (!tokens || count < 2 || tokens[0] != kVersion11) return false;
    program->count = 0;
    UINT i = 1;
    while (i < count) {
        const DWORD token = tokens[i++];
        if (token == kEndToken) return program->count > 0;
        const DWORD opcode = token & D3DSI_OPCODE_MASK;
        if (opcode == kCommentOpcode) {
            i += (token >> 16) & 0x7FFFu;
            continue;
        }
        // No co-issue and no instruction controls.
        const int sources = sourceCount(opcode);
        if ((token & 0xFFFF0000u) || sources < 0 || program->count == kPs11MaxInstructions) return false;
        if (i + 1 + UINT(sources) > count) return false;
        Ps11Instruction& in = program->instruction[program->count];
        in.opcode = int(opcode);
        in.numSources = sources;
        if (!decodeDestination(opcode, tokens[i++], &in)) return false;
        for (int k = 0; k < sources; ++k)
            if (!decodeSource(tokens[i++], &in.source[k])) return false;
        program->count++;
    }
    return false;
}

void runPixelShader11(const PixelState& ps, const PrimitiveSetup& prim, int n, PixelScratch& s)
{
    float regs[kTemps][4][kChunk] = {};
    float textures[kTextures][4][kChunk];
    float scratch[3][4][kChunk];
    const Ps11Program& program = ps.shader;
    for (int p = 0; p < program.count; ++p) {
        const Ps11Instruction& in = program.instruction[p];
        if (in.opcode == D3DSIO_TEX) {
            const int k = in.dstIndex;
            if (k < ps.stageCount && ps.stages[k].samples) {
                sampleStageTexels(ps, k, prim, n, s);
                for (int c = 0; c < 4; ++c) std::memcpy(textures[k][c], s.texel[c], sizeof(float) * size_t(n));
            } else {
                // No texture to read: opaque black.
                for (int c = 0; c < 4; ++c)
                    for (int i = 0; i < n; ++i) textures[k][c][i] = c == 3 ? 1.0f : 0.0f;
            }
            continue;
        }
        const float* src[3][4];
        for (int k = 0; k < in.numSources; ++k)
            resolveSource(ps, in.source[k], n, s, regs, textures, scratch[k], src[k]);
        float result[4][kChunk];
        for (int c = 0; c < 4; ++c) {
            if (!(in.writeMask & (1u << c))) continue;
            float* out = result[c];
            switch (in.opcode) {
            case D3DSIO_MOV:
                for (int i = 0; i < n; ++i) out[i] = src[0][c][i];
                break;
            case D3DSIO_ADD:
                for (int i = 0; i < n; ++i) out[i] = src[0][c][i] + src[1][c][i];
                break;
            case D3DSIO_MUL:
                for (int i = 0; i < n; ++i) out[i] = src[0][c][i] * src[1][c][i];
                break;
            default:  // D3DSIO_MAD
                for (int i = 0; i < n; ++i) out[i] = src[0][c][i] * src[1][c][i] + src[2][c][i];
                break;
            }
        }
        // Written after every source is read: a register may be both.
        for (int c = 0; c < 4; ++c)
            if (in.writeMask & (1u << c))
                for (int i = 0; i < n; ++i) regs[in.dstIndex][c][i] = clampSigned(result[c][i]);
    }
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < n; ++i) {
            const float v = regs[0][c][i];
            s.current[c][i] = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        }
}

}  // namespace sw

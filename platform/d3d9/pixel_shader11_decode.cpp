// pixel_shader11_decode.cpp - reading a ps_1_1 token stream into a program
// (see pixel_shader11.h) and holding it to the version's rules: defs, then
// at most four texture addressing instructions, then at most eight
// arithmetic slots; the version's registers, write masks (.rgba, .rgb, .a),
// swizzles (.a, and .b where only alpha is written) and modifiers; co-issued
// pairs of a colour and an alpha instruction; the texm3x2 and texm3x3
// sequences on consecutive registers; no register read before it is written.
#include <cstring>

#include "pixel_shader11.h"

namespace sw {

namespace {

// The first token of every stream must equal this version token; decodePixelShader11 refuses
// anything else before decoding begins.
constexpr DWORD kVersion11 = 0xFFFF0101u;
constexpr DWORD kSwizzleIdentity = 0xE4u, kSwizzleAlpha = 0xFFu, kSwizzleBlue = 0xAAu;
constexpr unsigned kMaskAll = 0xFu, kMaskColor = 0x7u, kMaskAlpha = 0x8u;

// The phases a stream passes through, in order: defs, then texture instructions, then arithmetic
// ones; nop sits outside that order and unknown opcodes are refused.
enum Kind { kUnknown, kDefinition, kTexture, kArithmetic, kNoOperation };

struct OpcodeInfo {
    Kind kind;
    int sources;
};

// Gives each opcode its kind and the number of source tokens after its destination token;
// texm3x3spec takes two, the row's source and the eye-vector constant.
OpcodeInfo infoOf(DWORD opcode)
{
    switch (opcode) {
    case D3DSIO_NOP: return {kNoOperation, 0};
    case D3DSIO_DEF: return {kDefinition, 0};
    case D3DSIO_MOV: return {kArithmetic, 1};
    case D3DSIO_ADD:
    case D3DSIO_SUB:
    case D3DSIO_MUL:
    case D3DSIO_DP3: return {kArithmetic, 2};
    case D3DSIO_MAD:
    case D3DSIO_LRP:
    case D3DSIO_CND: return {kArithmetic, 3};
    case D3DSIO_TEX:
    case D3DSIO_TEXCOORD:
    case D3DSIO_TEXKILL: return {kTexture, 0};
    case D3DSIO_TEXBEM:
    case D3DSIO_TEXBEML:
    case D3DSIO_TEXREG2AR:
    case D3DSIO_TEXREG2GB:
    case D3DSIO_TEXM3x2PAD:
    case D3DSIO_TEXM3x2TEX:
    case D3DSIO_TEXM3x3PAD:
    case D3DSIO_TEXM3x3TEX:
    case D3DSIO_TEXM3x3VSPEC: return {kTexture, 1};
    case D3DSIO_TEXM3x3SPEC: return {kTexture, 2};
    default: return {kUnknown, 0};
    }
}

// Joins bits 28-30 (the low three bits) and bits 11-12 (moved to bits 3-4) into one type number,
// so a token whose two upper fields are 2 and 0 gives type 2.
int registerType(DWORD token)
{
    return int(((token >> 28) & 7u) | ((token >> 8) & 0x18u));
}

// Returning 0 for any other type makes every index fail the `index >= limit` checks, so such
// registers are refused.
int registerLimit(int type)
{
    switch (type) {
    case D3DSPR_TEMP: return kPs11Temps;
    case D3DSPR_INPUT: return kPs11Inputs;
    case D3DSPR_CONST: return kPs11Constants;
    case D3DSPR_TEXTURE: return kPs11Textures;
    default: return 0;
    }
}

// Reads one stream into the program it was given, checking each instruction as it arrives against
// what came before; the result is only valid when run returns true.
class Decoder {
public:
    explicit Decoder(Ps11Program* program) : p_(*program) {}

    // Left at the last instruction token begun, so a refusal reports where reading stopped.
    UINT at = 0;   // the instruction token being read

    bool run(const DWORD* tokens, UINT count)
    {
        // Token 0 is the version, checked by the caller.
        UINT i = 1;
        while (i < count) {
            at = i;
            const DWORD token = tokens[i++];
            if (token == D3DPS_END()) return finish();
            const DWORD opcode = token & D3DSI_OPCODE_MASK;
            if (opcode == D3DSIO_COMMENT) {
                const UINT length = (token >> 16) & 0x7FFFu;
                // A comment whose length runs past the remaining tokens is refused instead of
                // skipping beyond the stream.
                if (token & 0x80000000u || length > count - i) return false;
                i += length;
                continue;
            }
            // Version 1 instructions carry no length; only the co-issue bit may be set.
            if (token & ~(D3DSI_OPCODE_MASK | D3DSI_COISSUE)) return false;
            const OpcodeInfo info = infoOf(opcode);
            const bool coissued = (token & D3DSI_COISSUE) != 0;
            if (info.kind == kUnknown || (coissued && info.kind != kArithmetic)) return false;
            if (info.kind == kDefinition) {
                // A def is its destination token followed by four value tokens.
                if (count - i < 5 || !definition(tokens + i)) return false;
                i += 5;
                continue;
            }
            // nop does nothing and is not kept; nothing pairs with it.
            const bool afterNop = afterNop_;
            afterNop_ = info.kind == kNoOperation;
            if (afterNop_) continue;
            // phase_ only moves forward, so a texture instruction after any arithmetic one, or a
            // def after either, is refused.
            if (info.kind == kTexture && phase_ == kArithmetic) return false;
            if (p_.count == kPs11MaxInstructions || (coissued && afterNop)) return false;
            phase_ = info.kind;
            Ps11Instruction& in = p_.instruction[p_.count];
            // Clears sources and row beyond what this opcode fills.
            std::memset(&in, 0, sizeof in);
            in.opcode = int(opcode);
            in.scale = 1.0f;
            in.numSources = info.sources;
            in.coissued = coissued;
            // Enough tokens must remain for the destination and every source.
            if (count - i < UINT(1 + info.sources)) return false;
            if (!destination(tokens[i++], info.kind, &in)) return false;
            for (int k = 0; k < info.sources; ++k)
                if (!source(tokens[i++], &in.source[k])) return false;
            if (!(info.kind == kTexture ? texture(in) : arithmetic(in))) return false;
            // The slot is kept only once every check has passed.
            p_.count++;
        }
        return false;   // no end token
    }

private:
    Ps11Program& p_;
    Kind phase_ = kDefinition;
    bool afterNop_ = false;
    int arithmeticSlots_ = 0;
    // Indexed by register type (temp and texture are the ones written) and register number.
    unsigned written_[4][kPs11Textures] = {};   // per register type: the channels holding a value
    // Snapshot taken at each slot's first instruction, so both halves of a co-issued pair are
    // checked against the state before the pair.
    unsigned before_[4][kPs11Textures] = {};    // written_ before the current slot
    unsigned addressed_ = 0;                    // t registers a texture instruction has named
    // 0 outside a sequence; otherwise the row expected next.
    int matrixRow_ = 0;                         // rows of a texm3x2 / texm3x3 sequence seen so far
    int matrixRows_ = 0, matrixFirst_ = 0, matrixSource_ = 0;

    bool definition(const DWORD* t)
    {
        if (phase_ != kDefinition) return false;
        const DWORD d = t[0];
        // Only a c register with all four channels written, the high bit set and none of the bits
        // in the mask set is accepted.
        if (!(d & 0x80000000u) || registerType(d) != D3DSPR_CONST || (d & 0x0FF0E000u) || ((d >> 16) & 0xFu) != kMaskAll)
            return false;
        const int index = int(d & D3DSP_REGNUM_MASK);
        if (index >= kPs11Constants) return false;
        // Copies the four value tokens' bits as floats; a later def of the same register
        // overwrites the earlier one.
        std::memcpy(p_.constants[index], t + 1, sizeof p_.constants[index]);
        p_.defined |= 1u << index;
        return true;
    }

    bool destination(DWORD token, Kind kind, Ps11Instruction* in)
    {
        if (!(token & 0x80000000u) || (token & 0x0000E000u)) return false;   // relative or reserved bits
        in->dstType = registerType(token);
        in->dstIndex = int(token & D3DSP_REGNUM_MASK);
        in->writeMask = (token >> 16) & 0xFu;
        const DWORD modifier = (token >> 20) & 0xFu, shift = (token >> 24) & 0xFu;
        if (in->dstIndex >= registerLimit(in->dstType)) return false;
        // A texture instruction writes a whole t register with no modifier or scale.
        if (kind == kTexture)
            return in->dstType == D3DSPR_TEXTURE && in->writeMask == kMaskAll && modifier == 0 && shift == 0;
        if (in->dstType != D3DSPR_TEMP && in->dstType != D3DSPR_TEXTURE) return false;
        if (in->writeMask != kMaskAll && in->writeMask != kMaskColor && in->writeMask != kMaskAlpha) return false;
        // Only saturate (1) is allowed as a destination modifier.
        if (modifier > 1) return false;
        in->saturate = modifier == 1;
        switch (shift) {
        case 0: in->scale = 1.0f; break;
        case 1: in->scale = 2.0f; break;
        case 2: in->scale = 4.0f; break;
        // A shift field of 15 halves the result.
        case 15: in->scale = 0.5f; break;
        default: return false;
        }
        return true;
    }

    bool source(DWORD token, Ps11Source* src)
    {
        if (!(token & 0x80000000u) || (token & 0x0000E000u)) return false;
        src->type = registerType(token);
        src->index = int(token & D3DSP_REGNUM_MASK);
        if (src->index >= registerLimit(src->type)) return false;
        const DWORD swizzle = (token >> 16) & 0xFFu;
        src->modifier = int((token >> 24) & 0xFu);
        // Modifiers above kPs11Complement have no meaning here and are refused.
        if (src->modifier > kPs11Complement) return false;
        if (swizzle == kSwizzleIdentity)
            src->replicate = -1;
        else if (swizzle == kSwizzleAlpha)
            src->replicate = 3;
        else if (swizzle == kSwizzleBlue)
            src->replicate = 2;
        else
            return false;
        return true;
    }

    // The register a texture instruction reads: an earlier t register with a value.
    bool textureSource(const Ps11Source& src, int dst, bool signScaleAllowed)
    {
        // The source must be a strictly lower, fully written t register, read without a swizzle;
        // the sign modifier only where the caller allows it.
        return src.type == D3DSPR_TEXTURE && src.index < dst && written_[D3DSPR_TEXTURE][src.index] == kMaskAll &&
               src.replicate < 0 && (src.modifier == kPs11None || (signScaleAllowed && src.modifier == kPs11Sign));
    }

    bool texture(Ps11Instruction& in)
    {
        const int m = in.dstIndex;
        // Each t register can be the destination of one texture instruction only.
        if ((addressed_ >> m) & 1u) return false;   // each t register is the target of one texture instruction
        addressed_ |= 1u << m;
        // Texture instructions all precede arithmetic ones, so this count also marks where
        // arithmetic begins.
        p_.textureCount++;
        const unsigned stage = 1u << m;
        const int op = in.opcode;
        const bool row = op >= D3DSIO_TEXM3x2PAD && op <= D3DSIO_TEXM3x3VSPEC;
        if (matrixRow_ > 0) {
            // Inside a sequence: the next row on the next register, with the same source.
            const bool pad = op == (matrixRows_ == 2 ? D3DSIO_TEXM3x2PAD : D3DSIO_TEXM3x3PAD);
            const bool last = matrixRows_ == 2 ? op == D3DSIO_TEXM3x2TEX
                                               : (op == D3DSIO_TEXM3x3TEX || op == D3DSIO_TEXM3x3SPEC ||
                                                  op == D3DSIO_TEXM3x3VSPEC);
            // Example: texm3x3pad t1, t0; texm3x3pad t2, t0; texm3x3tex t3, t0 sets matrixFirst_
            // 1, then needs t2 and t3 in turn with the same source and modifier.
            if (m != matrixFirst_ + matrixRow_ || in.source[0].index != matrixSource_ ||
                in.source[0].modifier != p_.instruction[p_.count - 1].source[0].modifier)
                return false;
            // Middle rows must be pads and the final row a sampling row; in the example the third
            // row resets matrixRow_ to 0.
            if (matrixRow_ + 1 < matrixRows_ ? !pad : !last) return false;
            in.row = matrixRow_;
            matrixRow_ = matrixRow_ + 1 == matrixRows_ ? 0 : matrixRow_ + 1;
        } else if (row) {
            // A sequence can only start with a pad row.
            if (op != D3DSIO_TEXM3x2PAD && op != D3DSIO_TEXM3x3PAD) return false;
            matrixRows_ = op == D3DSIO_TEXM3x2PAD ? 2 : 3;
            matrixRow_ = 1;
            in.row = 0;
            matrixFirst_ = m;
            matrixSource_ = in.source[0].index;
        }
        switch (op) {
        case D3DSIO_TEX:
            p_.ownCoordinates |= stage;
            break;
        case D3DSIO_TEXCOORD:
        case D3DSIO_TEXKILL:
            p_.coordinates |= stage;
            break;
        case D3DSIO_TEXBEM:
        case D3DSIO_TEXBEML:
            p_.coordinates |= stage;
            if (!textureSource(in.source[0], m, false)) return false;
            break;
        case D3DSIO_TEXREG2AR:
        case D3DSIO_TEXREG2GB:
            if (!textureSource(in.source[0], m, false)) return false;
            break;
        default:   // the matrix rows
            p_.coordinates |= stage;
            // Passing matrixFirst_ requires the source to lie below the whole sequence, not just
            // the current row.
            if (!textureSource(in.source[0], matrixFirst_, true)) return false;
            if (op == D3DSIO_TEXM3x3SPEC) {
                const Ps11Source& eye = in.source[1];
                if (eye.type != D3DSPR_CONST || eye.replicate >= 0 || eye.modifier != kPs11None) return false;
            }
            break;
        }
        // texkill and pad rows leave no value in their register, so later reads of it are refused
        // and no texture is marked sampled.
        const bool valueless = op == D3DSIO_TEXKILL || op == D3DSIO_TEXM3x2PAD || op == D3DSIO_TEXM3x3PAD;
        if (!valueless) written_[D3DSPR_TEXTURE][m] = kMaskAll;
        if (op != D3DSIO_TEXCOORD && !valueless) p_.sampled |= stage;
        return true;
    }

    // The channels of a register a source reads.
    static unsigned channelsRead(const Ps11Instruction& in, const Ps11Source& src)
    {
        // A replicate reads a single channel; dp3 reads r, g, b whatever it writes; other
        // instructions read the channels they write.
        if (src.replicate >= 0) return 1u << src.replicate;
        return in.opcode == D3DSIO_DP3 ? kMaskColor : in.writeMask;
    }

    bool arithmetic(const Ps11Instruction& in)
    {
        if (matrixRow_ > 0) return false;   // an unfinished texm3x2 / texm3x3 sequence
        if (in.coissued) {
            // A colour and an alpha instruction in one slot.
            if (p_.count == p_.textureCount) return false;
            const Ps11Instruction& partner = p_.instruction[p_.count - 1];
            if (partner.coissued) return false;
            // Together the pair must write all four channels with no overlap, so one writes .rgb
            // and the other .a.
            if ((partner.writeMask | in.writeMask) != kMaskAll || (partner.writeMask & in.writeMask)) return false;
        } else {
            // Only the first instruction of a slot counts against the eight arithmetic slots.
            if (++arithmeticSlots_ > kPs11ArithmeticSlots) return false;
            std::memcpy(before_, written_, sizeof before_);
        }
        if (in.opcode == D3DSIO_DP3 && in.writeMask == kMaskAlpha) return false;   // dp3 runs in the colour pipe
        if (in.opcode == D3DSIO_CND) {
            const Ps11Source& c = in.source[0];
            if (c.type != D3DSPR_TEMP || c.index != 0 || c.replicate != 3 || c.modifier != kPs11None) return false;
        }
        for (int k = 0; k < in.numSources; ++k) {
            const Ps11Source& src = in.source[k];
            // The blue replicate is only allowed on an instruction that writes alpha alone.
            if (src.replicate == 2 && in.writeMask != kMaskAlpha) return false;
            if (src.type == D3DSPR_INPUT && src.index == 1) p_.readsSpecular = true;
            if (src.type == D3DSPR_TEMP || src.type == D3DSPR_TEXTURE) {
                // A co-issued instruction sees the registers as they were before its partner.
                const unsigned have = before_[src.type][src.index];
                // Every channel read must already hold a value; after mov r0.rgb, v0, reading r0
                // with a full mask is refused because its alpha was never written.
                if ((channelsRead(in, src) & have) != channelsRead(in, src)) return false;
            }
        }
        written_[in.dstType][in.dstIndex] |= in.writeMask;
        return true;
    }

    bool finish()
    {
        // r0 is the colour: the program must write it.
        return matrixRow_ == 0 && written_[D3DSPR_TEMP][0] != 0;
    }
};

}  // namespace

bool decodePixelShader11(const DWORD* tokens, UINT count, Ps11Program* program, UINT* refusedAt)
{
    // A header refusal reports index 0.
    if (refusedAt) *refusedAt = 0;
    if (!tokens || count < 2 || tokens[0] != kVersion11) return false;
    *program = Ps11Program();
    Decoder decoder(program);
    if (decoder.run(tokens, count)) return true;
    if (refusedAt) *refusedAt = decoder.at;
    return false;
}

}  // namespace sw

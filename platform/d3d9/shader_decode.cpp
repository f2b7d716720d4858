// shader_decode.cpp - checking and decoding vertex-shader token streams (see
// shader_decode.h).
#include "shader_decode.h"

#include <algorithm>

namespace sw {

namespace {

struct OpcodeInfo {
    DWORD code;
    ShaderOp op;
    int sources;
    int slots;
    int rows;        // macros: matrix rows, one dot product each
    bool scalar;     // reads one component (a replicate swizzle)
};

const OpcodeInfo kOpcodes[] = {
    {D3DSIO_MOV, ShaderOp::Mov, 1, 1, 0, false},   {D3DSIO_MOVA, ShaderOp::SetAddress, 1, 1, 0, false},
    {D3DSIO_ADD, ShaderOp::Add, 2, 1, 0, false},   {D3DSIO_MUL, ShaderOp::Mul, 2, 1, 0, false},
    {D3DSIO_MAD, ShaderOp::Mad, 3, 1, 0, false},   {D3DSIO_MAX, ShaderOp::Max, 2, 1, 0, false},
    {D3DSIO_SLT, ShaderOp::Slt, 2, 1, 0, false},   {D3DSIO_DP3, ShaderOp::Dp3, 2, 1, 0, false},
    {D3DSIO_DP4, ShaderOp::Dp4, 2, 1, 0, false},   {D3DSIO_RSQ, ShaderOp::Rsq, 1, 1, 0, true},
    {D3DSIO_RCP, ShaderOp::Rcp, 1, 1, 0, true},    {D3DSIO_EXPP, ShaderOp::Expp, 1, 1, 0, true},
    {D3DSIO_M4x4, ShaderOp::Dp4, 2, 4, 4, false},  {D3DSIO_M4x3, ShaderOp::Dp4, 2, 3, 3, false},
    {D3DSIO_M3x3, ShaderOp::Dp3, 2, 3, 3, false},
};

constexpr int kMaxUsage = 13;   // D3DDECLUSAGE_SAMPLE

int typeOf(DWORD t)
{
    return int(((t & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT) | ((t & D3DSP_REGTYPE_MASK2) >> D3DSP_REGTYPE_SHIFT2));
}

int numberOf(DWORD t)
{
    return int(t & D3DSP_REGNUM_MASK);
}

bool replicate(DWORD swizzle)
{
    DWORD lane = swizzle & 3;
    return swizzle == lane * 0x55;
}

// A source operand as read from the tokens.
struct RawSource {
    int type, number;
    DWORD swizzle;
    bool negate, relative;
    int lane;
};

class Decoder {
public:
    Decoder(const DWORD* tokens, UINT count, VertexProgram* out) : t_(tokens), count_(count), p_(out) {}

    bool run()
    {
        DWORD version = t_[0];
        if (version != D3DVS_VERSION(1, 1) && version != D3DVS_VERSION(2, 0) && version != D3DVS_VERSION(2, 1))
            return false;
        v2_ = version >= D3DVS_VERSION(2, 0);
        p_->version = version;
        for (UINT i = 1; i < count_;) {
            DWORD t = t_[i];
            if (t == D3DVS_END()) {
                if (i != count_ - 1) return false;
                return finish();
            }
            if ((t & D3DSI_OPCODE_MASK) == D3DSIO_COMMENT) {
                if (t & 0x80000000u) return false;
                i += 1 + ((t & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT);
                continue;
            }
            // Controls, predication and reserved bits are never set by the
            // instructions run here.
            if (t & ~(D3DSI_OPCODE_MASK | D3DSI_INSTLENGTH_MASK)) return false;
            UINT n = 0;
            while (i + 1 + n < count_ && (t_[i + 1 + n] & 0x80000000u)) ++n;
            UINT length = (t & D3DSI_INSTLENGTH_MASK) >> D3DSI_INSTLENGTH_SHIFT;
            if (length != (v2_ ? n : 0)) return false;
            if (!instruction(t & D3DSI_OPCODE_MASK, t_ + i + 1, n)) return false;
            i += 1 + n;
        }
        return false;   // no end token
    }

private:
    const DWORD* t_;
    UINT count_;
    VertexProgram* p_;
    bool v2_ = false;
    bool begun_ = false;
    int slots_ = 0;
    bool tempUsed_[kShaderTemps] = {};
    int constantSlot_[kShaderConstants] = {};
    uint16_t gatherSlot_[3] = {}, copySlot_ = 0;

    uint16_t newSlot() { return uint16_t(p_->slotCount++); }

    bool finish()
    {
        if (slots_ > (v2_ ? 256 : 128)) return false;
        for (int r = 0; r < kShaderTemps; ++r)
            if (tempUsed_[r]) p_->resetSlots.push_back(uint16_t(kSlotTemp + r));
        p_->resultSlot = newSlot();
        return true;
    }

    bool declaration(const DWORD* params, UINT n)
    {
        if (n != 2 || begun_) return false;
        DWORD usage = params[0], reg = params[1];
        if (usage & ~(0x80000000u | D3DSP_DCL_USAGE_MASK | D3DSP_DCL_USAGEINDEX_MASK)) return false;
        if (int(usage & D3DSP_DCL_USAGE_MASK) > kMaxUsage) return false;
        if (typeOf(reg) != D3DSPR_INPUT || (reg & (D3DSHADER_ADDRMODE_RELATIVE | D3DSP_DSTMOD_MASK | D3DSP_DSTSHIFT_MASK)))
            return false;
        int v = numberOf(reg);
        if (v >= kShaderInputs || p_->declared[v] || !(reg & D3DSP_WRITEMASK_ALL)) return false;
        p_->declared[v] = true;
        p_->usage[v] = uint8_t(usage & D3DSP_DCL_USAGE_MASK);
        p_->usageIndex[v] = uint8_t((usage & D3DSP_DCL_USAGEINDEX_MASK) >> D3DSP_DCL_USAGEINDEX_SHIFT);
        return true;
    }

    // Reads a source at params[*at] (and its address token from vs_2_0 on).
    bool readSource(const DWORD* params, UINT n, UINT* at, int rows, RawSource* s)
    {
        if (*at >= n) return false;
        DWORD t = params[(*at)++];
        if (t & 0xC000u) return false;
        DWORD modifier = t & D3DSP_SRCMOD_MASK;
        if (modifier != D3DSPSM_NONE && modifier != D3DSPSM_NEG) return false;
        s->type = typeOf(t);
        s->number = numberOf(t);
        s->swizzle = (t & D3DVS_SWIZZLE_MASK) >> D3DVS_SWIZZLE_SHIFT;
        s->negate = modifier == D3DSPSM_NEG;
        s->relative = (t & D3DSHADER_ADDRMODE_RELATIVE) != 0;
        s->lane = 0;
        switch (s->type) {
        case D3DSPR_INPUT:
            if (s->number >= kShaderInputs || !p_->declared[s->number] || rows > 1) return false;
            break;
        case D3DSPR_TEMP:
            if (s->number + rows > kShaderTemps) return false;
            for (int r = 0; r < rows; ++r) tempUsed_[s->number + r] = true;
            break;
        case D3DSPR_CONST:
            if (s->number + rows > kShaderConstants) return false;
            break;
        default: return false;
        }
        if (s->relative) {
            if (s->type != D3DSPR_CONST) return false;
            if (v2_) {
                if (*at >= n) return false;
                DWORD a = params[(*at)++];
                if (typeOf(a) != D3DSPR_ADDR || numberOf(a) != 0 || (a & ~(0xF0001FFFu | D3DVS_SWIZZLE_MASK)) ||
                    !replicate((a & D3DVS_SWIZZLE_MASK) >> D3DVS_SWIZZLE_SHIFT))
                    return false;
                s->lane = int((a >> D3DVS_SWIZZLE_SHIFT) & 3);
            }
        }
        return true;
    }

    ShaderSource compact(const RawSource& s, int row, int position)
    {
        ShaderSource c;
        for (int k = 0; k < 4; ++k) c.swizzle[k] = uint8_t((s.swizzle >> (2 * k)) & 3);
        c.sign = s.negate ? -1.0f : 1.0f;
        c.relative = s.relative;
        c.relativeLane = uint8_t(s.lane);
        c.base = int16_t(s.number + row);
        if (s.relative) {
            if (!gatherSlot_[position]) gatherSlot_[position] = newSlot();
            c.slot = gatherSlot_[position];
        } else if (s.type == D3DSPR_INPUT) {
            c.slot = uint16_t(kSlotInput + s.number);
        } else if (s.type == D3DSPR_TEMP) {
            c.slot = uint16_t(kSlotTemp + s.number + row);
        } else {
            int n = s.number + row;
            if (!constantSlot_[n]) {
                constantSlot_[n] = newSlot();
                p_->constantRegisters.push_back(uint16_t(n));
                p_->constantSlots.push_back(uint16_t(constantSlot_[n]));
            }
            c.slot = uint16_t(constantSlot_[n]);
        }
        return c;
    }

    bool destination(const OpcodeInfo& op, DWORD t, uint16_t* slot, int* mask)
    {
        if (t & (D3DSHADER_ADDRMODE_RELATIVE | 0xC000u | D3DSP_DSTMOD_MASK | D3DSP_DSTSHIFT_MASK)) return false;
        *mask = int((t & D3DSP_WRITEMASK_ALL) >> 16);
        if (*mask == 0) return false;
        int type = typeOf(t), n = numberOf(t);
        bool toAddress = type == D3DSPR_ADDR;
        if (op.code == D3DSIO_MOVA && (!v2_ || !toAddress)) return false;
        switch (type) {
        case D3DSPR_TEMP:
            if (n >= kShaderTemps) return false;
            tempUsed_[n] = true;
            *slot = uint16_t(kSlotTemp + n);
            break;
        case D3DSPR_ADDR:
            // vs_1_1 loads a0.x with mov; later versions use mova.
            if (n != 0) return false;
            if (op.code == D3DSIO_MOV ? (v2_ || *mask != 1) : op.code != D3DSIO_MOVA) return false;
            *slot = 0;
            break;
        case D3DSPR_RASTOUT:
            if (n == D3DSRO_POSITION) *slot = kSlotOutPosition;
            else if (n == D3DSRO_FOG) *slot = kSlotOutFog;
            else return false;
            break;
        case D3DSPR_ATTROUT:
            if (n >= 2) return false;
            *slot = uint16_t(kSlotOutColor + n);
            break;
        case D3DSPR_TEXCRDOUT:
            if (n >= kShaderTexOutputs) return false;
            *slot = uint16_t(kSlotOutTex + n);
            break;
        default: return false;
        }
        if (op.rows && (*mask & ~((1 << op.rows) - 1))) return false;
        return true;
    }

    bool instruction(DWORD code, const DWORD* params, UINT n)
    {
        if (code == D3DSIO_DCL) return declaration(params, n);
        const OpcodeInfo* op = nullptr;
        for (const OpcodeInfo& o : kOpcodes)
            if (o.code == code) op = &o;
        if (!op || n == 0) return false;
        begun_ = true;
        slots_ += op->slots;
        uint16_t dst = 0;
        int mask = 0;
        if (!destination(*op, params[0], &dst, &mask)) return false;
        RawSource raw[3];
        UINT at = 1;
        for (int k = 0; k < op->sources; ++k) {
            int rows = op->rows && k == 1 ? op->rows : 1;
            if (!readSource(params, n, &at, rows, &raw[k])) return false;
            if (op->scalar && !replicate(raw[k].swizzle)) return false;
            if (rows > 1 && (raw[k].negate || raw[k].swizzle != 0xE4)) return false;
        }
        if (at != n) return false;

        ShaderInstruction in = {};
        in.mask = uint8_t(mask);
        in.dst = dst;
        if (op->rows) return macro(*op, raw, in);
        in.op = (code == D3DSIO_MOV && typeOf(params[0]) == D3DSPR_ADDR) ? ShaderOp::SetAddress : op->op;
        in.sourceCount = uint8_t(op->sources);
        for (int k = 0; k < op->sources; ++k) {
            in.src[k] = compact(raw[k], 0, k);
            if (!in.src[k].relative && in.src[k].slot == dst && in.op != ShaderOp::SetAddress) in.aliased = true;
        }
        p_->code.push_back(in);
        return true;
    }

    // One dot product per row the mask writes; a source that is also the
    // destination is copied first, as later rows must read it unchanged.
    bool macro(const OpcodeInfo& op, const RawSource* raw, ShaderInstruction in)
    {
        ShaderSource vec = compact(raw[0], 0, 0);
        ShaderSource rows[4];
        for (int r = 0; r < op.rows; ++r) rows[r] = compact(raw[1], r, 1);
        auto copied = [&](ShaderSource& s) {
            if (s.relative || s.slot != in.dst) return;
            if (!copySlot_) copySlot_ = newSlot();
            ShaderInstruction mov = {};
            mov.op = ShaderOp::Mov;
            mov.mask = 0xF;
            mov.dst = copySlot_;
            mov.sourceCount = 1;
            mov.src[0] = {s.slot, {0, 1, 2, 3}, 1.0f, false, 0, 0};
            if (p_->code.empty() || p_->code.back().dst != copySlot_ || p_->code.back().src[0].slot != s.slot)
                p_->code.push_back(mov);
            s.slot = copySlot_;
        };
        copied(vec);
        for (int r = 0; r < op.rows; ++r) copied(rows[r]);
        in.op = op.op;
        in.sourceCount = 2;
        int mask = in.mask;
        for (int r = 0; r < op.rows; ++r) {
            if (!(mask & (1 << r))) continue;
            in.mask = uint8_t(1 << r);
            in.src[0] = vec;
            in.src[1] = rows[r];
            p_->code.push_back(in);
        }
        return true;
    }
};

}  // namespace

bool decodeVertexProgram(const DWORD* tokens, UINT count, VertexProgram* out)
{
    *out = VertexProgram();
    if (!tokens || count < 2) return false;
    Decoder d(tokens, count, out);
    return d.run();
}

}  // namespace sw

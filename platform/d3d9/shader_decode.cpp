// shader_decode.cpp - checking and decoding vertex-shader token streams (see
// shader_decode.h).
#include "shader_decode.h"

#include <algorithm>
#include <cstring>

namespace sw {

namespace {

// Each row describes one accepted arithmetic opcode, and instruction() finds it by a linear scan
// of kOpcodes. `sources` parameter tokens are read and checked, but only the first `used` become
// operands of the compact instruction. The slot counts are added to slots_, which finish() checks
// against 128 (vs_1_1) or 256; a zero slots11 makes the opcode an error on vs_1_1.
struct OpcodeInfo {
    DWORD code;
    ShaderOp op;
    int sources;     // source tokens
    int used;        // of which the interpreter reads (sgn and sincos name scratch registers too)
    int slots11;     // instruction slots on vs_1_1, 0 when vs_1_1 lacks the instruction
    int slots20;     // on vs_2_0 and vs_2_x
    int rows;        // macros: matrix rows, one dot product each
    bool scalar;     // the sources read need a replicate swizzle
};

// sub shares Add (instruction() negates its second source), exp and expp share Exp (vs_1_1 expp
// becomes ExpParts), and each macro maps to Dp4 or Dp3 with `rows` dot products: m4x3 reads three
// registers and costs three slots on either version.
const OpcodeInfo kOpcodes[] = {
    {D3DSIO_MOV, ShaderOp::Mov, 1, 1, 1, 1, 0, false},      {D3DSIO_MOVA, ShaderOp::SetAddress, 1, 1, 0, 1, 0, false},
    {D3DSIO_ADD, ShaderOp::Add, 2, 2, 1, 1, 0, false},      {D3DSIO_SUB, ShaderOp::Add, 2, 2, 1, 1, 0, false},
    {D3DSIO_MUL, ShaderOp::Mul, 2, 2, 1, 1, 0, false},      {D3DSIO_MAD, ShaderOp::Mad, 3, 3, 1, 1, 0, false},
    {D3DSIO_MAX, ShaderOp::Max, 2, 2, 1, 1, 0, false},      {D3DSIO_MIN, ShaderOp::Min, 2, 2, 1, 1, 0, false},
    {D3DSIO_SLT, ShaderOp::Slt, 2, 2, 1, 1, 0, false},      {D3DSIO_SGE, ShaderOp::Sge, 2, 2, 1, 1, 0, false},
    {D3DSIO_DP3, ShaderOp::Dp3, 2, 2, 1, 1, 0, false},      {D3DSIO_DP4, ShaderOp::Dp4, 2, 2, 1, 1, 0, false},
    {D3DSIO_RSQ, ShaderOp::Rsq, 1, 1, 1, 1, 0, true},       {D3DSIO_RCP, ShaderOp::Rcp, 1, 1, 1, 1, 0, true},
    {D3DSIO_EXP, ShaderOp::Exp, 1, 1, 10, 1, 0, true},      {D3DSIO_EXPP, ShaderOp::Exp, 1, 1, 1, 1, 0, true},
    {D3DSIO_LOG, ShaderOp::Log, 1, 1, 10, 1, 0, true},      {D3DSIO_LOGP, ShaderOp::Log, 1, 1, 1, 1, 0, true},
    {D3DSIO_LIT, ShaderOp::Lit, 1, 1, 1, 3, 0, false},      {D3DSIO_DST, ShaderOp::Dst, 2, 2, 1, 1, 0, false},
    {D3DSIO_FRC, ShaderOp::Frc, 1, 1, 3, 1, 0, false},      {D3DSIO_ABS, ShaderOp::Abs, 1, 1, 0, 1, 0, false},
    {D3DSIO_SGN, ShaderOp::Sgn, 3, 1, 0, 3, 0, false},      {D3DSIO_LRP, ShaderOp::Lrp, 3, 3, 0, 2, 0, false},
    {D3DSIO_POW, ShaderOp::Pow, 2, 2, 0, 3, 0, true},       {D3DSIO_CRS, ShaderOp::Crs, 2, 2, 0, 2, 0, false},
    {D3DSIO_NRM, ShaderOp::Nrm, 1, 1, 0, 3, 0, false},      {D3DSIO_SINCOS, ShaderOp::SinCos, 3, 1, 0, 8, 0, true},
    {D3DSIO_M4x4, ShaderOp::Dp4, 2, 2, 4, 4, 4, false},     {D3DSIO_M4x3, ShaderOp::Dp4, 2, 2, 3, 3, 3, false},
    {D3DSIO_M3x4, ShaderOp::Dp3, 2, 2, 4, 4, 4, false},     {D3DSIO_M3x3, ShaderOp::Dp3, 2, 2, 3, 3, 3, false},
    {D3DSIO_M3x2, ShaderOp::Dp3, 2, 2, 2, 2, 2, false},
};

// declaration() rejects any usage code above this value.
constexpr int kMaxUsage = 13;   // D3DDECLUSAGE_SAMPLE

int typeOf(DWORD t)
{
    // The register type is split over two bit fields of the token; the two parts are joined into
    // one type number.
    return int(((t & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT) | ((t & D3DSP_REGTYPE_MASK2) >> D3DSP_REGTYPE_SHIFT2));
}

int numberOf(DWORD t)
{
    return int(t & D3DSP_REGNUM_MASK);
}

bool replicate(DWORD swizzle)
{
    // True when all four 2-bit lane selectors equal the first: lane 1 gives 0x55 (.yyyy) and lane
    // 3 gives 0xFF (.wwww), while 0xE4 (.xyzw) fails because lane 0 would need 0.
    DWORD lane = swizzle & 3;
    return swizzle == lane * 0x55;
}

// A source operand as read from the tokens.
struct RawSource {
    int type, number;
    DWORD swizzle;
    bool negate, relative;
    // The a0 component used for a relative read (0 to 3) or kLoopCounterLane. It stays 0 when the
    // source is not relative, and on vs_1_1, where no address token names one.
    int lane;
};

// A flow-control block open in the program being decoded.
struct Block {
    DWORD code;       // D3DSIO_IF, D3DSIO_REP or D3DSIO_LOOP
    size_t at;        // its instruction
    size_t elseAt;    // its else, when it has one
    // Set at else; endif then patches the else's target instead of the if's.
    bool hasElse;
};

// Decodes one token stream into one VertexProgram in a single pass. run() walks the tokens and
// hands each instruction to instruction(), which dispatches to the dcl, def, flow or arithmetic
// paths; finish() then applies the checks and call fix-ups that need the whole program.
class Decoder {
public:
    Decoder(const DWORD* tokens, UINT count, VertexProgram* out) : t_(tokens), count_(count), p_(out)
    {
        // -1 marks a label not yet defined; finish() rejects calls whose label is still negative.
        std::fill(labelAt_, labelAt_ + kShaderLabels, -1);
    }

    bool run()
    {
        DWORD version = t_[0];
        // Only these three exact version tokens are decoded; the 2.1 token is the one handled as
        // vs_2_x.
        if (version != D3DVS_VERSION(1, 1) && version != D3DVS_VERSION(2, 0) && version != D3DVS_VERSION(2, 1))
            return false;
        // Both 2.0 and 2.1 take the vs_2_x rules: length fields, address tokens, mova and flow
        // control.
        v2_ = version >= D3DVS_VERSION(2, 0);
        p_->version = version;
        for (UINT i = 1; i < count_;) {
            DWORD t = t_[i];
            if (t == D3DVS_END()) {
                // The end token must be the last of the `count` tokens, so trailing tokens make
                // the program invalid.
                if (i != count_ - 1) return false;
                return finish();
            }
            if ((t & D3DSI_OPCODE_MASK) == D3DSIO_COMMENT) {
                if (t & 0x80000000u) return false;
                // A comment's size comes from its token; when it runs past count_, the loop ends
                // without seeing the end token and the stream is rejected.
                i += 1 + ((t & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT);
                continue;
            }
            // Controls, predication and reserved bits are never set by the
            // instructions run here.
            if (t & ~(D3DSI_OPCODE_MASK | D3DSI_INSTLENGTH_MASK)) return false;
            DWORD code = t & D3DSI_OPCODE_MASK;
            UINT length = (t & D3DSI_INSTLENGTH_MASK) >> D3DSI_INSTLENGTH_SHIFT;
            UINT n = 0;
            if (isDefinition(code)) {
                // The values of a definition are plain words, whatever their
                // top bit; vs_1_1 gives no length, def takes five.
                n = v2_ ? length : (code == D3DSIO_DEF ? 5 : 0);
                // count_ - 1 - i is the number of tokens after this instruction token, so a
                // definition's values never run past the stream.
                if (n > count_ - 1 - i) return false;
            } else {
                while (i + 1 + n < count_ && (t_[i + 1 + n] & 0x80000000u)) ++n;
                if (length != (v2_ ? n : 0)) return false;
            }
            if (!instruction(code, t_ + i + 1, n)) return false;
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
    // Instruction slots used so far; finish() compares the total with the version's limit.
    int slots_ = 0;
    // Temporaries read or written; finish() turns them into resetSlots.
    bool tempUsed_[kShaderTemps] = {};
    // Slot holding each constant register read by number; 0 means none yet.
    int constantSlot_[kShaderConstants] = {};
    // One gather slot per source position for relative reads, and one slot for macro copies; 0
    // means not yet allocated.
    uint16_t gatherSlot_[3] = {}, copySlot_ = 0;

    // Flow control.
    std::vector<Block> blocks_;
    int loops_ = 0;            // open loop and rep blocks
    int openLoops_ = 0;        // of which loop blocks (aL is defined)
    // Flow instructions counted against kShaderStaticFlowCount; endif, endrep, endloop, ret and
    // label are not counted.
    int flowCount_ = 0;
    int currentLabel_ = -1;    // the subroutine being decoded, -1 in the main program
    int labelAt_[kShaderLabels];
    bool labelHasLoop_[kShaderLabels] = {};
    struct PendingCall {
        size_t at;
        int label;
        // Set when a loop or rep was open at the call; finish() rejects such a call when the
        // subroutine opens a loop itself, so loops never nest through a call.
        bool insideLoop;
    };
    std::vector<PendingCall> calls_;
    // Rows are def (0), defi (1) and defb (2); a register defined twice makes the program invalid.
    bool defined_[3][kShaderConstants] = {};

    static bool isDefinition(DWORD code)
    {
        return code == D3DSIO_DEF || code == D3DSIO_DEFI || code == D3DSIO_DEFB;
    }

    // slotCount starts at kSlotFirstFree, so this never returns 0, which lets 0 mean unallocated
    // in constantSlot_, gatherSlot_ and copySlot_.
    uint16_t newSlot() { return uint16_t(p_->slotCount++); }

    bool finish()
    {
        // 128 slots on vs_1_1, 256 on vs_2_x; any if, loop or rep still open at the end token is
        // an error.
        if (slots_ > (v2_ ? 256 : 128) || !blocks_.empty()) return false;
        // Calls are resolved here because a label may come after the calls to it; the target is
        // the first instruction after the label's Ret.
        for (const PendingCall& c : calls_) {
            int at = labelAt_[c.label];
            if (at < 0 || (c.insideLoop && labelHasLoop_[c.label])) return false;
            p_->code[c.at].target = uint16_t(at);
        }
        for (int r = 0; r < kShaderTemps; ++r)
            if (tempUsed_[r]) p_->resetSlots.push_back(uint16_t(kSlotTemp + r));
        // Allocated last, after every constant, gather and copy slot.
        p_->resultSlot = newSlot();
        return true;
    }

    bool declaration(const DWORD* params, UINT n)
    {
        // dcl takes exactly a usage token and a register token, and must come before the first
        // instruction that sets begun_.
        if (n != 2 || begun_) return false;
        DWORD usage = params[0], reg = params[1];
        // The usage token may hold only its top bit, the usage and the usage index.
        if (usage & ~(0x80000000u | D3DSP_DCL_USAGE_MASK | D3DSP_DCL_USAGEINDEX_MASK)) return false;
        if (int(usage & D3DSP_DCL_USAGE_MASK) > kMaxUsage) return false;
        if (typeOf(reg) != D3DSPR_INPUT || (reg & (D3DSHADER_ADDRMODE_RELATIVE | D3DSP_DSTMOD_MASK | D3DSP_DSTSHIFT_MASK)))
            return false;
        int v = numberOf(reg);
        // Each input register is declared at most once and with a nonzero write mask; readSource()
        // refuses inputs that were not declared.
        if (v >= kShaderInputs || p_->declared[v] || !(reg & D3DSP_WRITEMASK_ALL)) return false;
        p_->declared[v] = true;
        p_->usage[v] = uint8_t(usage & D3DSP_DCL_USAGE_MASK);
        p_->usageIndex[v] = uint8_t((usage & D3DSP_DCL_USAGEINDEX_MASK) >> D3DSP_DCL_USAGEINDEX_SHIFT);
        return true;
    }

    // def c#, defi i#, defb b#: the register as a full-mask destination,
    // then its values.
    bool definition(DWORD code, const DWORD* params, UINT n)
    {
        // defi and defb exist only on vs_2_x.
        if (code != D3DSIO_DEF && !v2_) return false;
        UINT values = code == D3DSIO_DEFB ? 1 : 4;
        // def and defi take five parameters, defb two.
        if (n != 1 + values) return false;
        DWORD reg = params[0];
        int type = code == D3DSIO_DEF ? D3DSPR_CONST : (code == D3DSIO_DEFI ? D3DSPR_CONSTINT : D3DSPR_CONSTBOOL);
        int limit = code == D3DSIO_DEF ? kShaderConstants : (code == D3DSIO_DEFI ? kShaderIntConstants : kShaderBoolConstants);
        if (!(reg & 0x80000000u) || typeOf(reg) != type || numberOf(reg) >= limit ||
            (reg & (D3DSHADER_ADDRMODE_RELATIVE | 0xC000u | D3DSP_DSTMOD_MASK | D3DSP_DSTSHIFT_MASK)))
            return false;
        int r = numberOf(reg);
        int kind = code == D3DSIO_DEF ? 0 : (code == D3DSIO_DEFI ? 1 : 2);
        if (defined_[kind][r]) return false;
        defined_[kind][r] = true;
        if (code == D3DSIO_DEF) {
            FloatDefinition d = {uint16_t(r), {}};
            // The value words are copied bit for bit, so any pattern a float can hold is kept as
            // it is.
            std::memcpy(d.value, params + 1, sizeof d.value);
            p_->floatDefinitions.push_back(d);
        } else if (code == D3DSIO_DEFI) {
            IntDefinition d = {uint16_t(r), {}};
            std::memcpy(d.value, params + 1, sizeof d.value);
            p_->intDefinitions.push_back(d);
        } else {
            // Any nonzero word counts as true and is stored as 1.
            p_->boolDefinitions.push_back({uint16_t(r), params[1] != 0 ? 1 : 0});
        }
        return true;
    }

    // Reads a source at params[*at] (and its address token from vs_2_0 on).
    bool readSource(const DWORD* params, UINT n, UINT* at, int rows, RawSource* s)
    {
        // *at moves past each token read, so instruction() can check afterwards that every
        // parameter was consumed.
        if (*at >= n) return false;
        DWORD t = params[(*at)++];
        if (t & 0xC000u) return false;
        DWORD modifier = t & D3DSP_SRCMOD_MASK;
        // Negation is the only source modifier accepted.
        if (modifier != D3DSPSM_NONE && modifier != D3DSPSM_NEG) return false;
        s->type = typeOf(t);
        s->number = numberOf(t);
        s->swizzle = (t & D3DVS_SWIZZLE_MASK) >> D3DVS_SWIZZLE_SHIFT;
        s->negate = modifier == D3DSPSM_NEG;
        s->relative = (t & D3DSHADER_ADDRMODE_RELATIVE) != 0;
        s->lane = 0;
        switch (s->type) {
        case D3DSPR_INPUT:
            // An input must be declared before it is read, and cannot be the matrix of a macro.
            if (s->number >= kShaderInputs || !p_->declared[s->number] || rows > 1) return false;
            break;
        case D3DSPR_TEMP:
            // A macro's matrix reads `rows` consecutive temporaries: m4x4 from r9 needs r9 to r12,
            // and 9 + 4 > 12 rejects it.
            if (s->number + rows > kShaderTemps) return false;
            for (int r = 0; r < rows; ++r) tempUsed_[s->number + r] = true;
            break;
        case D3DSPR_CONST:
            // Likewise for constants: m4x4 from c253 would need c256.
            if (s->number + rows > kShaderConstants) return false;
            break;
        default: return false;
        }
        if (s->relative) {
            // Relative addressing is accepted on constants only.
            if (s->type != D3DSPR_CONST) return false;
            if (v2_) {
                if (*at >= n) return false;
                DWORD a = params[(*at)++];
                // The address token must name register 0 of its type, meaning a0 or aL.
                if ((a & ~(0xF0001FFFu | D3DVS_SWIZZLE_MASK)) || numberOf(a) != 0) return false;
                // a0 names its lane with a replicate swizzle; aL has one value.
                if (typeOf(a) == D3DSPR_ADDR && replicate((a & D3DVS_SWIZZLE_MASK) >> D3DVS_SWIZZLE_SHIFT)) {
                    s->lane = int((a >> D3DVS_SWIZZLE_SHIFT) & 3);
                } else if (typeOf(a) == D3DSPR_LOOP && openLoops_ > 0) {
                    s->lane = kLoopCounterLane;
                } else {
                    return false;
                }
            }
        }
        return true;
    }

    // Turns a checked source into the interpreter's form, for matrix row `row` (0 for ordinary
    // sources) at operand position `position`.
    ShaderSource compact(const RawSource& s, int row, int position)
    {
        ShaderSource c;
        // Unpacks the four 2-bit selectors, lane x from the lowest bits.
        for (int k = 0; k < 4; ++k) c.swizzle[k] = uint8_t((s.swizzle >> (2 * k)) & 3);
        c.sign = s.negate ? -1.0f : 1.0f;
        c.relative = s.relative;
        c.relativeLane = uint8_t(s.lane);
        c.base = int16_t(s.number + row);
        if (s.relative) {
            // Relative reads at the same position share one gather slot across the whole program,
            // since the value is gathered afresh on every read.
            if (!gatherSlot_[position]) gatherSlot_[position] = newSlot();
            c.slot = gatherSlot_[position];
        } else if (s.type == D3DSPR_INPUT) {
            c.slot = uint16_t(kSlotInput + s.number);
        } else if (s.type == D3DSPR_TEMP) {
            c.slot = uint16_t(kSlotTemp + s.number + row);
        } else {
            int n = s.number + row;
            // The first read of a constant register gives it a slot and records the register and
            // slot pair; later reads of the same register reuse that slot.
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
        // Destinations take no relative address, modifier or shift.
        if (t & (D3DSHADER_ADDRMODE_RELATIVE | 0xC000u | D3DSP_DSTMOD_MASK | D3DSP_DSTSHIFT_MASK)) return false;
        *mask = int((t & D3DSP_WRITEMASK_ALL) >> 16);
        if (*mask == 0) return false;
        int type = typeOf(t), n = numberOf(t);
        bool toAddress = type == D3DSPR_ADDR;
        // mova is accepted only on vs_2_x, and only into a0.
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
            // On vs_1_1 a0 is written only by mov with mask .x; on vs_2_x only by mova. The slot
            // stays 0 because a0 is held apart from the register file.
            if (op.code == D3DSIO_MOV ? (v2_ || *mask != 1) : op.code != D3DSIO_MOVA) return false;
            *slot = 0;
            break;
        case D3DSPR_RASTOUT:
            if (n == D3DSRO_POSITION) *slot = kSlotOutPosition;
            else if (n == D3DSRO_FOG) *slot = kSlotOutFog;
            else if (n == D3DSRO_POINT_SIZE) *slot = kSlotOutPointSize, p_->writesPointSize = true;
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
        // A macro may write only its first `rows` lanes: m4x3 allows masks up to 7 (.xyz), so .w
        // rejects it.
        if (op.rows && (*mask & ~((1 << op.rows) - 1))) return false;
        switch (op.code) {
        // sincos writes .x, .y or .xy of a temporary; crs never writes .w; frc on vs_1_1 only .x,
        // .y or .xy.
        case D3DSIO_SINCOS: return type == D3DSPR_TEMP && (*mask == 1 || *mask == 2 || *mask == 3);
        case D3DSIO_CRS: return (*mask & 8) == 0;
        case D3DSIO_FRC: return v2_ || *mask == 1 || *mask == 2 || *mask == 3;
        default: return true;
        }
    }

    // The operands sgn and sincos name besides their input: two different
    // temporaries (sgn) or the two constants of the series (sincos).
    static bool scratchOperands(const OpcodeInfo& op, const RawSource* raw)
    {
        // For sgn and sincos, sources 1 and 2 must be of the required type, neither relative nor
        // negated, and two different registers.
        if (op.code != D3DSIO_SGN && op.code != D3DSIO_SINCOS) return true;
        int type = op.code == D3DSIO_SGN ? D3DSPR_TEMP : D3DSPR_CONST;
        for (int k = 1; k < 3; ++k)
            if (raw[k].type != type || raw[k].relative || raw[k].negate) return false;
        return raw[1].number != raw[2].number;
    }

    bool instruction(DWORD code, const DWORD* params, UINT n)
    {
        // dcl and def neither count slots nor mark the program as begun.
        if (code == D3DSIO_DCL) return declaration(params, n);
        if (isDefinition(code)) return definition(code, params, n);
        if (code == D3DSIO_NOP) {
            begun_ = true;
            ++slots_;
            return n == 0;
        }
        bool sound = false;
        // On vs_2_x, flow() claims the flow opcodes; `sound` then tells whether the instruction
        // was accepted.
        if (v2_ && flow(code, params, n, &sound)) return sound;
        const OpcodeInfo* op = nullptr;
        for (const OpcodeInfo& o : kOpcodes)
            if (o.code == code) op = &o;
        // n == 0 is rejected because every arithmetic instruction has a destination.
        if (!op || n == 0) return false;
        int slots = v2_ ? op->slots20 : op->slots11;
        if (slots == 0) return false;
        begun_ = true;
        slots_ += slots;
        uint16_t dst = 0;
        int mask = 0;
        if (!destination(*op, params[0], &dst, &mask)) return false;
        RawSource raw[3];
        UINT at = 1;
        for (int k = 0; k < op->sources; ++k) {
            // Only the second source of a macro is a matrix.
            int rows = op->rows && k == 1 ? op->rows : 1;
            if (!readSource(params, n, &at, rows, &raw[k])) return false;
            if (op->scalar && k < op->used && !replicate(raw[k].swizzle)) return false;
            // A matrix source must be unswizzled (0xE4, .xyzw) and not negated.
            if (rows > 1 && (raw[k].negate || raw[k].swizzle != 0xE4)) return false;
        }
        // Parameters left over after the sources make the instruction invalid.
        if (at != n || !scratchOperands(*op, raw)) return false;
        // sub a, b, c becomes add a, b, -c; a c that was already negated becomes positive.
        if (code == D3DSIO_SUB) raw[1].negate = !raw[1].negate;

        ShaderInstruction in = {};
        in.mask = uint8_t(mask);
        in.dst = dst;
        if (op->rows) return macro(*op, raw, in);
        in.op = op->op;
        // Only vs_1_1 reaches this with a0 as the destination, and its mov rounds down.
        if (code == D3DSIO_MOV && typeOf(params[0]) == D3DSPR_ADDR) in.op = ShaderOp::SetAddressFloor;
        // vs_1_1's expp gives the exponent's parts, later versions 2^x in every lane.
        if (code == D3DSIO_EXPP && !v2_) in.op = ShaderOp::ExpParts;
        // sgn's and sincos's extra operands are checked but not kept.
        in.sourceCount = uint8_t(op->used);
        for (int k = 0; k < op->used; ++k) {
            in.src[k] = compact(raw[k], 0, k);
            // Marks a lane-wise operation that reads its own destination. Address operations are
            // left out because their dst of 0 is also v0's slot.
            if (!in.src[k].relative && in.src[k].slot == dst && in.op != ShaderOp::SetAddress &&
                in.op != ShaderOp::SetAddressFloor)
                in.aliased = true;
        }
        p_->code.push_back(in);
        return true;
    }

    // One dot product per row the mask writes; a source that is also the
    // destination is copied first, as later rows must read it unchanged.
    bool macro(const OpcodeInfo& op, const RawSource* raw, ShaderInstruction in)
    {
        // The vector comes from source 0, and row r of the matrix is register base + r of source
        // 1.
        ShaderSource vec = compact(raw[0], 0, 0);
        ShaderSource rows[4];
        for (int r = 0; r < op.rows; ++r) rows[r] = compact(raw[1], r, 1);
        // Only one slot is the destination, so every copy in one macro copies the same slot; a
        // copy identical to the last instruction emitted is not repeated.
        auto copied = [&](ShaderSource& s) {
            if (s.relative || s.slot != in.dst) return;
            if (!copySlot_) copySlot_ = newSlot();
            ShaderInstruction mov = {};
            mov.op = ShaderOp::Mov;
            mov.mask = 0xF;
            mov.dst = copySlot_;
            mov.sourceCount = 1;
            // An identity-swizzled, unnegated read of the aliased slot.
            mov.src[0] = {s.slot, {0, 1, 2, 3}, 1.0f, false, 0, 0};
            if (p_->code.empty() || p_->code.back().dst != copySlot_ || p_->code.back().src[0].slot != s.slot ||
                p_->code.back().op != ShaderOp::Mov)
                p_->code.push_back(mov);
            s.slot = copySlot_;
        };
        copied(vec);
        for (int r = 0; r < op.rows; ++r) copied(rows[r]);
        in.op = op.op;
        in.sourceCount = 2;
        int mask = in.mask;
        // Only rows selected by the mask are emitted, each writing one lane: m4x3 r0.xz gives two
        // dot products, with masks 1 and 4.
        for (int r = 0; r < op.rows; ++r) {
            if (!(mask & (1 << r))) continue;
            in.mask = uint8_t(1 << r);
            in.src[0] = vec;
            in.src[1] = rows[r];
            p_->code.push_back(in);
        }
        return true;
    }

    // A parameter naming register `type` below `limit` with nothing else
    // set but its swizzle or mask bits; -1 otherwise.
    static int registerOf(DWORD t, int type, int limit)
    {
        // The top bit must be set and the register in range, with no relative address, source
        // modifier or the 0xC000 bits.
        if (!(t & 0x80000000u) || typeOf(t) != type || numberOf(t) >= limit ||
            (t & (D3DSHADER_ADDRMODE_RELATIVE | 0xC000u | D3DSP_SRCMOD_MASK)))
            return -1;
        return numberOf(t);
    }

    // Flow control: returns false when `code` is not a flow instruction;
    // otherwise decodes it and sets `sound` when it is within the rules.
    bool flow(DWORD code, const DWORD* params, UINT n, bool* sound)
    {
        ShaderInstruction in = {};
        int slots = 0;
        switch (code) {
        case D3DSIO_IF: {
            // if reads one boolean constant; its target is patched at else or endif.
            int b = n == 1 ? registerOf(params[0], D3DSPR_CONSTBOOL, kShaderBoolConstants) : -1;
            if (b < 0) return true;
            in.op = ShaderOp::If, in.constant = uint8_t(b), slots = 3, ++flowCount_;
            blocks_.push_back({code, p_->code.size(), 0, false});
            break;
        }
        case D3DSIO_ELSE:
            // Each if takes at most one else, and only as the innermost open block.
            if (n != 0 || blocks_.empty() || blocks_.back().code != D3DSIO_IF || blocks_.back().hasElse) return true;
            in.op = ShaderOp::Else, slots = 1, ++flowCount_;
            blocks_.back().hasElse = true;
            blocks_.back().elseAt = p_->code.size();
            // When the condition is false, the if jumps to the first instruction after the else.
            p_->code[blocks_.back().at].target = uint16_t(p_->code.size() + 1);
            break;
        case D3DSIO_ENDIF: {
            if (n != 0 || blocks_.empty() || blocks_.back().code != D3DSIO_IF) return true;
            Block b = blocks_.back();
            blocks_.pop_back();
            in.op = ShaderOp::EndIf, slots = 1;
            // With if at 0, else at 2 and endif at 4, the if targets 3 and the else targets 4.
            p_->code[b.hasElse ? b.elseAt : b.at].target = uint16_t(p_->code.size());
            break;
        }
        case D3DSIO_REP:
        case D3DSIO_LOOP: {
            bool isLoop = code == D3DSIO_LOOP;
            if (n != (isLoop ? 2u : 1u)) return true;
            // loop names aL and then an integer constant; rep names only the constant.
            if (isLoop && registerOf(params[0], D3DSPR_LOOP, 1) != 0) return true;
            int i = registerOf(params[isLoop ? 1 : 0], D3DSPR_CONSTINT, kShaderIntConstants);
            // kShaderLoopNesting limits how many loop and rep blocks may be open at once.
            if (i < 0 || loops_ >= kShaderLoopNesting) return true;
            in.op = isLoop ? ShaderOp::Loop : ShaderOp::Rep, in.constant = uint8_t(i), slots = 3, ++flowCount_;
            ++loops_;
            openLoops_ += isLoop;
            // Recorded for finish(), which rejects calls from inside loops to this subroutine.
            if (currentLabel_ >= 0) labelHasLoop_[currentLabel_] = true;
            blocks_.push_back({code, p_->code.size(), 0, false});
            break;
        }
        case D3DSIO_ENDREP:
        case D3DSIO_ENDLOOP: {
            DWORD opener = code == D3DSIO_ENDLOOP ? D3DSIO_LOOP : D3DSIO_REP;
            if (n != 0 || blocks_.empty() || blocks_.back().code != opener) return true;
            in.op = code == D3DSIO_ENDLOOP ? ShaderOp::EndLoop : ShaderOp::EndRep, slots = 2;
            // Leaving the block goes to the first instruction after its end.
            p_->code[blocks_.back().at].target = uint16_t(p_->code.size() + 1);
            blocks_.pop_back();
            --loops_;
            openLoops_ -= code == D3DSIO_ENDLOOP;
            break;
        }
        case D3DSIO_CALL:
        case D3DSIO_CALLNZ: {
            bool conditional = code == D3DSIO_CALLNZ;
            if (n != (conditional ? 2u : 1u)) return true;
            int l = registerOf(params[0], D3DSPR_LABEL, kShaderLabels);
            int b = conditional ? registerOf(params[1], D3DSPR_CONSTBOOL, kShaderBoolConstants) : 0;
            // Subroutines call nothing: the call depth is one.
            if (l < 0 || b < 0 || currentLabel_ >= 0) return true;
            in.op = conditional ? ShaderOp::CallNz : ShaderOp::Call, in.constant = uint8_t(b);
            slots = conditional ? 3 : 2, ++flowCount_;
            // The target is patched in finish(), once every label is known.
            calls_.push_back({p_->code.size(), l, loops_ > 0});
            break;
        }
        case D3DSIO_RET:
            // ret is accepted only outside every block.
            if (n != 0 || !blocks_.empty()) return true;
            in.op = ShaderOp::Ret, slots = 1;
            break;
        case D3DSIO_LABEL: {
            int l = n == 1 ? registerOf(params[0], D3DSPR_LABEL, kShaderLabels) : -1;
            // Each label is defined once, and only outside blocks.
            if (l < 0 || labelAt_[l] >= 0 || !blocks_.empty()) return true;
            // The main program ends at the first label: reaching a label
            // returns, as ret does.
            labelAt_[l] = int(p_->code.size()) + 1;
            currentLabel_ = l;
            in.op = ShaderOp::Ret;
            break;
        }
        default: return false;
        }
        // flowCount_ has already been incremented, so the instruction that exceeds the limit is
        // the one rejected.
        if (flowCount_ > kShaderStaticFlowCount) return true;
        begun_ = true;
        slots_ += slots;
        p_->flowControl = true;
        p_->code.push_back(in);
        *sound = true;
        return true;
    }
};

}  // namespace

// out is reset before decoding; after a failure it may hold a partly decoded program.
bool decodeVertexProgram(const DWORD* tokens, UINT count, VertexProgram* out)
{
    *out = VertexProgram();
    // The smallest stream holds a version token and an end token.
    if (!tokens || count < 2) return false;
    Decoder d(tokens, count, out);
    return d.run();
}

}  // namespace sw

// assembler.cpp - D3DXAssembleShader for vertex shaders: text of the
// versions vs_1_1, vs_2_0 and vs_2_x (the latter uses nothing beyond 2_0)
// becomes the documented Direct3D 9 token stream; pixel shader texts go to
// pixel_assembler.cpp. Lines end in '\n' (a '\r' before it is a blank);
// comments are // and ; to the end of the line and /* */; the text is read
// only within the length given. The first error stops the assembly and is
// reported with its line number.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "buffer.h"
#include "pixel_assembler.h"
#include "platform/d3dx9.h"
#include "shader_syntax.h"

namespace {

// One row per arithmetic instruction or matrix macro. statement() finds the row by name, and
// operation() requires 1 + sources operands. It then adds slots11 or slots20 to the total that
// run() checks at the end. A zero for the current version rejects the instruction; for example,
// mova on vs_1_1 fails with "needs vs_2_0 or later".
struct Opcode {
    const char* name;
    DWORD code;
    int sources;
    int slots11;      // instruction slots on vs_1_1; 0 when vs_1_1 lacks the instruction
    int slots20;      // on vs_2_0 and vs_2_x
    int matrixRows;   // macros: rows of the matrix operand (0 for plain instructions)
    int scalars;      // leading sources that need a one-letter (replicate) swizzle
};

// Looked up by linear search on distinct names, so row order does not matter. Slot costs differ by
// version: exp costs 10 on vs_1_1 but 1 on vs_2_0. sgn and sincos list three sources, and
// checkSource and operation hold their last two to special rules. pow's scalars of 2 makes both
// sources need a one-letter swizzle.
const Opcode kOpcodes[] = {
    {"mov", D3DSIO_MOV, 1, 1, 1, 0, 0},     {"mova", D3DSIO_MOVA, 1, 0, 1, 0, 0},
    {"add", D3DSIO_ADD, 2, 1, 1, 0, 0},     {"sub", D3DSIO_SUB, 2, 1, 1, 0, 0},
    {"mul", D3DSIO_MUL, 2, 1, 1, 0, 0},     {"mad", D3DSIO_MAD, 3, 1, 1, 0, 0},
    {"dp3", D3DSIO_DP3, 2, 1, 1, 0, 0},     {"dp4", D3DSIO_DP4, 2, 1, 1, 0, 0},
    {"max", D3DSIO_MAX, 2, 1, 1, 0, 0},     {"min", D3DSIO_MIN, 2, 1, 1, 0, 0},
    {"slt", D3DSIO_SLT, 2, 1, 1, 0, 0},     {"sge", D3DSIO_SGE, 2, 1, 1, 0, 0},
    {"rsq", D3DSIO_RSQ, 1, 1, 1, 0, 1},     {"rcp", D3DSIO_RCP, 1, 1, 1, 0, 1},
    {"exp", D3DSIO_EXP, 1, 10, 1, 0, 1},    {"expp", D3DSIO_EXPP, 1, 1, 1, 0, 1},
    {"log", D3DSIO_LOG, 1, 10, 1, 0, 1},    {"logp", D3DSIO_LOGP, 1, 1, 1, 0, 1},
    {"lit", D3DSIO_LIT, 1, 1, 3, 0, 0},     {"dst", D3DSIO_DST, 2, 1, 1, 0, 0},
    {"frc", D3DSIO_FRC, 1, 3, 1, 0, 0},     {"abs", D3DSIO_ABS, 1, 0, 1, 0, 0},
    {"sgn", D3DSIO_SGN, 3, 0, 3, 0, 0},     {"lrp", D3DSIO_LRP, 3, 0, 2, 0, 0},
    {"pow", D3DSIO_POW, 2, 0, 3, 0, 2},     {"crs", D3DSIO_CRS, 2, 0, 2, 0, 0},
    {"nrm", D3DSIO_NRM, 1, 0, 3, 0, 0},     {"sincos", D3DSIO_SINCOS, 3, 0, 8, 0, 1},
    {"m4x4", D3DSIO_M4x4, 2, 4, 4, 4, 0},   {"m4x3", D3DSIO_M4x3, 2, 3, 3, 3, 0},
    {"m3x4", D3DSIO_M3x4, 2, 4, 4, 4, 0},   {"m3x3", D3DSIO_M3x3, 2, 3, 3, 3, 0},
    {"m3x2", D3DSIO_M3x2, 2, 2, 2, 2, 0},
};

// Flow-control instructions (vs_2_0 on) and nop: their operands are
// registers of the kinds listed, written as source tokens.
struct FlowOpcode {
    const char* name;
    DWORD code;
    // Added to the slot total when the instruction is accepted; label costs nothing.
    int slots;
    int operands[2];   // register types; -1 for none
};

// The number of non-negative entries in operands is the operand count flow() expects. For example,
// loop takes two operands (the loop register, then an integer constant), and else takes none.
const FlowOpcode kFlowOpcodes[] = {
    {"nop", D3DSIO_NOP, 1, {-1, -1}},
    {"if", D3DSIO_IF, 3, {D3DSPR_CONSTBOOL, -1}},
    {"else", D3DSIO_ELSE, 1, {-1, -1}},
    {"endif", D3DSIO_ENDIF, 1, {-1, -1}},
    {"rep", D3DSIO_REP, 3, {D3DSPR_CONSTINT, -1}},
    {"endrep", D3DSIO_ENDREP, 2, {-1, -1}},
    {"loop", D3DSIO_LOOP, 3, {D3DSPR_LOOP, D3DSPR_CONSTINT}},
    {"endloop", D3DSIO_ENDLOOP, 2, {-1, -1}},
    {"call", D3DSIO_CALL, 2, {D3DSPR_LABEL, -1}},
    {"callnz", D3DSIO_CALLNZ, 3, {D3DSPR_LABEL, D3DSPR_CONSTBOOL}},
    {"ret", D3DSIO_RET, 1, {-1, -1}},
    {"label", D3DSIO_LABEL, 0, {D3DSPR_LABEL, -1}},
};

// A usage's position in this array is the value written into the dcl token, so the order must stay
// as it is; "texcoord" is written as 5.
const char* const kUsages[] = {"position", "blendweight", "blendindices", "normal", "psize",
                               "texcoord", "tangent",     "binormal",     "tessfactor", "positiont",
                               "color",    "fog",         "depth",        "sample"};

// Register file sizes: a register number n is accepted when n < limit. A matrix operand must fit
// all its rows, so m4x4 reading c253 reaches c256 and fails.
constexpr int kInputs = 16, kTemps = 12, kConstants = 256, kColorOutputs = 2, kTexOutputs = 8;
constexpr int kIntConstants = 16, kBoolConstants = 16, kLabels = 16;
// vs_2_0's static flow control: loop/rep blocks nest one deep, at most 16
// flow instructions.
constexpr int kLoopNesting = 1, kStaticFlowCount = 16;

// The register type is split across two fields of a parameter token. The low three bits go at
// D3DSP_REGTYPE_SHIFT and bits 3 and 4 at D3DSP_REGTYPE_SHIFT2; a type of 10 puts 2 in the first
// field and 8 in the second.
DWORD typeBits(int type)
{
    return (DWORD(type & 7) << D3DSP_REGTYPE_SHIFT) | (DWORD(type & 0x18) << D3DSP_REGTYPE_SHIFT2);
}

// Holds the state that carries from line to line: major_, the slot total, whether instructions
// have begun, and the stack of open blocks with its counters. run() resets only line_, so each
// Assembler assembles one text. tokens starts with the version token and error holds "line N:
// why".
class Assembler {
public:
    // Also filled by assemblePixelShader when D3DXAssembleShader routes pixel shader text here.
    std::vector<DWORD> tokens;
    std::string error;

    // Splits the text at '\n'. A line of only spaces, tabs and '\r' is skipped. The first other
    // line must be the version; every later one is parsed by dx::readLine and emitted by
    // statement(). After the last line it checks for unclosed blocks and the slot limit, then
    // appends the end token. The first failure returns false with error set.
    bool run(const char* text, size_t length)
    {
        const char* p = text;
        const char* end = text + length;
        bool versionSeen = false;
        for (line_ = 1; p < end; ++line_) {
            // The scan is bounded by the given length, so a zero byte inside a line is reported as
            // an error rather than skipped.
            const char* eol = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            // The last line may lack '\n'. Its end is then the text's end, and p = eol + 1 takes p
            // past end, which stops the loop.
            if (!eol) eol = end;
            if (std::memchr(p, '\0', size_t(eol - p))) return fail("unexpected zero byte");
            dx::Line line;
            std::string why;
            bool blank = true;
            for (const char* q = p; q < eol; ++q)
                if (*q != ' ' && *q != '\t' && *q != '\r') blank = false;
            if (!blank) {
                if (!versionSeen) {
                    if (!version(p, eol)) return false;
                } else {
                    if (!dx::readLine(p, eol, &line, &why)) return fail(why);
                    if (!statement(line)) return false;
                }
                // Set only once a non-blank line has succeeded, so blank lines before the version
                // are ignored.
                versionSeen = true;
            }
            p = eol + 1;
        }
        if (!versionSeen) return fail("missing version line");
        // The loop leaves line_ one past the last line. For "vs_1_1\nmov r0, v0" it ends at 3 and
        // is set back to 2, so the errors below name the last line.
        --line_;
        if (!blocks_.empty()) return fail("a flow-control block is not closed");
        // For example, thirteen exp instructions on vs_1_1 cost 130 slots and are refused; on
        // vs_2_0 the same thirteen cost 13.
        int limit = major_ == 1 ? 128 : 256;
        if (slots_ > limit) {
            return fail("the shader uses " + std::to_string(slots_) + " instruction slots, at most " +
                        std::to_string(limit) + " are allowed");
        }
        // The end token is appended only after every check has passed.
        tokens.push_back(D3DVS_END());
        return true;
    }

private:
    // The number of the line being read, used by fail().
    int line_ = 0;
    // Either 1 (vs_1_1) or 2 (vs_2_0 and vs_2_x); it selects slot costs, register rules and
    // whether tokens carry a length.
    int major_ = 1;
    int slots_ = 0;
    // Set by the first operation or flow instruction; after that, a declaration is refused.
    bool instructionsBegun_ = false;
    // Each entry is the opcode of an unclosed if, rep or loop; the top entry must match the next
    // else, endif, endrep or endloop.
    std::vector<DWORD> blocks_;   // open if, rep and loop blocks
    // loops_ counts open rep and loop blocks; flowCount_ counts if, else, rep, loop, call and
    // callnz against kStaticFlowCount.
    int loops_ = 0, flowCount_ = 0;

    // Always returns false, so each check can end with return fail(...).
    bool fail(const std::string& why)
    {
        error = "line " + std::to_string(line_) + ": " + why;
        return false;
    }

    // vs_2_x gets version token 2.1 but sets major_ to 2, so it is held to exactly vs_2_0's rules.
    bool version(const char* begin, const char* end)
    {
        std::string name;
        if (!dx::readVersion(begin, end, &name)) return fail("expected a version line");
        if (name == "vs_1_1") {
            major_ = 1;
            tokens.push_back(D3DVS_VERSION(1, 1));
        } else if (name == "vs_2_0") {
            major_ = 2;
            tokens.push_back(D3DVS_VERSION(2, 0));
        } else if (name == "vs_2_x") {
            major_ = 2;
            tokens.push_back(D3DVS_VERSION(2, 1));
        } else {
            return fail("unsupported version '" + name + "'");
        }
        return true;
    }

    // From version 2 the instruction token carries the number of parameter tokens that follow;
    // vs_1_1 tokens carry none. For example, mad on vs_2_0 with no relative sources has 4
    // parameter tokens, so 4 goes in the length field.
    DWORD instruction(DWORD code, int parameterTokens)
    {
        return code | (major_ >= 2 ? DWORD(parameterTokens) << D3DSI_INSTLENGTH_SHIFT : 0);
    }

    // dcl_ is tested first because declaration mnemonics are not in either table. Then def, defi
    // and defb, then arithmetic and macros, then flow control.
    bool statement(const dx::Line& line)
    {
        if (line.mnemonic.compare(0, 4, "dcl_") == 0) return declaration(line);
        if (line.mnemonic == "def" || line.mnemonic == "defi" || line.mnemonic == "defb") return definition(line);
        for (const Opcode& op : kOpcodes)
            if (line.mnemonic == op.name) return operation(op, line);
        for (const FlowOpcode& op : kFlowOpcodes)
            if (line.mnemonic == op.name) return flow(op, line);
        return fail("unknown instruction '" + line.mnemonic + "'");
    }

    // Splits a mnemonic such as "dcl_texcoord3" into the usage "texcoord" and index 3; with no
    // digits the index is 0. It emits three tokens: the dcl instruction with length 2, a token
    // holding usage and index, and a destination token for v0 to v15 with its write mask.
    bool declaration(const dx::Line& line)
    {
        if (instructionsBegun_) return fail("declarations must come before the instructions");
        std::string rest = line.mnemonic.substr(4);
        size_t digits = rest.find_first_of("0123456789");
        std::string name = rest.substr(0, digits);
        int index = 0;
        if (digits != std::string::npos) {
            std::string number = rest.substr(digits);
            // The size check runs before stoi, so stoi never sees a long digit string. A digit
            // inside the name, as in "dcl_tex3coord", leaves "3coord", which fails the digits-only
            // test.
            if (number.size() > 2 || number.find_first_not_of("0123456789") != std::string::npos ||
                (index = std::stoi(number)) > 15)
                return fail("bad usage index in '" + line.mnemonic + "'");
        }
        int usage = -1;
        for (int u = 0; u < int(sizeof kUsages / sizeof kUsages[0]); ++u)
            if (name == kUsages[u]) usage = u;
        if (usage < 0) return fail("unknown usage '" + name + "'");
        if (line.operandCount != 1) return fail("a declaration names one input register");
        const dx::Operand& r = line.operands[0];
        if (r.type != D3DSPR_INPUT || r.number >= kInputs) return fail("a declaration names an input register v0 to v15");
        tokens.push_back(instruction(D3DSIO_DCL, 2));
        tokens.push_back(0x80000000u | DWORD(usage) | DWORD(index) << D3DSP_DCL_USAGEINDEX_SHIFT);
        tokens.push_back(0x80000000u | typeBits(D3DSPR_INPUT) | DWORD(r.mask) << 16 | DWORD(r.number));
        return true;
    }

    // def c#, x, y, z, w; defi i#, x, y, z, w; defb b#, true|false.
    bool definition(const dx::Line& line)
    {
        const std::string& m = line.mnemonic;
        DWORD code = m == "def" ? D3DSIO_DEF : (m == "defi" ? D3DSIO_DEFI : D3DSIO_DEFB);
        int type = m == "def" ? D3DSPR_CONST : (m == "defi" ? D3DSPR_CONSTINT : D3DSPR_CONSTBOOL);
        int limit = m == "def" ? kConstants : (m == "defi" ? kIntConstants : kBoolConstants);
        int values = m == "defb" ? 1 : 4;
        // Only def is allowed on vs_1_1; defi and defb need version 2.
        if (code != D3DSIO_DEF && major_ == 1) return fail(m + " needs vs_2_0 or later");
        if (line.operandCount != 1 + values) return fail(m + " takes a register and " + std::to_string(values) + " values");
        const dx::Operand& r = line.operands[0];
        if (r.literal || r.type != type || r.relative || r.number >= limit || r.hasSuffix)
            return fail(m + " defines a register " + (m == "def" ? "c0 to c255" : (m == "defi" ? "i0 to i15" : "b0 to b15")));
        tokens.push_back(instruction(code, 1 + values));
        tokens.push_back(0x80000000u | typeBits(type) | D3DSP_WRITEMASK_ALL | DWORD(r.number));
        for (int i = 1; i <= values; ++i) {
            const dx::Operand& v = line.operands[i];
            // A defb value must be a literal equal to 0 or 1; any other number is refused.
            if (!v.literal || (code == D3DSIO_DEFB && v.value != 0.0 && v.value != 1.0))
                return fail(m == "defb" ? "defb takes true or false" : m + " takes numbers");
            if (code == D3DSIO_DEF) {
                // Written as a negated comparison so that NaN, which compares false, is refused
                // along with values such as 1e39.
                if (!(std::fabs(v.value) <= FLT_MAX)) return fail("a number beyond the float range");
                float f = float(v.value);
                DWORD bits;
                // The token holds the bit pattern of the value rounded to float.
                std::memcpy(&bits, &f, sizeof bits);
                tokens.push_back(bits);
            } else {
                // NaN fails the first comparison, and 2.5 fails the whole-number test; -3 is
                // accepted and stored as 0xFFFFFFFD.
                if (!(v.value >= -2147483648.0 && v.value <= 2147483647.0) || v.value != std::floor(v.value))
                    return fail(m + " takes whole numbers");
                tokens.push_back(DWORD(int32_t(v.value)));
            }
        }
        return true;
    }

    // Range-checks the destination by register type; rasterizer outputs are accepted with no
    // number check here. Then it applies per-instruction rules. On vs_2_0 and later, a0 is written
    // only by mova; on vs_1_1 it is written only by mov, with mask .x.
    bool checkDestination(const Opcode& op, const dx::Operand& d)
    {
        switch (d.type) {
        case D3DSPR_TEMP:
            if (d.number >= kTemps) return fail("r" + std::to_string(d.number) + " does not exist");
            break;
        case D3DSPR_ADDR:
            if (op.code == D3DSIO_MOV && major_ >= 2) return fail("a0 is written with mova from vs_2_0 on");
            if (op.code != D3DSIO_MOV && op.code != D3DSIO_MOVA) return fail("only mov and mova write a0");
            if (major_ == 1 && d.mask != 1) return fail("vs_1_1 writes a0.x only");
            break;
        case D3DSPR_RASTOUT:
            break;
        case D3DSPR_ATTROUT:
            if (d.number >= kColorOutputs) return fail("oD" + std::to_string(d.number) + " does not exist");
            break;
        case D3DSPR_TEXCRDOUT:
            if (d.number >= kTexOutputs) return fail("oT" + std::to_string(d.number) + " does not exist");
            break;
        default: return fail("the destination must be a temporary, a0 or an output register");
        }
        if (op.code == D3DSIO_MOVA && d.type != D3DSPR_ADDR) return fail("mova writes a0");
        // A macro writes one component per matrix row. For example, m4x3 may write up to .xyz
        // (mask 7), and a mask including .w (8) is refused.
        if (op.matrixRows && (d.mask & ~((1 << op.matrixRows) - 1)))
            return fail(std::string(op.name) + " writes at most " + std::to_string(op.matrixRows) + " components");
        // Masks 1, 2 and 3 are .x, .y and .xy.
        bool xy = d.mask == 1 || d.mask == 2 || d.mask == 3;
        if (op.code == D3DSIO_SINCOS && (d.type != D3DSPR_TEMP || !xy))
            return fail("sincos writes .x, .y or .xy of a temporary");
        if (op.code == D3DSIO_FRC && major_ == 1 && !xy) return fail("frc writes .x, .y or .xy on vs_1_1");
        if (op.code == D3DSIO_CRS && (d.mask & 8)) return fail("crs writes x, y and z only");
        return true;
    }

    // position counts sources from 0. The second source of a macro (position 1) is the matrix,
    // spanning `rows` consecutive registers. The range checks therefore use number + rows, so the
    // matrix's last row must exist.
    bool checkSource(const Opcode& op, const dx::Operand& s, int position)
    {
        bool matrix = op.matrixRows && position == 1;
        int rows = matrix ? op.matrixRows : 1;
        if (s.literal) return fail("a source must be a register");
        // sgn's and sincos's last two operands are scratch temporaries and
        // the series constants.
        if (position > 0 && (op.code == D3DSIO_SGN || op.code == D3DSIO_SINCOS)) {
            int type = op.code == D3DSIO_SGN ? D3DSPR_TEMP : D3DSPR_CONST;
            if (s.type != type || s.relative || s.negate) {
                return fail(op.code == D3DSIO_SGN ? "sgn's last operands are temporaries"
                                                  : "sincos's last operands are constants");
            }
        }
        switch (s.type) {
        case D3DSPR_INPUT:
            if (matrix) return fail("a matrix operand is a constant or a temporary");
            if (s.number >= kInputs) return fail("v" + std::to_string(s.number) + " does not exist");
            break;
        case D3DSPR_TEMP:
            // For example, m4x4 reading r9 spans r9 to r12; 9 + 4 = 13 exceeds 12, so "r12 does
            // not exist" is reported.
            if (s.number + rows > kTemps) return fail("r" + std::to_string(s.number + rows - 1) + " does not exist");
            break;
        case D3DSPR_CONST:
            if (s.relative && major_ == 1 && s.relativeLane != 0) return fail("vs_1_1 addresses constants with a0.x only");
            // kLoopCounterLane marks aL, which is accepted only while a loop block is open; an
            // open rep does not count.
            if (s.relative && s.relativeLane == dx::kLoopCounterLane && loopsOpen() == 0)
                return fail("aL is used only inside a loop");
            if (s.number + rows > kConstants)
                return fail("c" + std::to_string(s.number + rows - 1) + " does not exist");
            break;
        default: return fail("a source must be an input, a temporary or a constant");
        }
        if (matrix && (s.negate || s.hasSuffix)) return fail("a matrix operand takes no swizzle or negation");
        // The first `scalars` sources need exactly one swizzle letter, so pow r0, r1.x, r2.y
        // passes both.
        if (position < op.scalars && s.suffixLetters != 1)
            return fail(std::string(op.name) + " needs a one-component source");
        return true;
    }

    // Counts only loop entries on the block stack; rep blocks are excluded.
    int loopsOpen() const { return int(std::count(blocks_.begin(), blocks_.end(), DWORD(D3DSIO_LOOP))); }

    // On vs_1_1 the relative flag alone marks a0.x addressing (checkSource allows no other lane
    // there). From vs_2_0 on, operation() adds addressToken after it.
    DWORD sourceToken(const dx::Operand& s)
    {
        return 0x80000000u | typeBits(s.type) | DWORD(s.number) | DWORD(s.swizzle) << D3DVS_SWIZZLE_SHIFT |
               (s.negate ? DWORD(D3DSPSM_NEG) : 0) | (s.relative ? DWORD(D3DSHADER_ADDRMODE_RELATIVE) : 0);
    }

    // The address token that follows a relative source from vs_2_0 on.
    static DWORD addressToken(const dx::Operand& s)
    {
        if (s.relativeLane == dx::kLoopCounterLane) return 0x80000000u | typeBits(D3DSPR_LOOP) | D3DVS_NOSWIZZLE;
        // Each swizzle field is two bits, so lane * 0x55 repeats the lane in all four fields: lane
        // 2 (.z) gives 0xAA, reading z for x, y, z and w.
        return 0x80000000u | typeBits(D3DSPR_ADDR) | DWORD(s.relativeLane * 0x55) << D3DVS_SWIZZLE_SHIFT;
    }

    // Checks in order: slot cost for this version, operand count, destination, then each source.
    // It then builds the parameter tokens, so the instruction's length counts the address tokens
    // too. The slot total grows only on success.
    bool operation(const Opcode& op, const dx::Line& line)
    {
        instructionsBegun_ = true;
        int slots = major_ == 1 ? op.slots11 : op.slots20;
        if (slots == 0) return fail(std::string(op.name) + " needs vs_2_0 or later");
        if (line.operandCount != 1 + op.sources)
            return fail(std::string(op.name) + " takes " + std::to_string(1 + op.sources) + " operands");
        const dx::Operand& d = line.operands[0];
        if (!checkDestination(op, d)) return false;
        for (int i = 1; i <= op.sources; ++i)
            if (!checkSource(op, line.operands[i], i - 1)) return false;
        // Only register numbers are compared, since checkSource has already fixed both operands'
        // types. Both instructions have three sources, so operands[3] exists.
        if ((op.code == D3DSIO_SGN || op.code == D3DSIO_SINCOS) && line.operands[2].number == line.operands[3].number)
            return fail(std::string(op.name) + "'s last two operands must differ");
        std::vector<DWORD> params;
        params.push_back(0x80000000u | typeBits(d.type) | DWORD(d.number) | DWORD(d.mask) << 16);
        for (int i = 1; i <= op.sources; ++i) {
            const dx::Operand& s = line.operands[i];
            params.push_back(sourceToken(s));
            // For example, on vs_2_0 a mov reading c[a0.x + 2] gets three parameter tokens:
            // destination, source and address.
            if (s.relative && major_ >= 2) params.push_back(addressToken(s));
        }
        tokens.push_back(instruction(op.code, int(params.size())));
        tokens.insert(tokens.end(), params.begin(), params.end());
        slots_ += slots;
        return true;
    }

    // Flow control keeps its blocks balanced and within vs_2_0's static
    // limits; what a subroutine may hold is the device's to check.
    bool flow(const FlowOpcode& op, const dx::Line& line)
    {
        instructionsBegun_ = true;
        if (op.code != D3DSIO_NOP && major_ == 1) return fail(std::string(op.name) + " needs vs_2_0 or later");
        int expected = (op.operands[0] >= 0) + (op.operands[1] >= 0);
        if (line.operandCount != expected)
            return fail(std::string(op.name) + " takes " + std::to_string(expected) + " operands");
        std::vector<DWORD> params;
        for (int i = 0; i < expected; ++i) {
            const dx::Operand& r = line.operands[i];
            int type = op.operands[i];
            int limit = type == D3DSPR_CONSTINT ? kIntConstants
                                                : (type == D3DSPR_CONSTBOOL ? kBoolConstants : (type == D3DSPR_LABEL ? kLabels : 1));
            if (r.literal || r.type != type || r.relative || r.negate || r.hasSuffix || r.number >= limit)
                return fail(std::string("bad operand for ") + op.name);
            params.push_back(0x80000000u | typeBits(type) | D3DVS_NOSWIZZLE | DWORD(r.number));
        }
        // else needs an open if but does not pop it, so the following endif still finds the if on
        // top of the stack.
        DWORD opener = op.code == D3DSIO_ELSE || op.code == D3DSIO_ENDIF ? D3DSIO_IF
                       : op.code == D3DSIO_ENDREP                         ? D3DSIO_REP
                       : op.code == D3DSIO_ENDLOOP                        ? D3DSIO_LOOP
                                                                          : 0;
        if (opener && (blocks_.empty() || blocks_.back() != opener))
            return fail(std::string(op.name) + " without its opening instruction");
        if ((op.code == D3DSIO_LABEL || op.code == D3DSIO_RET) && !blocks_.empty())
            return fail(std::string(op.name) + " inside a flow-control block");
        switch (op.code) {
        case D3DSIO_IF: blocks_.push_back(op.code); break;
        case D3DSIO_REP:
        case D3DSIO_LOOP:
            // loops_ is raised before the test. A failure ends the assembly, so nothing is undone;
            // a rep inside a loop makes 2 and is refused.
            if (++loops_ > kLoopNesting) return fail("loop and rep blocks nest one deep");
            blocks_.push_back(op.code);
            break;
        case D3DSIO_ENDIF: blocks_.pop_back(); break;
        case D3DSIO_ENDREP:
        case D3DSIO_ENDLOOP:
            blocks_.pop_back();
            --loops_;
            break;
        default: break;
        }
        // nop, endif, endrep, endloop, ret and label are not counted.
        bool counted = op.code == D3DSIO_IF || op.code == D3DSIO_ELSE || op.code == D3DSIO_REP ||
                       op.code == D3DSIO_LOOP || op.code == D3DSIO_CALL || op.code == D3DSIO_CALLNZ;
        if (counted && ++flowCount_ > kStaticFlowCount)
            return fail("more than " + std::to_string(kStaticFlowCount) + " flow-control instructions");
        tokens.push_back(instruction(op.code, int(params.size())));
        tokens.insert(tokens.end(), params.begin(), params.end());
        slots_ += op.slots;
        return true;
    }
};

// The size includes the terminating zero from c_str(). If createBuffer returns null, *ppErrorMsgs
// is left null.
void setErrors(LPD3DXBUFFER* ppErrorMsgs, const std::string& text)
{
    if (ppErrorMsgs) *ppErrorMsgs = dx::createBuffer(text.c_str(), DWORD(text.size() + 1));
}

}  // namespace

HRESULT D3DXAssembleShader(LPCSTR pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                           DWORD Flags, LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs)
{
    (void)pDefines;
    (void)pInclude;
    (void)Flags;   // the debug flag would add comments; none are written
    if (ppErrorMsgs) *ppErrorMsgs = nullptr;
    if (ppShader) *ppShader = nullptr;
    if (!pSrcData || !ppShader) return D3DERR_INVALIDCALL;
    // Comments become blanks in a copy of the text; line ends stay, so errors
    // keep their line numbers.
    std::string text(pSrcData, SrcDataLen);
    dx::blankComments(&text);
    Assembler a;
    // isPixelShaderText looks only at the first word of the first non-blank line: a "ps_" or "ps."
    // prefix selects the pixel assembler.
    const bool assembled = dx::isPixelShaderText(text.data(), text.size())
                               ? dx::assemblePixelShader(text.data(), text.size(), &a.tokens, &a.error)
                               : a.run(text.data(), text.size());
    if (!assembled) {
        setErrors(ppErrorMsgs, a.error + "\n");
        return D3DXERR_INVALIDDATA;
    }
    *ppShader = dx::createBuffer(a.tokens.data(), DWORD(a.tokens.size() * sizeof(DWORD)));
    // A failed buffer allocation is reported as E_OUTOFMEMORY.
    return *ppShader ? D3D_OK : E_OUTOFMEMORY;
}

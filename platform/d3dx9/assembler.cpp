// assembler.cpp - D3DXAssembleShader for vertex shaders: text of the
// versions vs_1_1, vs_2_0 and vs_2_x (the latter uses nothing beyond 2_0)
// becomes the documented Direct3D 9 token stream. Pixel shader texts go to
// pixel_assembler.cpp. Lines end in '\n'; the
// text is read only within the length given. The first error stops the
// assembly and is reported with its line number.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "buffer.h"
#include "pixel_assembler.h"
#include "platform/d3dx9.h"
#include "shader_syntax.h"

namespace {

struct Opcode {
    const char* name;
    DWORD code;
    int sources;
    int slots;
    int matrixRows;   // macros: rows of the matrix operand (0 for plain instructions)
    bool scalar;      // the source needs a one-letter (replicate) swizzle
};

const Opcode kOpcodes[] = {
    {"mov", D3DSIO_MOV, 1, 1, 0, false},   {"mova", D3DSIO_MOVA, 1, 1, 0, false},
    {"add", D3DSIO_ADD, 2, 1, 0, false},   {"mul", D3DSIO_MUL, 2, 1, 0, false},
    {"mad", D3DSIO_MAD, 3, 1, 0, false},   {"dp3", D3DSIO_DP3, 2, 1, 0, false},
    {"dp4", D3DSIO_DP4, 2, 1, 0, false},   {"max", D3DSIO_MAX, 2, 1, 0, false},
    {"slt", D3DSIO_SLT, 2, 1, 0, false},   {"rsq", D3DSIO_RSQ, 1, 1, 0, true},
    {"rcp", D3DSIO_RCP, 1, 1, 0, true},    {"expp", D3DSIO_EXPP, 1, 1, 0, true},
    {"m4x4", D3DSIO_M4x4, 2, 4, 4, false}, {"m4x3", D3DSIO_M4x3, 2, 3, 3, false},
    {"m3x3", D3DSIO_M3x3, 2, 3, 3, false},
};

const char* const kUsages[] = {"position", "blendweight", "blendindices", "normal", "psize",
                               "texcoord", "tangent",     "binormal",     "tessfactor", "positiont",
                               "color",    "fog",         "depth",        "sample"};

constexpr int kInputs = 16, kTemps = 12, kConstants = 256, kColorOutputs = 2, kTexOutputs = 8;

DWORD typeBits(int type)
{
    return (DWORD(type & 7) << D3DSP_REGTYPE_SHIFT) | (DWORD(type & 0x18) << D3DSP_REGTYPE_SHIFT2);
}

class Assembler {
public:
    std::vector<DWORD> tokens;
    std::string error;

    bool run(const char* text, size_t length)
    {
        const char* end = text + length;
        const char* p = text;
        bool versionSeen = false;
        for (line_ = 1; p < end; ++line_) {
            const char* eol = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            if (!eol) eol = end;
            if (std::memchr(p, '\0', size_t(eol - p))) return fail("unexpected zero byte");
            dx::Line line;
            std::string why;
            bool blank = true;
            for (const char* q = p; q < eol; ++q)
                if (*q != ' ' && *q != '\t' && *q != '\r') blank = false;
            if (!blank) {
                if (!dx::readLine(p, eol, &line, &why)) return fail(why);
                bool ok = versionSeen ? statement(line) : version(line);
                if (!ok) return false;
                versionSeen = true;
            }
            p = eol + 1;
        }
        if (!versionSeen) return fail("missing version line");
        int limit = major_ == 1 ? 128 : 256;
        if (slots_ > limit) {
            --line_;
            return fail("the shader uses " + std::to_string(slots_) + " instruction slots, at most " +
                        std::to_string(limit) + " are allowed");
        }
        tokens.push_back(D3DVS_END());
        return true;
    }

private:
    int line_ = 0;
    int major_ = 1;
    int slots_ = 0;
    bool instructionsBegun_ = false;

    bool fail(const std::string& why)
    {
        error = "line " + std::to_string(line_) + ": " + why;
        return false;
    }

    bool version(const dx::Line& line)
    {
        if (line.operandCount != 0) return fail("expected a version line");
        if (line.mnemonic == "vs_1_1") {
            major_ = 1;
            tokens.push_back(D3DVS_VERSION(1, 1));
        } else if (line.mnemonic == "vs_2_0") {
            major_ = 2;
            tokens.push_back(D3DVS_VERSION(2, 0));
        } else if (line.mnemonic == "vs_2_x") {
            major_ = 2;
            tokens.push_back(D3DVS_VERSION(2, 1));
        } else {
            return fail("unsupported version '" + line.mnemonic + "'");
        }
        return true;
    }

    DWORD instruction(DWORD code, int parameterTokens)
    {
        return code | (major_ >= 2 ? DWORD(parameterTokens) << D3DSI_INSTLENGTH_SHIFT : 0);
    }

    bool statement(const dx::Line& line)
    {
        if (line.mnemonic.compare(0, 4, "dcl_") == 0) return declaration(line);
        for (const Opcode& op : kOpcodes)
            if (line.mnemonic == op.name) return operation(op, line);
        return fail("unknown instruction '" + line.mnemonic + "'");
    }

    bool declaration(const dx::Line& line)
    {
        if (instructionsBegun_) return fail("declarations must come before the instructions");
        std::string rest = line.mnemonic.substr(4);
        size_t digits = rest.find_first_of("0123456789");
        std::string name = rest.substr(0, digits);
        int index = 0;
        if (digits != std::string::npos) {
            std::string number = rest.substr(digits);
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
        if (op.matrixRows && (d.mask & ~((1 << op.matrixRows) - 1)))
            return fail(std::string(op.name) + " writes at most " + std::to_string(op.matrixRows) + " components");
        return true;
    }

    bool checkSource(const Opcode& op, const dx::Operand& s, bool matrix)
    {
        int rows = matrix ? op.matrixRows : 1;
        switch (s.type) {
        case D3DSPR_INPUT:
            if (matrix) return fail("a matrix operand is a constant or a temporary");
            if (s.number >= kInputs) return fail("v" + std::to_string(s.number) + " does not exist");
            break;
        case D3DSPR_TEMP:
            if (s.number + rows > kTemps) return fail("r" + std::to_string(s.number + rows - 1) + " does not exist");
            break;
        case D3DSPR_CONST:
            if (s.relative && major_ == 1 && s.relativeLane != 0) return fail("vs_1_1 addresses constants with a0.x only");
            if (s.number + rows > kConstants)
                return fail("c" + std::to_string(s.number + rows - 1) + " does not exist");
            break;
        default: return fail("a source must be an input, a temporary or a constant");
        }
        if (matrix && (s.negate || s.hasSuffix)) return fail("a matrix operand takes no swizzle or negation");
        if (op.scalar && s.suffixLetters != 1) return fail(std::string(op.name) + " needs a one-component source");
        return true;
    }

    DWORD sourceToken(const dx::Operand& s)
    {
        return 0x80000000u | typeBits(s.type) | DWORD(s.number) | DWORD(s.swizzle) << D3DVS_SWIZZLE_SHIFT |
               (s.negate ? DWORD(D3DSPSM_NEG) : 0) | (s.relative ? DWORD(D3DSHADER_ADDRMODE_RELATIVE) : 0);
    }

    bool operation(const Opcode& op, const dx::Line& line)
    {
        instructionsBegun_ = true;
        if (op.code == D3DSIO_MOVA && major_ == 1) return fail("mova needs vs_2_0 or later");
        if (line.operandCount != 1 + op.sources)
            return fail(std::string(op.name) + " takes " + std::to_string(1 + op.sources) + " operands");
        const dx::Operand& d = line.operands[0];
        if (!checkDestination(op, d)) return false;
        for (int i = 1; i <= op.sources; ++i)
            if (!checkSource(op, line.operands[i], op.matrixRows && i == 2)) return false;
        std::vector<DWORD> params;
        params.push_back(0x80000000u | typeBits(d.type) | DWORD(d.number) | DWORD(d.mask) << 16);
        for (int i = 1; i <= op.sources; ++i) {
            const dx::Operand& s = line.operands[i];
            params.push_back(sourceToken(s));
            if (s.relative && major_ >= 2)
                params.push_back(0x80000000u | typeBits(D3DSPR_ADDR) | DWORD(s.relativeLane * 0x55) << D3DVS_SWIZZLE_SHIFT);
        }
        tokens.push_back(instruction(op.code, int(params.size())));
        tokens.insert(tokens.end(), params.begin(), params.end());
        slots_ += op.slots;
        return true;
    }
};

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
    Assembler a;
    const bool assembled = dx::isPixelShaderText(pSrcData, SrcDataLen)
                               ? dx::assemblePixelShader(pSrcData, SrcDataLen, &a.tokens, &a.error)
                               : a.run(pSrcData, SrcDataLen);
    if (!assembled) {
        setErrors(ppErrorMsgs, a.error + "\n");
        return D3DXERR_INVALIDDATA;
    }
    *ppShader = dx::createBuffer(a.tokens.data(), DWORD(a.tokens.size() * sizeof(DWORD)));
    return *ppShader ? D3D_OK : E_OUTOFMEMORY;
}

// pixel_assembler.cpp - assembling ps_1_1 text (see pixel_assembler.h). Each
// line is read and checked on its own (operand count, the version's
// registers, no modifiers on texture instructions), then the whole program
// goes through the software device's ps_1_1 reader, which holds it to the
// version's order, pairing, mask, swizzle and modifier rules; a refusal is
// reported at the line of the instruction refused.
#include "pixel_assembler.h"

#include <cstring>

#include "../d3d9/pixel_shader11.h"
#include "pixel_syntax.h"

namespace dx {

namespace {

// operation() expects 1 + sources operands, except nop, which takes none. Texture rows refuse
// saturate, shift and co-issue; tex takes only its destination.
struct PixelOpcode {
    const char* name;
    DWORD code;
    int sources;
    bool texture;
};

const PixelOpcode kPixelOpcodes[] = {
    {"nop", D3DSIO_NOP, 0, false},
    {"mov", D3DSIO_MOV, 1, false},
    {"add", D3DSIO_ADD, 2, false},
    {"sub", D3DSIO_SUB, 2, false},
    {"mul", D3DSIO_MUL, 2, false},
    {"mad", D3DSIO_MAD, 3, false},
    {"lrp", D3DSIO_LRP, 3, false},
    {"dp3", D3DSIO_DP3, 2, false},
    {"cnd", D3DSIO_CND, 3, false},
    {"tex", D3DSIO_TEX, 0, true},
    {"texcoord", D3DSIO_TEXCOORD, 0, true},
    {"texkill", D3DSIO_TEXKILL, 0, true},
    {"texbem", D3DSIO_TEXBEM, 1, true},
    {"texbeml", D3DSIO_TEXBEML, 1, true},
    {"texreg2ar", D3DSIO_TEXREG2AR, 1, true},
    {"texreg2gb", D3DSIO_TEXREG2GB, 1, true},
    {"texm3x2pad", D3DSIO_TEXM3x2PAD, 1, true},
    {"texm3x2tex", D3DSIO_TEXM3x2TEX, 1, true},
    {"texm3x3pad", D3DSIO_TEXM3x3PAD, 1, true},
    {"texm3x3tex", D3DSIO_TEXM3x3TEX, 1, true},
    {"texm3x3spec", D3DSIO_TEXM3x3SPEC, 2, true},
    {"texm3x3vspec", D3DSIO_TEXM3x3VSPEC, 1, true},
};

// Splits the register type across the token's two type fields, as the vertex assembler does.
DWORD typeBits(int type)
{
    return (DWORD(type & 7) << D3DSP_REGTYPE_SHIFT) | (DWORD(type & 0x18) << D3DSP_REGTYPE_SHIFT2);
}

// Every type other than temporary, input and constant is reported as a texture register "t",
// matching registerCount's fallback.
const char* registerLetter(int type)
{
    switch (type) {
    case D3DSPR_TEMP: return "r";
    case D3DSPR_INPUT: return "v";
    case D3DSPR_CONST: return "c";
    default: return "t";
    }
}

// checkRegister accepts a number n only when n < this count for its type.
int registerCount(int type)
{
    switch (type) {
    case D3DSPR_TEMP: return sw::kPs11Temps;
    case D3DSPR_INPUT: return sw::kPs11Inputs;
    case D3DSPR_CONST: return sw::kPs11Constants;
    default: return sw::kPs11Textures;
    }
}

// The first line's word, if the line is not blank.
bool versionWord(const char* begin, const char* end, std::string* word)
{
    if (isBlankPixelLine(begin, end)) return false;
    const char* p = begin;
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    word->clear();
    // Reads up to a space, tab, '\r', ';' or '/', lowercased, so "  PS_1_1 ; x" gives "ps_1_1".
    while (p < end && *p != ' ' && *p != '\t' && *p != '\r' && *p != ';' && *p != '/')
        *word += char(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p), ++p;
    return true;
}

// run() checks each line on its own, recording where each instruction's tokens start. It then
// hands the whole stream to sw::decodePixelShader11 for the cross-instruction rules. A refusal's
// token index is mapped back to a line through lines_.
class PixelAssembler {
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
            if (!isBlankPixelLine(p, eol)) {
                if (!(versionSeen ? statement(p, eol) : version(p, eol))) return false;
                versionSeen = true;
            }
            p = eol + 1;
        }
        if (!versionSeen) return fail("missing version line");
        // The end token is appended before decoding, so the decoder sees a complete program.
        tokens.push_back(D3DPS_END());
        sw::Ps11Program program;
        UINT refusedAt = 0;
        if (!sw::decodePixelShader11(tokens.data(), UINT(tokens.size()), &program, &refusedAt)) {
            line_ = lineOfToken(refusedAt);
            // A refusal at the end token means the program as a whole is incomplete, so that case
            // gets its own message.
            return fail(refusedAt + 1 == tokens.size()
                            ? "the program ends without writing r0 or inside a texm3x2 / texm3x3 sequence"
                            : "the instruction breaks the ps_1_1 rules (order, pairing, registers read before "
                              "they are written, masks, swizzles or modifiers)");
        }
        return true;
    }

private:
    int line_ = 0;
    std::vector<std::pair<size_t, int>> lines_;   // first token of each instruction, and its line

    bool fail(const std::string& why)
    {
        error = "line " + std::to_string(line_) + ": " + why;
        return false;
    }

    int lineOfToken(UINT token) const
    {
        int line = line_ - 1;
        for (const auto& at : lines_)
            if (at.first <= token) line = at.second;
        return line;
    }

    bool version(const char* begin, const char* end)
    {
        std::string word;
        versionWord(begin, end, &word);
        // versionWord has already lowercased the word, so "PS.1.1" is accepted as well.
        if (word != "ps_1_1" && word != "ps.1.1") return fail("unsupported version '" + word + "'");
        tokens.push_back(D3DPS_VERSION(1, 1));
        return true;
    }

    bool checkRegister(const PixelOperand& o)
    {
        if (o.number >= registerCount(o.type))
            return fail(std::string(registerLetter(o.type)) + std::to_string(o.number) + " does not exist in ps_1_1");
        return true;
    }

    bool statement(const char* begin, const char* end)
    {
        PixelLine line;
        std::string why;
        if (!readPixelLine(begin, end, &line, &why)) return fail(why);
        // Recorded before the instruction's tokens are added, so the entry holds the index of its
        // first token; def lines are included.
        lines_.push_back({tokens.size(), line_});
        if (line.isDefinition) return definition(line);
        for (const PixelOpcode& op : kPixelOpcodes)
            if (line.mnemonic == op.name) return operation(op, line);
        return fail("unknown instruction '" + line.mnemonic + "'");
    }

    // Accepts only a constant register with no modifiers or co-issue. It writes the def token, a
    // register token with all four components masked in, then each parsed number's float bits.
    bool definition(const PixelLine& line)
    {
        const PixelOperand& d = line.operands[0];
        if (line.operandCount != 1 || line.coissue || line.saturate || line.shift)
            return fail("def takes a constant register and four numbers");
        if (d.type != D3DSPR_CONST) return fail("def names a constant register");
        if (!checkRegister(d)) return false;
        tokens.push_back(D3DSIO_DEF);
        tokens.push_back(0x80000000u | typeBits(D3DSPR_CONST) | DWORD(d.number) | 0xFu << 16);
        for (float v : line.numbers) {
            DWORD bits;
            std::memcpy(&bits, &v, sizeof bits);
            tokens.push_back(bits);
        }
        return true;
    }

    bool operation(const PixelOpcode& op, const PixelLine& line)
    {
        const int operands = op.code == D3DSIO_NOP ? 0 : 1 + op.sources;
        if (line.operandCount != operands)
            return fail(std::string(op.name) + " takes " + std::to_string(operands) + " operands");
        if (op.texture && (line.saturate || line.shift || line.coissue))
            return fail(std::string(op.name) + " takes no instruction modifier and is not co-issued");
        for (int i = 0; i < line.operandCount; ++i)
            if (!checkRegister(line.operands[i])) return false;
        // ps_1_1 instruction tokens carry no length, only the co-issue flag.
        tokens.push_back(op.code | (line.coissue ? DWORD(D3DSI_COISSUE) : 0u));
        // nop writes its instruction token and nothing else.
        if (operands == 0) return true;
        const PixelOperand& d = line.operands[0];
        tokens.push_back(0x80000000u | typeBits(d.type) | DWORD(d.number) | DWORD(d.mask) << 16 |
                         (line.saturate ? DWORD(D3DSPDM_SATURATE) : 0u) | DWORD(line.shift) << D3DSP_DSTSHIFT_SHIFT);
        for (int i = 1; i < operands; ++i) {
            const PixelOperand& s = line.operands[i];
            // Swizzle and source modifier are packed into the same token as the register type and
            // number.
            tokens.push_back(0x80000000u | typeBits(s.type) | DWORD(s.number) | DWORD(s.swizzle) << 16 |
                             DWORD(s.modifier) << D3DSP_SRCMOD_SHIFT);
        }
        return true;
    }
};

}  // namespace

// Only the first non-blank line decides. Text with no such line returns false, so
// D3DXAssembleShader sends it to the vertex assembler, which reports the missing version.
bool isPixelShaderText(const char* text, size_t length)
{
    const char* end = text + length;
    for (const char* p = text; p < end;) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!eol) eol = end;
        std::string word;
        if (versionWord(p, eol, &word)) return word.compare(0, 3, "ps_") == 0 || word.compare(0, 3, "ps.") == 0;
        p = eol + 1;
    }
    return false;
}

// On failure only *error is set and *tokens is left as it was; on success *tokens is replaced by
// the assembled stream.
bool assemblePixelShader(const char* text, size_t length, std::vector<DWORD>* tokens, std::string* error)
{
    PixelAssembler a;
    if (!a.run(text, length)) {
        *error = a.error;
        return false;
    }
    *tokens = std::move(a.tokens);
    return true;
}

}  // namespace dx

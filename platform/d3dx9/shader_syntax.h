// shader_syntax.h - reading shader assembly text: comments blanked out, the
// version line, and one line at a time the mnemonic and its operands
// (registers with masks, swizzles, negation and bracketed constant indices
// such as c[a0.x + 12], c12[a0.x], c[aL + 2] or c[1 + 5], and the literal
// numbers and booleans of constant definitions). Rules that depend on the
// instruction or the shader version are the assembler's.
#ifndef PLATFORM_D3DX9_SHADER_SYNTAX_H
#define PLATFORM_D3DX9_SHADER_SYNTAX_H

#include <cstddef>
#include <string>

namespace dx {

constexpr int kMaxOperands = 5;   // def c#, x, y, z, w

// The lane of a relative index that names the loop counter aL.
constexpr int kLoopCounterLane = 4;

struct Operand {
    bool literal = false;    // a number, or true (1) and false (0)
    double value = 0.0;      // its value
    int type = 0;            // D3DSPR_...
    int number = 0;
    bool negate = false;
    bool relative = false;   // c[a0.<lane> + number] or c[aL + number]
    int relativeLane = 0;    // 0 to 3: x to w; kLoopCounterLane: aL
    bool hasSuffix = false;  // a '.' mask or swizzle was written
    int mask = 0xF;          // destination: write mask bits x = 1 ... w = 8
    int swizzle = 0xE4;      // source: two bits per lane, a short swizzle repeats its last letter
    int suffixLetters = 0;   // letters written after '.'
};

struct Line {
    std::string mnemonic;    // lower case
    int operandCount = 0;
    Operand operands[kMaxOperands];
};

// Replaces the comments of `text` (from // or ; to the end of the line, and
// /* to */, possibly over several lines) by spaces, keeping their line ends
// so that line numbers stay.
void blankComments(std::string* text);

// Reads a version line of [begin, end) such as "vs_1_1" or "vs.1.1" (any
// case, surrounding blanks) as `name` in the underscore form, lower case.
// False when the line holds anything else.
bool readVersion(const char* begin, const char* end, std::string* name);

// Reads [begin, end): a mnemonic followed by comma-separated operands. The
// first operand is read as a destination (no negation, a write mask), as is
// the register of a declaration; later ones may be literals. Returns false
// with `error` set on bad text.
bool readLine(const char* begin, const char* end, Line* out, std::string* error);

}  // namespace dx

#endif

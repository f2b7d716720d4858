// shader_syntax.h - reading one line of vertex-shader assembly: the
// mnemonic and its operands (registers with masks, swizzles, negation and
// bracketed constant indices such as c[a0.x + 12] or c[1 + 5]). Rules that
// depend on the instruction or the shader version are the assembler's.
#ifndef PLATFORM_D3DX9_SHADER_SYNTAX_H
#define PLATFORM_D3DX9_SHADER_SYNTAX_H

#include <cstddef>
#include <string>

namespace dx {

constexpr int kMaxOperands = 4;

struct Operand {
    int type = 0;            // D3DSPR_...
    int number = 0;
    bool negate = false;
    bool relative = false;   // c[a0.<lane> + number]
    int relativeLane = 0;    // 0 to 3: x to w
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

// Reads [begin, end): a mnemonic followed by comma-separated operands. The
// first operand is read as a destination (no negation, a write mask), as is
// the register of a declaration. Returns false with `error` set on bad text.
bool readLine(const char* begin, const char* end, Line* out, std::string* error);

}  // namespace dx

#endif

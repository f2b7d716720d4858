// pixel_syntax.h - reading one line of ps_1_x assembly: an optional '+'
// (co-issue), the mnemonic with its instruction modifiers (_x2, _x4, _d2,
// _sat), the destination with its write mask, and the sources with their
// modifiers (-, 1-, _bias, _bx2) and replicate swizzles, or def's four
// numbers; the assembler has blanked comments already. Which registers,
// masks and modifiers an instruction may use is the assembler's business.
#ifndef PLATFORM_D3DX9_PIXEL_SYNTAX_H
#define PLATFORM_D3DX9_PIXEL_SYNTAX_H

#include <string>

namespace dx {

struct PixelOperand {
    int type = 0;            // D3DSPR_...
    int number = 0;
    int mask = 0xF;          // destination: channel bits r = 1 ... a = 8
    int swizzle = 0xE4;      // source
    int modifier = 0;        // source: D3DSPSM_... >> 24
};

struct PixelLine {
    bool coissue = false;
    std::string mnemonic;    // lower case, without its modifiers
    bool saturate = false;
    int shift = 0;           // 1 (_x2), 2 (_x4), 15 (_d2)
    int operandCount = 0;
    PixelOperand operands[4];
    float numbers[4] = {};   // def's values
    bool isDefinition = false;
};

// Reads [begin, end), which holds at least one character other than blanks.
// Returns false with `error` set on bad text.
bool readPixelLine(const char* begin, const char* end, PixelLine* out, std::string* error);

// Whether [begin, end) is blank.
bool isBlankPixelLine(const char* begin, const char* end);

}  // namespace dx

#endif

// pixelshadertexts.h - ps_1_1 assembly texts that between them use every
// ps_1_1 instruction, modifier and register kind; the pixel-shader fuzz
// targets start from them.
#ifndef FUZZ_SUPPORT_PIXELSHADERTEXTS_H
#define FUZZ_SUPPORT_PIXELSHADERTEXTS_H

#include <string>
#include <vector>

// The function is inline, so several target files can include the header without clashing
// definitions, and each call builds a fresh vector of eight texts.
inline std::vector<std::string> pixelShaderTexts()
{
    // The texts vary in more than their instructions. The second starts with ps.1.1, a // comment
    // and a CRLF ending, and it uses + co-issued pairs, def constants, write masks, negation and
    // the _bias, _bx2, _x2, _x4, _d2 and _sat modifiers. The rest exercise the tex* addressing
    // instructions.
    return {
        "ps_1_1\ntex t0\ntex t1\nmul r0, t0, 1-t0.a\nmul r1, t1, t1.a\nadd r0, r0, r1\nmul r0, r0, v0\n",
        "ps.1.1 // every arithmetic form\r\ndef c0, 0.5, -0.25, 1.0, 0.75\ndef c7, 2, -2, 0, 1\n"
        "mov r0, v0\nmov r1.rgb, c0_bias\n+mov r1.a, c0.b\nmad_x2 r0.rgb, r1, -v1_bx2, r0\n"
        "+sub_sat r0.a, -c0_bias, r1.a\nlrp_d2 r1, c7, r0, v1\ndp3_x4 r1.rgb, r1, c0\nnop\n"
        "cnd r0, r0.a, r1, c7\n",
        "ps_1_1\ntexcoord t0\ntexkill t1\ntex t2\ntexbem t3, t2\nadd r0, t0, t3\n",
        "ps_1_1\ntex t0\ntexbeml t1, t0\ntexreg2ar t2, t0\ntexreg2gb t3, t1\nmul t3, t3, t2\nmov r0, t3\n",
        "ps_1_1\ntex t0\ntexm3x2pad t1, t0_bx2\ntexm3x2tex t2, t0_bx2\nmov r0, t2\n",
        "ps_1_1\ndef c0, 0.1, 0.3, -1, 0\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3spec t3, t0, c0\n"
        "mov r0, t3\n",
        "ps_1_1\ntex t0\ntexm3x3pad t1, t0_bx2\ntexm3x3pad t2, t0_bx2\ntexm3x3vspec t3, t0_bx2\nmov r0, t3\n",
        "ps_1_1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3tex t3, t0\nmov r0, t3\n",
    };
}

#endif

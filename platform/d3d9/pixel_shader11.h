// pixel_shader11.h - the software device's ps_1_1 stage: a decoder that keeps
// the instructions, registers and modifiers this stage runs (tex tN sampling
// at stage N's coordinates; mov, add, mul, mad on r0-r1, v0-v1, t0-t3,
// c0-c7 with write masks, alpha replication and the 1 - x complement) and
// refuses any other token, and the interpreter that runs a decoded program
// on a chunk of pixels in place of the texture stage cascade.
#ifndef PLATFORM_D3D9_PIXEL_SHADER11_H
#define PLATFORM_D3D9_PIXEL_SHADER11_H

#include "platform/d3d9.h"

namespace sw {

struct PixelState;
struct PrimitiveSetup;
struct PixelScratch;

constexpr int kPs11MaxInstructions = 16;
constexpr int kPs11Constants = 8;

struct Ps11Source {
    int type;          // D3DSPR_TEMP, _INPUT, _CONST or _TEXTURE
    int index;
    bool replicateAlpha;
    bool complement;   // 1 - x
};

struct Ps11Instruction {
    int opcode;        // D3DSIO_TEX, _MOV, _ADD, _MUL or _MAD
    int dstType, dstIndex;
    unsigned writeMask; // bit c: channel c (r, g, b, a) is written
    int numSources;
    Ps11Source source[3];
};

struct Ps11Program {
    int count = 0;
    Ps11Instruction instruction[kPs11MaxInstructions];
};

// Decodes a version 1.1 pixel shader of count tokens (its end token
// included); false for any token it does not run.
bool decodePixelShader11(const DWORD* tokens, UINT count, Ps11Program* program);

// Runs the program on n pixels whose varyings are in `s`; leaves the colour
// in s.current, clamped to [0, 1].
void runPixelShader11(const PixelState& ps, const PrimitiveSetup& prim, int n, PixelScratch& s);

}  // namespace sw

#endif

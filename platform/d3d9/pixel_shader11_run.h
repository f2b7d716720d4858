// pixel_shader11_run.h - the register file of a running ps_1_1 program and
// its two halves, shared by the interpreter's files: the texture addressing
// instructions (pixel_shader11_texture.cpp) and the arithmetic ones
// (pixel_shader11_arithmetic.cpp).
#ifndef PLATFORM_D3D9_PIXEL_SHADER11_RUN_H
#define PLATFORM_D3D9_PIXEL_SHADER11_RUN_H

#include "pixel_shader11.h"
#include "pixel_state.h"

namespace sw {

struct Ps11Registers {
    float temp[kPs11Temps][4][kChunk];
    float texture[kPs11Textures][4][kChunk];
    float row[3][kChunk];   // the dot products of a texm3x2 / texm3x3 sequence so far
};

// Runs texture instruction `in` on n pixels: writes its t register, or for
// texkill clears s.mask where the pixel is discarded.
void runTextureInstruction(const PixelState& ps, const PrimitiveSetup& prim, const Ps11Instruction& in, int n,
                           PixelScratch& s, Ps11Registers& regs);

// Runs the program's arithmetic instructions on n pixels.
void runArithmetic(const PixelState& ps, const Ps11Program& program, int n, PixelScratch& s, Ps11Registers& regs);

}  // namespace sw

#endif

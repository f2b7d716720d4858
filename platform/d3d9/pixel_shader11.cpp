// pixel_shader11.cpp - running a ps_1_1 program on a chunk of pixels (see
// pixel_shader11.h): the texture addressing instructions, then the
// arithmetic ones; r0 is the colour.
#include "pixel_shader11.h"

#include <cstring>

#include "pixel_shader11_run.h"

namespace sw {

void runPixelShader11(const PixelState& ps, const PrimitiveSetup& prim, int n, PixelScratch& s)
{
    Ps11Registers regs;
    // A channel of r0 the program leaves unwritten reads as 0.
    std::memset(regs.temp, 0, sizeof regs.temp);
    const Ps11Program& program = ps.shader;
    for (int p = 0; p < program.textureCount; ++p)
        runTextureInstruction(ps, prim, program.instruction[p], n, s, regs);
    runArithmetic(ps, program, n, s, regs);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < n; ++i) s.current[c][i] = clamp01(regs.temp[0][c][i]);
}

}  // namespace sw

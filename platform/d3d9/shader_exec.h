// shader_exec.h - the vertex-shader interpreter: runs a decoded program
// (shader_decode.h) over a block of vertices at once, each instruction over
// every vertex of the block before the next, so that the inner loops work
// on arrays the compiler turns into vector instructions. Every vertex is
// computed alone, so results do not depend on how vertices are grouped.
#ifndef PLATFORM_D3D9_SHADER_EXEC_H
#define PLATFORM_D3D9_SHADER_EXEC_H

#include <cstdint>
#include <vector>

#include "shader_decode.h"

namespace sw {

constexpr int kShaderBlock = 32;

// One register over a block: component c of vertex i is c[c][i].
struct alignas(32) ShaderRegister {
    float c[4][kShaderBlock];
};

class ShaderMachine {
public:
    // Sizes the register file for `program`, loads the constants it reads by
    // number and gives every output its start value: oPos (0, 0, 0, 1),
    // oD0 (1, 1, 1, 1), oD1 (0, 0, 0, 0), oFog 1 (no fog), oTn (0, 0, 0, 1).
    void prepare(const VertexProgram& program, const float (*constants)[4]);

    // The block's inputs, to be filled before run().
    ShaderRegister& input(int v) { return regs_[kSlotInput + v]; }
    const ShaderRegister& slot(int s) const { return regs_[s]; }

    // Runs the program over the block: temporaries and a0 start at 0.
    void run(const VertexProgram& program, const float (*constants)[4]);

private:
    std::vector<ShaderRegister> regs_;
    int32_t address_[4][kShaderBlock];
    uint16_t result_ = 0;

    void gather(const ShaderSource& s, const float (*constants)[4]);
    void execute(const ShaderInstruction& in);
};

}  // namespace sw

#endif

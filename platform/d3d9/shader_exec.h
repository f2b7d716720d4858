// shader_exec.h - the vertex-shader interpreter: runs a decoded program
// (shader_decode.h) over a block of vertices at once, each instruction over
// every vertex of the block before the next, so that the inner loops work
// on arrays the compiler turns into vector instructions. Every vertex is
// computed alone, so results do not depend on how vertices are grouped.
// Programs with flow control go through a runner of their own, so that
// straight-line programs pay nothing for it.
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

// The constant registers a program reads: kShaderConstants float,
// kShaderIntConstants integer and kShaderBoolConstants boolean ones.
struct ShaderConstants {
    const float (*floats)[4];
    const int32_t (*integers)[4];
    const int32_t* booleans;
};

class ShaderMachine {
public:
    // Sizes the register file for `program`, takes its constants (the
    // program's own definitions replacing the given values), loads those it
    // reads by number and gives every output its start value: oPos
    // (0, 0, 0, 1), oD0 (1, 1, 1, 1), oD1 (0, 0, 0, 0), oFog 0 (full fog, as
    // the platform leaves an unwritten fog), oPts 0, oTn (0, 0, 0, 1).
    void prepare(const VertexProgram& program, const ShaderConstants& constants);

    // The block's inputs, to be filled before run().
    ShaderRegister& input(int v) { return regs_[kSlotInput + v]; }
    const ShaderRegister& slot(int s) const { return regs_[s]; }

    // Runs the prepared program over the block: temporaries and a0 start
    // at 0.
    void run(const VertexProgram& program);

private:
    std::vector<ShaderRegister> regs_;
    int32_t address_[4][kShaderBlock];
    uint16_t result_ = 0;
    ShaderConstants constants_ = {};
    // Copies of the constants with the program's definitions applied.
    float definedFloats_[kShaderConstants][4];
    int32_t definedIntegers_[kShaderIntConstants][4];
    int32_t definedBooleans_[kShaderBoolConstants];

    void runFlow(const VertexProgram& program);
    void gather(const ShaderSource& s, int32_t loopCounter);
    void execute(const ShaderInstruction& in);
    void executeVector(const ShaderInstruction& in);
};

}  // namespace sw

#endif

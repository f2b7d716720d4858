// shader_decode.h - vertex-shader token streams checked once and turned into
// the compact program the interpreter runs (shader_exec.h). Macros (m4x4,
// m4x3, m3x3) become one dot product per row; every operand becomes a slot
// of the interpreter's register file, in which a block of vertices keeps
// each register as four arrays, one per component.
#ifndef PLATFORM_D3D9_SHADER_DECODE_H
#define PLATFORM_D3D9_SHADER_DECODE_H

#include <cstdint>
#include <vector>

#include "platform/d3d9.h"

namespace sw {

constexpr int kShaderInputs = 16;
constexpr int kShaderTemps = 12;
constexpr int kShaderConstants = 256;
constexpr int kShaderTexOutputs = 8;

// Fixed slots of the register file; the constants a program reads by
// number and its scratch registers follow from kSlotFirstFree.
enum ShaderSlot : uint16_t {
    kSlotInput = 0,                                   // v0 to v15
    kSlotTemp = kSlotInput + kShaderInputs,          // r0 to r11
    kSlotOutPosition = kSlotTemp + kShaderTemps,     // oPos
    kSlotOutFog,                                     // oFog (x)
    kSlotOutColor,                                   // oD0, oD1
    kSlotOutTex = kSlotOutColor + 2,                 // oT0 to oT7
    kSlotFirstFree = kSlotOutTex + kShaderTexOutputs
};

enum class ShaderOp : uint8_t { Mov, Add, Mul, Mad, Max, Slt, Dp3, Dp4, Rsq, Rcp, Expp, SetAddress };

struct ShaderSource {
    uint16_t slot;
    uint8_t swizzle[4];      // component read for each lane
    float sign;              // -1 when negated
    bool relative;           // constant c[a0.lane + base], gathered into `slot` first
    uint8_t relativeLane;
    int16_t base;
};

struct ShaderInstruction {
    ShaderOp op;
    uint8_t mask;            // lanes written
    uint16_t dst;            // slot (SetAddress: none, a0 is apart)
    bool aliased;            // a lane-wise operation reading its destination
    uint8_t sourceCount;
    ShaderSource src[3];
};

struct VertexProgram {
    DWORD version = 0;
    std::vector<ShaderInstruction> code;
    int slotCount = kSlotFirstFree;
    // The constants read by number and the slots holding them.
    std::vector<uint16_t> constantRegisters, constantSlots;
    // Slots set to their start values before each block: the temporaries
    // and outputs the program uses.
    std::vector<uint16_t> resetSlots;
    bool declared[kShaderInputs] = {};
    uint8_t usage[kShaderInputs] = {}, usageIndex[kShaderInputs] = {};
    uint16_t resultSlot = 0;   // scratch for aliased results and scalars
};

// Checks `tokens` (version token to end token, `count` tokens) as a program
// of vs_1_1, vs_2_0 or vs_2_x and decodes it. Returns false for anything the
// interpreter cannot run exactly: an unknown opcode or register, a register
// out of range for the version, a0 beyond .x or mova on vs_1_1, parameter
// counts that do not match, a missing end token, too many instruction slots.
bool decodeVertexProgram(const DWORD* tokens, UINT count, VertexProgram* out);

}  // namespace sw

#endif

// shader_decode.h - vertex-shader token streams checked once and turned into
// the compact program the interpreter runs (shader_exec.h). Macros (m4x4,
// m4x3, m3x4, m3x3, m3x2) become one dot product per row, sub an add of the
// negated source; every operand becomes a slot of the interpreter's register
// file, in which a block of vertices keeps each register as four arrays, one
// per component. Flow control (vs_2_0) is static: it reads only integer and
// boolean constants, so every vertex of a block takes the same path, and
// its instructions carry their jump targets.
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
constexpr int kShaderIntConstants = 16;
constexpr int kShaderBoolConstants = 16;
constexpr int kShaderLabels = 16;
// Static flow-control limits of vs_2_0 (and of vs_2_x on a device reporting
// the least static depth): loop/rep and call nesting, flow instructions.
constexpr int kShaderLoopNesting = 1;
constexpr int kShaderCallNesting = 1;
constexpr int kShaderStaticFlowCount = 16;
constexpr int kShaderLoopLimit = 255;   // iterations of loop and rep

// Fixed slots of the register file; the constants a program reads by
// number and its scratch registers follow from kSlotFirstFree.
enum ShaderSlot : uint16_t {
    kSlotInput = 0,                                   // v0 to v15
    kSlotTemp = kSlotInput + kShaderInputs,          // r0 to r11
    kSlotOutPosition = kSlotTemp + kShaderTemps,     // oPos
    kSlotOutFog,                                     // oFog (x)
    kSlotOutColor,                                   // oD0, oD1
    kSlotOutTex = kSlotOutColor + 2,                 // oT0 to oT7
    kSlotOutPointSize = kSlotOutTex + kShaderTexOutputs,   // oPts (x)
    kSlotFirstFree
};

enum class ShaderOp : uint8_t {
    // Lane by lane.
    Mov, Add, Mul, Mad, Max, Min, Slt, Sge, Abs, Frc, Sgn, Lrp,
    // One value, written to every lane of the mask.
    Dp3, Dp4, Rsq, Rcp, Exp, Log, Pow,
    // Lanes computed together (ExpParts: vs_1_1's expp).
    Lit, Dst, Crs, Nrm, SinCos, ExpParts,
    // a0: mova rounds to nearest, vs_1_1 mov rounds down.
    SetAddress, SetAddressFloor,
    // Flow control, in programs that have it only.
    If, Else, EndIf, Rep, EndRep, Loop, EndLoop, Call, CallNz, Ret
};

// The lane of a relative source that names the loop counter aL.
constexpr uint8_t kLoopCounterLane = 4;

struct ShaderSource {
    uint16_t slot;
    uint8_t swizzle[4];      // component read for each lane
    float sign;              // -1 when negated
    bool relative;           // constant c[a0.lane + base] or c[aL + base], gathered into `slot` first
    uint8_t relativeLane;    // 0 to 3, or kLoopCounterLane
    int16_t base;
};

struct ShaderInstruction {
    ShaderOp op;
    uint8_t mask;            // lanes written
    uint16_t dst;            // slot (SetAddress: none, a0 is apart)
    bool aliased;            // a lane-wise operation reading its destination
    uint8_t sourceCount;
    // Flow control: the integer (rep, loop) or boolean (if, callnz)
    // constant read, and where execution goes: past the block when it is
    // skipped or left (if, else, rep, loop), to the subroutine (call).
    uint8_t constant;
    uint16_t target;
    ShaderSource src[3];
};

// A constant the program defines (def, defi, defb): it replaces the
// device's value of that register while the program runs.
struct FloatDefinition {
    uint16_t reg;
    float value[4];
};
struct IntDefinition {
    uint16_t reg;
    int32_t value[4];
};
struct BoolDefinition {
    uint16_t reg;
    int32_t value;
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
    bool flowControl = false;  // run with the flow-control runner
    bool writesPointSize = false;
    std::vector<FloatDefinition> floatDefinitions;
    std::vector<IntDefinition> intDefinitions;
    std::vector<BoolDefinition> boolDefinitions;
};

// Checks `tokens` (version token to end token, `count` tokens) as a program
// of vs_1_1, vs_2_0 or vs_2_x and decodes it. Returns false for anything
// outside the version: an unknown opcode or register, an instruction or a
// register out of range for the version, a0 beyond .x or mova on vs_1_1,
// parameter counts that do not match, a missing end token, too many
// instruction slots, flow-control blocks that do not nest, nest too deep or
// number more than the version allows, calls to labels never defined, aL
// outside a loop.
bool decodeVertexProgram(const DWORD* tokens, UINT count, VertexProgram* out);

}  // namespace sw

#endif

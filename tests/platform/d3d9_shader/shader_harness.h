// shader_harness.h - runs assembled vertex-shader text on the interpreter
// directly: one block of vertices, inputs set per vertex, constants in a
// plain arrays.
#ifndef TESTS_PLATFORM_D3D9_SHADER_HARNESS_H
#define TESTS_PLATFORM_D3D9_SHADER_HARNESS_H

#include <cstring>
#include <string>

#include "../../../platform/d3d9/shader_exec.h"
#include "platform/d3dx9.h"
#include "support/vertexshadertexts.h"

// Bundles one decoded vertex program, its interpreter and the constant, integer, boolean and input
// banks it runs on. The order is load, then setInput or setInputEverywhere, then run, then slot.
// run uses whatever program the last load decoded, so a load that returned false leaves nothing
// sound to run.
struct ShaderHarness {
    sw::VertexProgram program;
    sw::ShaderMachine machine;
    float constants[sw::kShaderConstants][4];
    int32_t integers[sw::kShaderIntConstants][4] = {};
    int32_t booleans[sw::kShaderBoolConstants] = {};
    // Laid out as [register][component][vertex], so one component of one register is contiguous
    // across the block; run copies each register as sizeof inputs[v] raw bytes, so the machine's
    // input must share this layout.
    float inputs[sw::kShaderInputs][4][sw::kShaderBlock];

    ShaderHarness()
    {
        // constants and inputs have no initializer, unlike integers and booleans, so they are
        // zeroed here before the fixed rows go in.
        std::memset(constants, 0, sizeof constants);
        std::memset(inputs, 0, sizeof inputs);
        // Rows c0 to c8: odd values and signed zero in c0 to c3, 1 to 16 in c4 to c7 for the
        // matrix forms, and NaN, infinity, zero and 1e30 in c8.
        const float c[][4] = {{2, 3, 4, 5},        {-1, 0.5f, 0, 16},   {0, -0.0f, 1.5f, 2.49f}, {1.5f, 2.5f, -0.5f, -1.6f},
                              {1, 2, 3, 4},        {5, 6, 7, 8},        {9, 10, 11, 12},         {13, 14, 15, 16},
                              {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0, 1e30f}};
        std::memcpy(constants, c, sizeof c);
        // Every lane of c255 holds 7, so a read of that top index is told apart from the zeros
        // around it.
        for (int k = 0; k < 4; ++k) constants[255][k] = 7.0f;
    }

    // Assembles and decodes `text`; false when either step refuses it.
    bool load(const std::string& text)
    {
        LPD3DXBUFFER buffer = nullptr;
        // Assembles with no defines, includes or flags and asks for no error buffer, so a failure
        // here gives no message.
        if (D3DXAssembleShader(text.data(), UINT(text.size()), NULL, NULL, 0, &buffer, NULL) != D3D_OK) return false;
        // The buffer size is in bytes; dividing by sizeof(DWORD) gives the token count the decoder
        // expects.
        bool ok = sw::decodeVertexProgram(static_cast<const DWORD*>(buffer->GetBufferPointer()),
                                          UINT(buffer->GetBufferSize() / sizeof(DWORD)), &program);
        // Released whether or not decoding succeeded.
        buffer->Release();
        return ok;
    }

    // value must point at four floats, and vertex must be below kShaderBlock.
    void setInput(int v, int vertex, const float* value)
    {
        for (int c = 0; c < 4; ++c) inputs[v][c][vertex] = value[c];
    }
    void setInputEverywhere(int v, float x, float y, float z, float w)
    {
        const float value[4] = {x, y, z, w};
        for (int i = 0; i < sw::kShaderBlock; ++i) setInput(v, i, value);
    }

    void run()
    {
        machine.prepare(program, {constants, integers, booleans});
        // Every input register is copied on each run, including ones never set, which hold the
        // constructor's zeros.
        for (int v = 0; v < sw::kShaderInputs; ++v) std::memcpy(machine.input(v).c, inputs[v], sizeof inputs[v]);
        machine.run(program);
    }

    // Meaningful only after run.
    const sw::ShaderRegister& slot(int s) const { return machine.slot(s); }
};

#endif

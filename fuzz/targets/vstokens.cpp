// Vertex-shader token streams as CreateVertexShader receives them: any words
// (an end token appended) go through the decoder, and a program it accepts
// runs on one block of vertices with constants that send relative reads out
// of range.
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../../platform/d3d9/shader_exec.h"
#include "platform/d3dx9.h"
#include "support/fuzztarget.h"
#include "support/vertexshadertexts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<DWORD> tokens(size / sizeof(DWORD) + 1);
    if (size >= sizeof(DWORD)) std::memcpy(tokens.data(), data, (tokens.size() - 1) * sizeof(DWORD));
    tokens.back() = 0x0000FFFF;
    sw::VertexProgram program;
    if (!sw::decodeVertexProgram(tokens.data(), UINT(tokens.size()), &program)) return 0;
    static float constants[sw::kShaderConstants][4];
    for (int r = 0; r < sw::kShaderConstants; ++r)
        for (int c = 0; c < 4; ++c) {
            const float values[] = {0.0f, 1.5f, -3.0f, 1e9f, std::numeric_limits<float>::quiet_NaN(),
                                    std::numeric_limits<float>::infinity()};
            constants[r][c] = values[(r * 4 + c) % 6];
        }
    static int32_t integers[sw::kShaderIntConstants][4] = {{3, 250, -2, 0}, {255, 0, 1, 0}, {-5, 7, 127, 0}};
    static int32_t booleans[sw::kShaderBoolConstants] = {1, 0, 1};
    static sw::ShaderMachine machine;
    machine.prepare(program, {constants, integers, booleans});
    for (int v = 0; v < sw::kShaderInputs; ++v)
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < sw::kShaderBlock; ++i) machine.input(v).c[c][i] = float(i * 37 % 300) - 150.0f;
    machine.run(program);
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    std::vector<ShaderText> texts = generatorTexts(), more = instructionSetTexts();
    texts.insert(texts.end(), more.begin(), more.end());
    for (const ShaderText &s : texts) {
        std::string t = s.text();
        LPD3DXBUFFER buffer = nullptr;
        if (D3DXAssembleShader(t.data(), UINT(t.size()), NULL, NULL, 0, &buffer, NULL) != D3D_OK) abort();
        const uint8_t *bytes = static_cast<const uint8_t *>(buffer->GetBufferPointer());
        // Without the end token: the target appends one.
        seeds->push_back(FuzzBytes(bytes, bytes + buffer->GetBufferSize() - sizeof(DWORD)));
        buffer->Release();
    }
}

// Vertex-shader assembly text: any bytes as the text, read only within their
// length; what assembles is a token stream from a version token to the end
// token, which the device's decoder then checks.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../platform/d3d9/shader_decode.h"
#include "platform/d3dx9.h"
#include "support/fuzztarget.h"
#include "support/vertexshadertexts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact copy, so that a read past the length is caught.
    char *text = static_cast<char *>(std::malloc(size ? size : 1));
    if (size) std::memcpy(text, data, size);
    LPD3DXBUFFER shader = nullptr, errors = nullptr;
    HRESULT hr = D3DXAssembleShader(text, UINT(size), NULL, NULL, D3DXSHADER_DEBUG, &shader, &errors);
    std::free(text);
    if (hr == D3D_OK) {
        if (!shader || errors) abort();
        const DWORD *tokens = static_cast<const DWORD *>(shader->GetBufferPointer());
        UINT count = UINT(shader->GetBufferSize() / sizeof(DWORD));
        if (count < 2 || tokens[count - 1] != 0x0000FFFFu) abort();
        // The assembler reads pixel-shader texts too; those are the pixel
        // shader target's to check.
        if ((tokens[0] & 0xFFFF0000u) != 0xFFFF0000u) {
            if ((tokens[0] & 0xFFFF0000u) != 0xFFFE0000u) abort();
            sw::VertexProgram program;
            sw::decodeVertexProgram(tokens, count, &program);
        }
        shader->Release();
    } else {
        if (shader || !errors) abort();
        const char *message = static_cast<const char *>(errors->GetBufferPointer());
        DWORD length = errors->GetBufferSize();
        if (length == 0 || message[length - 1] != '\0' || std::strncmp(message, "line ", 5) != 0) abort();
        errors->Release();
    }
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    std::vector<ShaderText> texts = generatorTexts(), more = instructionSetTexts();
    texts.insert(texts.end(), more.begin(), more.end());
    for (const ShaderText &s : texts) {
        std::string t = s.text();
        seeds->push_back(FuzzBytes(t.begin(), t.end()));
    }
}

// Pixel-shader assembly text: any bytes as the text, read only within their
// length; what assembles as a pixel shader is a ps_1_1 token stream from its
// version token to the end token that the device's reader accepts.
#include <cstdlib>
#include <cstring>
#include <string>

#include "../../platform/d3d9/pixel_shader11.h"
#include "platform/d3dx9.h"
#include "support/fuzztarget.h"
#include "support/pixelshadertexts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact copy, so that a read past the length is caught.
    char *text = static_cast<char *>(std::malloc(size ? size : 1));
    if (size) std::memcpy(text, data, size);
    LPD3DXBUFFER shader = nullptr, errors = nullptr;
    HRESULT hr = D3DXAssembleShader(text, UINT(size), NULL, NULL, 0, &shader, &errors);
    std::free(text);
    if (hr == D3D_OK) {
        if (!shader || errors) abort();
        const DWORD *tokens = static_cast<const DWORD *>(shader->GetBufferPointer());
        UINT count = UINT(shader->GetBufferSize() / sizeof(DWORD));
        if (count < 2 || tokens[count - 1] != 0x0000FFFFu) abort();
        sw::Ps11Program program;
        if ((tokens[0] & 0xFFFF0000u) == 0xFFFF0000u &&
            (tokens[0] != 0xFFFF0101u || !sw::decodePixelShader11(tokens, count, &program)))
            abort();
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
    for (const std::string &t : pixelShaderTexts()) seeds->push_back(FuzzBytes(t.begin(), t.end()));
}

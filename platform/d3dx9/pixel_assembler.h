// pixel_assembler.h - D3DXAssembleShader's pixel shader half: ps_1_1 text
// (also written ps.1.1) becomes the documented Direct3D 9 token stream,
// held to the version's rules as the software device reads them.
#ifndef PLATFORM_D3DX9_PIXEL_ASSEMBLER_H
#define PLATFORM_D3DX9_PIXEL_ASSEMBLER_H

#include <cstddef>
#include <string>
#include <vector>

#include "platform/d3d9.h"

namespace dx {

// Whether the text's first line other than blanks and comments names a
// pixel shader version (ps_..., ps.x.y). Reads only within `length`.
bool isPixelShaderText(const char* text, size_t length);

// Assembles a pixel shader text into `tokens` (end token included); false
// with "line N: why" in `error`.
bool assemblePixelShader(const char* text, size_t length, std::vector<DWORD>* tokens, std::string* error);

}  // namespace dx

#endif

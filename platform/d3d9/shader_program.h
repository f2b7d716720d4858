// shader_program.h - making shader objects from token streams.
#ifndef PLATFORM_D3D9_SHADER_PROGRAM_H
#define PLATFORM_D3D9_SHADER_PROGRAM_H

#include "resources.h"

namespace sw {

// Checks the version token (type 0xFFFE0000 for vertex, 0xFFFF0000 for pixel
// shaders; version from 1.1 to maxVersion) and the end token, and copies the
// stream.
template <class Interface>
HRESULT makeShaderProgram(Device *device, const DWORD *tokens, DWORD versionType, DWORD maxVersion,
                          ShaderProgram<Interface> **out);

}  // namespace sw

#endif

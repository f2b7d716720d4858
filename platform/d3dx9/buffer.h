// buffer.h - the D3DX9 buffer object: a reference-counted block of bytes.
#ifndef PLATFORM_D3DX9_BUFFER_H
#define PLATFORM_D3DX9_BUFFER_H

#include "platform/d3dx9.h"

namespace dx {

// A new buffer holding a copy of `size` bytes at `data`, or NULL when out of memory.
ID3DXBuffer *createBuffer(const void *data, DWORD size);

}  // namespace dx

#endif

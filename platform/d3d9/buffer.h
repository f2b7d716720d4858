// buffer.h - how vertex and index buffers hand out their bytes. Both keep
// one block of system memory: every lock, write-only or not, sees the bytes
// last written, and since draws complete at the call, DISCARD and
// NOOVERWRITE need no renaming (a test mode scrambles DISCARD locks).
#ifndef PLATFORM_D3D9_BUFFER_H
#define PLATFORM_D3D9_BUFFER_H

#include "resources.h"

namespace sw {

// Allocates `size` zeroed bytes; NULL when memory runs out.
BYTE *allocateBufferBytes(UINT size);

// The range a Lock(offset, size) covers: size 0 means to the end. FALSE
// (and *start NULL) for a range past the end of a buffer of `total` bytes.
bool lockRange(BYTE *data, UINT total, UINT offset, UINT size, DWORD flags, void **start);

}  // namespace sw

#endif

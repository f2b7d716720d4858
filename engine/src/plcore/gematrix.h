// gematrix.h - the engine's matrix module (work in progress: open and close only).
#ifndef GEMATRIX_H
#define GEMATRIX_H

#include <cstdint>

// Module open and close, called as engine plugin constructor and destructor.
void *_geMatrixOpen(void *instance, int32_t offset, int32_t size);
void *_geMatrixClose(void *instance, int32_t offset, int32_t size);

#endif

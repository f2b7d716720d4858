// gevector.h - the engine's vector module (work in progress: open and close only).
#ifndef GEVECTOR_H
#define GEVECTOR_H

#include <cstdint>

// Module open and close, called as engine plugin constructor and destructor.
void *_geVectorOpen(void *instance, int32_t offset, int32_t size);
void *_geVectorClose(void *instance, int32_t offset, int32_t size);

#endif

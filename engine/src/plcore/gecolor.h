// gecolor.h - the engine's color module (work in progress: open and close only).
#ifndef GECOLOR_H
#define GECOLOR_H

#include <cstdint>

// Module open and close, called as engine plugin constructor and destructor.
void *_geColorOpen(void *instance, int32_t offset, int32_t size);
void *_geColorClose(void *instance, int32_t offset, int32_t size);

#endif

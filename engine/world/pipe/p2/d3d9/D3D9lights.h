// D3D9lights.h - the fixed-function lighting switch of the world pipelines:
// D3DRS_LIGHTING follows whether the object being drawn is lit.
#ifndef D3D9LIGHTS_H
#define D3D9LIGHTS_H

#include "plcore/getypes.h"

struct GpAtomic;

void _geD3D9LightsEnable(BOOL enable, GeUInt32 type);
void _geD3D9AtomicDefaultLightingCallback(void *object);

#endif

// d3d9render.h - the default render callback of the Direct3D 9 all-in-one
// nodes: binds an instanced entry and draws it mesh by mesh with the texture
// stages its materials need; clipping only for objects crossing the frustum.
#ifndef D3D9RENDER_H
#define D3D9RENDER_H

#include "world/pipe/p2/d3d9/D3D9pipe.h"

void _gxD3D9DefaultRenderCallback(GeResEntry *entry, void *object, GeUInt8 type, GeUInt32 flags);
void _geD3D9EnableClippingIfNeeded(void *object, GeUInt8 type);

#endif

// D3D9lights.cpp - lighting of atomics drawn by the Direct3D 9 node. Lights
// come from the current world; until an atomic belongs to one it is drawn
// unlit (prelit colours, or black).
#include "world/pipe/p2/d3d9/D3D9lights.h"

#include "driver/d3d9/d3d9rendstate.h"

void _geD3D9LightsEnable(BOOL enable, GeUInt32 type)
{
    (void)type;
    GeD3D9SetRenderState(D3DRS_LIGHTING, enable ? TRUE : FALSE);
}

void _geD3D9AtomicDefaultLightingCallback(void *object)
{
    (void)object;
    _geD3D9LightsEnable(FALSE, 1);
}

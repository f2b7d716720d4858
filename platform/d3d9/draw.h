// draw.h - the drawing stages of the software Direct3D 9 device, entered from
// the device's four Draw... methods (device_draw.cpp) once they have checked
// their arguments: primitive type, counts, bound buffers and every vertex and
// index range, so the stages never read outside a buffer. A draw renders at
// once into state.renderTargets[0] (and the depth-stencil surface) with the
// device's current state; results are D3D_OK or D3DERR_INVALIDCALL.
//
// These functions belong to the drawing stages (vertex fetch, transform and
// lighting, clipping, rasterisation, sampling and pixel stages), which define
// them in their own files. The device class is sw::Device (device.h); its
// stored state is sw::DeviceState (device_state.h).
#ifndef PLATFORM_D3D9_DRAW_H
#define PLATFORM_D3D9_DRAW_H

#include "device.h"

namespace sw {

// Vertices startVertex .. from the bound streams.
HRESULT swDrawPrimitive(Device &device, D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount);

// Indices startIndex .. from the bound index buffer; vertex = baseVertexIndex + index.
HRESULT swDrawIndexedPrimitive(Device &device, D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minIndex,
                               UINT numVertices, UINT startIndex, UINT primitiveCount);

// Vertices from caller memory as stream 0 (streams and indices bound to the
// device are not read).
HRESULT swDrawPrimitiveUP(Device &device, D3DPRIMITIVETYPE type, UINT primitiveCount, const void *data,
                          UINT stride);

HRESULT swDrawIndexedPrimitiveUP(Device &device, D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                 UINT primitiveCount, const void *indices, D3DFORMAT indexFormat,
                                 const void *vertices, UINT stride);

}  // namespace sw

#endif

// d3d9cache.h - the Direct3D 9 driver's resource and state caches: shadows of
// the vertex format, declaration, shaders, streams, index buffer, transforms and
// lights, each sent to the device only when it changes; the draw wrappers that
// flush the render-state cache first; index buffers, the vertex-declaration
// cache, shaders and their constants; the capability block; the frustum tests;
// the processor flags and the device-loss callbacks.
#ifndef D3D9CACHE_H
#define D3D9CACHE_H

#include "driver/d3d9/d3d9device.h"

#define MAX_STREAMS 4
// Transform states 0 to 259: view 2, projection 3, texture 16 to 23, world 256.
#define MAX_TRANSFORMSTATES 260

struct GeCamera;
struct GeMatrix;
struct GeSphere;
struct GeBBox;

// One vertex stream of an instanced mesh, as the world layer keeps it.
struct GxD3D9VertexStream
{
    IDirect3DVertexBuffer9 *vertexBuffer;
    GeUInt32 offset;
    GeUInt32 stride;
    GeUInt16 elementFlags;
    GeUInt8 managed;
    GeUInt8 sharedBuffer;
};

// Shadowed setters.
void _geD3D9SetFVF(GeUInt32 fvf);
void _geD3D9SetVertexDeclaration(IDirect3DVertexDeclaration9 *vertexDeclaration);
void _geD3D9SetVertexShader(IDirect3DVertexShader9 *shader);
void _geD3D9SetPixelShader(IDirect3DPixelShader9 *shader);
void GeD3D9SetStreamSource(GeUInt32 streamNumber, IDirect3DVertexBuffer9 *streamData, GeUInt32 offset,
                           GeUInt32 stride);
void _geD3D9SetStreams(const GxD3D9VertexStream *streams, BOOL useOffsets);
void GeD3D9SetIndices(IDirect3DIndexBuffer9 *indexBuffer);

// Draw wrappers: pending render and texture-stage states reach the device first.
HRESULT _geD3D9DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, GeUInt32 minIndex, GeUInt32 numVertices,
                                      GeUInt32 primitiveCount, const void *indexData,
                                      const void *vertexStreamZeroData, GeUInt32 vertexStreamZeroStride);
HRESULT _geD3D9DrawPrimitiveUP(D3DPRIMITIVETYPE type, GeUInt32 primitiveCount, const void *vertexStreamZeroData,
                               GeUInt32 vertexStreamZeroStride);
HRESULT _geD3D9DrawIndexedPrimitive(D3DPRIMITIVETYPE type, GeInt32 baseVertexIndex, GeUInt32 minIndex,
                                    GeUInt32 numVertices, GeUInt32 startIndex, GeUInt32 primitiveCount);
HRESULT _geD3D9DrawPrimitive(D3DPRIMITIVETYPE type, GeUInt32 startVertex, GeUInt32 primitiveCount);

// Transforms.
BOOL GeD3D9SetTransform(GeUInt32 state, const D3DMATRIX *matrix);
void GeD3D9GetTransform(GeUInt32 state, D3DMATRIX *matrix);
BOOL GeD3D9SetTransformWorld(const GeMatrix *matrix);

// Lights.
BOOL GeD3D9SetLight(GeInt32 index, const D3DLIGHT9 *light);
BOOL _geD3D9ForceLight(GeInt32 index, const D3DLIGHT9 *light);
void GeD3D9GetLight(GeInt32 index, D3DLIGHT9 *light);
BOOL GeD3D9EnableLight(GeInt32 index, BOOL enable);
BOOL _geD3D9LightsEqual(const D3DLIGHT9 *lightA, const D3DLIGHT9 *lightB);
GeInt32 _geD3D9FindSimilarLight(const D3DLIGHT9 *light);

// Resources.
BOOL GeD3D9IndexBufferCreate(GeUInt32 numIndices, IDirect3DIndexBuffer9 **indexBuffer);
BOOL _geD3D9IndexBuffer32bitsCreate(GeUInt32 numIndices, IDirect3DIndexBuffer9 **indexBuffer);
BOOL _gpD3D9FindVertexDeclaration(const D3DVERTEXELEMENT9 *elements, IDirect3DVertexDeclaration9 **vertexdeclaration);
void GeD3D9DeleteVertexDeclaration(IDirect3DVertexDeclaration9 *vertexdeclaration);
BOOL GeD3D9CreateVertexShader(const GeUInt32 *function, IDirect3DVertexShader9 **shader);
void GeD3D9DeleteVertexShader(IDirect3DVertexShader9 *shader);
void _geD3D9SetVertexShaderConstant(GeUInt32 registerAddress, const GeReal *constantData, GeUInt32 constantCount);
BOOL GeD3D9CreatePixelShader(const GeUInt32 *function, IDirect3DPixelShader9 **shader);
void GeD3D9DeletePixelShader(IDirect3DPixelShader9 *shader);
void _geD3D9SetPixelShaderConstant(GeUInt32 registerAddress, const GeReal *constantData, GeUInt32 constantCount);
const D3DCAPS9 *GeD3D9GetCaps(void);
// Narrows the declaration types the driver's copy of the capabilities offers
// (the vertex-shader cache drops types a vs_1_1 device does not take).
void _geD3D9SetDeclTypesCaps(DWORD declTypes);

// Frustum tests: TRUE when the shape lies wholly inside the camera's frustum.
BOOL GeD3D9CameraIsSphereFullyInsideFrustum(const GeCamera *camera, const GeSphere *sphere);
BOOL GeD3D9CameraIsBBoxFullyInsideFrustum(const GeCamera *camera, const GeBBox *boundingBox);

// Device-loss callbacks.
GeD3D9DeviceCallback _geD3D9DeviceSetReleaseCallback(GeD3D9DeviceCallback callback);
GeD3D9DeviceCallback _geD3D9DeviceGetReleaseCallback(void);
void _geD3D9DeviceSetRestoreCallback(GeD3D9DeviceCallback callback);
GeD3D9DeviceCallback _geD3D9DeviceGetRestoreCallback(void);

// Cache life cycle: every shadow to unknown at device start (lights emptied);
// the same before a reset with the lights kept; at stop the transform and light
// caches freed; the declaration cache released at stop.
void D3D9ClearCache(void);
void D3D9ClearCacheKeepLights(void);
void D3D9CacheClose(void);
void D3D9VertexDeclarationCacheClose(void);
// The pieces of the above: transform shadows emptied (the world the identity)
// or freed, the light array freed, the vertex-shader shadow made unknown.
void D3D9TransformCacheReset(void);
void D3D9TransformCacheClose(void);
void D3D9LightCacheEmpty(void);
void D3D9ForgetVertexShader(void);
// Every stage, stream, index buffer and shader unbound from the device.
void D3D9UnbindDeviceResources(void);
// Sends every cached light and its enable flag again after a reset.
BOOL D3D9RestoreCacheLights(void);

#endif

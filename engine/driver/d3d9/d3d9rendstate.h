// d3d9rendstate.h - the Direct3D 9 driver's render-state cache: render and
// texture-stage states are recorded and sent at the next draw only when they
// differ from what the device last received; sampler states are compared and
// sent at once. Also the device material, user clip planes, the states set at
// device start and their re-sending after a device reset.
#ifndef D3D9RENDSTATE_H
#define D3D9RENDSTATE_H

#include "driver/d3d9/d3d9types.h"

#include <cstring>

#define MAX_RENDERSTATE_CACHE 210
#define GED3D9_MAX_TEXTURE_STAGES 8
#define MAX_TEXTURESTAGESTATE_CACHE 33
#define MAX_SAMPLERSTAGESTATE_CACHE 14

struct GeRaster;

// Surface properties of a material, as the lighting coefficients reach the driver.
struct GeSurfaceProperties
{
    GeReal ambient;
    GeReal specular;
    GeReal diffuse;
};

// Geometry flags read by GeD3D9SetSurfaceProperties.
#define gxGEOMETRY_PRELIT 0x08
#define gxGEOMETRY_LIGHT 0x20
#define gxGEOMETRY_MODULATEMATERIALCOLOR 0x40

// Per texture stage: the engine values behind the engine render states.
struct GeD3D9StageRenderState
{
    GeRaster *raster;
    GeInt32 addressU;
    GeInt32 addressV;
    GeInt32 filter;
    GeUInt32 borderColor;
    GeUInt32 maxAnisotropy;
};

// The engine render-state record: the values behind the engine render states.
struct GeD3D9EngineRenderState
{
    BOOL zWriteEnable;
    BOOL zTestEnable;
    BOOL stencilEnable;
    GeInt32 stencilFail;
    GeInt32 stencilZFail;
    GeInt32 stencilPass;
    GeInt32 stencilFunction;
    GeUInt32 stencilRef;
    GeUInt32 stencilMask;
    GeUInt32 stencilWriteMask;
    BOOL vertexAlphaBlendEnable;
    BOOL textureAlphaBlendEnable;
    GeInt32 cullMode;
    BOOL fogEnable;
    GeInt32 fogType;
    GeReal fogDensity;
    GeUInt32 fogColor;
    GeInt32 shadeMode;
    GeD3D9StageRenderState stages[GED3D9_MAX_TEXTURE_STAGES];
    GeInt32 srcBlend;
    GeInt32 dstBlend;
    GeInt32 alphaTestFunction;
    BOOL alphaTestEnable;
};

// A Direct3D filter pair: minification and magnification, then mip filter.
struct GeD3D9FilterPair
{
    GeUInt32 minMag;
    GeUInt32 mip;
};

// Translation tables, engine value -> Direct3D value.
#define NUMSHADEMODES 3
#define NUMFOGMODES 4
#define NUMBLENDMODES 12
#define NUMADDRESSMODES 5
#define NUMFILTERMODES 7
#define NUMFILTERTABLEENTRIES 14
#define NUMCULLMODES 4
#define NUMSTENCILOPERATIONS 9
#define NUMCMPFUNCTIONS 9
extern const GeUInt32 _geD3D9ShadeModeTable[NUMSHADEMODES];
extern const GeUInt32 _geD3D9FogModeTable[NUMFOGMODES];
extern const GeUInt32 _geD3D9BlendTable[NUMBLENDMODES];
extern const GeUInt32 _geD3D9AddressTable[NUMADDRESSMODES];
extern const GeD3D9FilterPair _geD3D9FilterTable[NUMFILTERTABLEENTRIES];
extern const GeUInt32 _geD3D9CullTable[NUMCULLMODES];
extern const GeUInt32 _geD3D9StencilOperationTable[NUMSTENCILOPERATIONS];
extern const GeUInt32 _geD3D9CmpFunctionTable[NUMCMPFUNCTIONS];

// The engine render-state record and the ambient light colour the world's
// lighting writes (alpha 1.0).
extern GeD3D9EngineRenderState _geD3D9EngineRenderState;
extern GeRGBAReal _geD3D9AmbientLight;

// The bits of a real, as render states carry reals (fog start, end, density).
inline GeUInt32 D3D9RealBits(GeReal value)
{
    GeUInt32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

void GeD3D9SetRenderState(GeUInt32 state, GeUInt32 value);
void GeD3D9GetRenderState(GeUInt32 state, void *value);
HRESULT _geD3D9ForceRenderState(GeUInt32 state, GeUInt32 value);

void GeD3D9SetTextureStageState(GeUInt32 stage, GeUInt32 type, GeUInt32 value);
void GeD3D9GetTextureStageState(GeUInt32 stage, GeUInt32 type, void *value);
HRESULT _geD3D9ForceTextureStageState(GeUInt32 stage, GeUInt32 type, GeUInt32 value);

void GeD3D9SetSamplerState(GeUInt32 stage, GeUInt32 type, GeUInt32 value);
void GeD3D9GetSamplerState(GeUInt32 stage, GeUInt32 type, void *value);
HRESULT _geD3D9ForceSamplerState(GeUInt32 stage, GeUInt32 type, GeUInt32 value);

void _geD3D9RenderStateFlushCache(void);

// Fog in the given Direct3D fog mode: per pixel (table fog) on a device with
// table and W fog, else per vertex; the other mode is switched off.
void D3D9SetFogMode(GeUInt32 d3dFogMode);

BOOL GeD3D9SetMaterial(const D3DMATERIAL9 *material);
BOOL GeD3D9SetClipPlane(GeUInt32 index, const GeReal *plane);
BOOL GeD3D9SetSurfaceProperties(const GeSurfaceProperties *surfaceProps, const GeRGBA *color,
                                GeUInt32 flags);

// The material shadows back to nothing sent (with the caches at start and reset).
void D3D9MaterialCacheClear(void);

// Device start and device reset.
void _geD3D9RenderStateOpen(void);
void _geD3D9RenderStateReset(void);

#endif

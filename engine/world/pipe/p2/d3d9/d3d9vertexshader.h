// d3d9vertexshader.h - generated vertex shaders of the world pipelines: the
// 32-bit descriptor that says what a shader does, the dispatch bytes that say
// where its constant blocks sit, and the cache that maps each descriptor to
// one Direct3D shader (generated on a miss, the least recently used shader
// replaced when all 256 entries are taken).
//
//   GpD3D9VertexShaderDesc desc = 0;
//   GpD3D9VSDescSet(&desc, GpD3D9VSField::numDirectionalLights, 1);
//   GpD3D9VSDescSet(&desc, GpD3D9VSField::normals, 1);
//   GpD3D9VertexShaderDispatch dispatch;
//   IDirect3DVertexShader9 *shader = _gpD3D9GetVertexShader(&desc, &dispatch);
//
// Constant registers every generated shader shares (nd, np, ns light counts):
//   c0-c3   transposed world-view-projection      c4  ambient (w 0 when prelit)
//   c5+2k   directional light k: direction, colour
//   point block from 5 + 2nd: per group of four a radii register, then
//           position and colour per light
//   spot block after it: per group a radii register, then position,
//           direction, cone and colour per light
//   then material colour, fog and morph coefficients when used, then the
//   bones (skinned; the effect block then at the top of the budget) or the
//   effect block.
#ifndef D3D9VERTEXSHADER_H
#define D3D9VERTEXSHADER_H

#include "driver/d3d9/d3d9device.h"

// The descriptor: one word of bit fields, compared and sorted as an unsigned
// integer. Fields are read and written through the shifts and masks below,
// never through compiler bit-fields, whose layout is not fixed.
typedef GeUInt32 GpD3D9VertexShaderDesc;

// A field is its shift in the low byte and its width in bits in the next.
enum class GpD3D9VSField : GeUInt32
{
    numDirectionalLights = 0x0400, // bits 0-3
    numPointLights = 0x0404,       // bits 4-7
    numSpotLights = 0x0408,        // bits 8-11, both spot kinds
    numTexCoords = 0x040C,         // bits 12-15
    morphing = 0x0110,             // bit 16
    numWeights = 0x0311,           // bits 17-19
    prelit = 0x0114,               // bit 20
    normals = 0x0115,              // bit 21
    normalizeNormals = 0x0116,     // bit 22
    modulateMaterial = 0x0117,     // bit 23
    fogMode = 0x0218,              // bits 24-25
    effect = 0x061A                // bits 26-31
};

inline GeUInt32 GpD3D9VSFieldShift(GpD3D9VSField field)
{
    return (GeUInt32)field & 0xFF;
}

inline GeUInt32 GpD3D9VSFieldMask(GpD3D9VSField field)
{
    return (1u << ((GeUInt32)field >> 8)) - 1;
}

inline GeUInt32 GpD3D9VSDescGet(GpD3D9VertexShaderDesc desc, GpD3D9VSField field)
{
    return (desc >> GpD3D9VSFieldShift(field)) & GpD3D9VSFieldMask(field);
}

// Stores the low bits of value that fit the field.
inline void GpD3D9VSDescSet(GpD3D9VertexShaderDesc *desc, GpD3D9VSField field, GeUInt32 value)
{
    const GeUInt32 mask = GpD3D9VSFieldMask(field) << GpD3D9VSFieldShift(field);
    *desc = (*desc & ~mask) | ((value << GpD3D9VSFieldShift(field)) & mask);
}

#define IS_SHADERDESC_EQUAL(a, b) (*(a) == *(b))

#define MAX_TEXCOORDS 8
#define geD3D9VERTEXSHADERFOG_MAX 4
#define geD3D9VERTEXSHADEREFFECT_MAX 64
#define geD3D9VERTEXSHADERMAXLIGHTS 15

// Fog modes and the effect kinds that have constant blocks or read sets.
enum GpD3D9VertexShaderFog
{
    geD3D9VERTEXSHADERFOG_NONE = 0,
    geD3D9VERTEXSHADERFOG_LINEAR = 1,
    geD3D9VERTEXSHADERFOG_EXP = 2,
    geD3D9VERTEXSHADERFOG_EXP2 = 3
};

enum GpD3D9VertexShaderEffect
{
    geD3D9VERTEXSHADEREFFECT_NONE = 0,
    geD3D9VERTEXSHADEREFFECT_BUMPMAP = 1,
    geD3D9VERTEXSHADEREFFECT_ENVMAP = 2,
    geD3D9VERTEXSHADEREFFECT_BUMPENVMAP = 3,
    geD3D9VERTEXSHADEREFFECT_DUAL = 4,
    geD3D9VERTEXSHADEREFFECT_DUALREPLICATE = 5,
    geD3D9VERTEXSHADEREFFECT_UVANIM = 6,
    geD3D9VERTEXSHADEREFFECT_DUALUVANIM = 7,
    geD3D9VERTEXSHADEREFFECT_NORMALMAP = 8,
    geD3D9VERTEXSHADEREFFECT_NORMALENVMAP = 9,
    geD3D9VERTEXSHADEREFFECT_CUBEMAP = 10,
    geD3D9VERTEXSHADEREFFECT_BUMPCUBEMAP = 11
};

// Register numbers of a shader's constant blocks; 0xFF where it has none.
struct GpD3D9VertexShaderDispatch
{
    GeUInt8 offsetMaterialColor;
    GeUInt8 offsetFog;
    GeUInt8 offsetEffect;
    GeUInt8 offsetMorphingCoef;
    GeUInt8 offsetBoneMatrices;
    GeUInt8 pad[3];
};
static_assert(sizeof(GpD3D9VertexShaderDispatch) == 8, "eight dispatch bytes");

#define gpD3D9VSNOREGISTER 0xFF

struct GpD3D9VertexShaderCacheEntry
{
    GpD3D9VertexShaderDesc desc;
    GeUInt32 lastUsedFrame; // the 16-bit render frame counter, zero-extended
    IDirect3DVertexShader9 *shader;
    GpD3D9VertexShaderDispatch dispatch;
};

#define gpD3D9VERTEXSHADERCACHESIZE 256

// Shader versions the cache chooses from the device.
enum GpD3D9VertexShaderVersion
{
    gpD3D9VSVERSIONNONE = 0, // no vertex shaders
    gpD3D9VSVERSION11 = 10,  // vs_1_1
    gpD3D9VSVERSION20 = 20,  // vs_2_0
    gpD3D9VSVERSION2X = 25   // vs_2_x
};

// Chosen at open from the device: the shader version and the register budget
// (the device's constant count, at most 256); register counts per effect.
extern GeUInt32 D3D9UseVersion;
extern GeUInt32 MaxVertexShaderConstants;
extern GeUInt32 EffectNumConstants[geD3D9VERTEXSHADEREFFECT_MAX];

// Registers a shader for desc needs below its bones (fog counted even where
// W-based fog needs no register).
GeUInt32 _gpD3D9GetNumConstantsUsed(const GpD3D9VertexShaderDesc *desc);
// The shader for desc (generated on a miss) or NULL; the dispatch is filled in
// every case.
IDirect3DVertexShader9 *_gpD3D9GetVertexShader(const GpD3D9VertexShaderDesc *desc,
                                               GpD3D9VertexShaderDispatch *dispatch);
void _gpD3D9VertexShaderCacheOpen(void);
void _gpD3D9VertexShaderCachePurge(void);

// The cache's first NumShadersInCache entries, sorted by descriptor.
const GpD3D9VertexShaderCacheEntry *_gpD3D9VertexShaderCacheEntries(GeInt32 *numShadersInCache);

#endif

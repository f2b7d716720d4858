// pixel_state.h - everything the per-pixel stages of the software Direct3D 9
// device need for one draw, worked out once before the draw starts (texture
// stages, fog, alpha test, depth and stencil, blending, the targets), and the
// scratch a span routine works in.
//
// Values keep the device's numbering (D3DTOP_..., D3DCMP_..., D3DBLEND_...).
#ifndef PLATFORM_D3D9_PIXEL_STATE_H
#define PLATFORM_D3D9_PIXEL_STATE_H

#include <cstdint>

#include "convert.h"
#include "pixel_shader11.h"
#include "raster_types.h"
#include "rasterizer.h"
#include "sampler.h"

namespace sw {

// How a render target stores a pixel.
enum ColorLayout {
    kColorA8R8G8B8,
    kColorX8R8G8B8,
    kColorR5G6B5,
    kColorX1R5G5B5,
    kColorA1R5G5B5,
    kColorA4R4G4B4,
    kColorX4R4G4B4,
    kColorR8G8B8
};

struct StageSetup {
    int colorOp, alphaOp;           // D3DTOP_...
    int colorArg[3], alphaArg[3];   // arguments 0, 1, 2 (D3DTA_...)
    bool writesTemp;                // result goes to TEMP, not CURRENT
    bool samples;                   // an operation reads TEXTURE and a texture is bound to sample
    int coords;                     // varying offset of its coordinates (-1: none)
    bool cube;
    bool projected;                 // 2D coordinates divided by a third varying before sampling
    SamplerSetup sampler;
    const SignedChannels* signedChannels;   // a bump-map format's signed channels, or NULL
    // Pixel shaders' texbem and texbeml: the bump-environment matrix
    // (00, 01, 10, 11), the luminance scale and offset, and for a projected
    // stage the coordinate u and v are divided by before the bump is added
    // (-1: none).
    float bumpMatrix[4];
    float luminanceScale, luminanceOffset;
    int bumpDivisor;
};

struct PixelState {
    int varyings = 4;               // varyings per vertex (after position)
    VaryingLayout layout;

    int stageCount = 0;             // stages before the first disabled one
    StageSetup stages[kMaxStages];
    float textureFactor[4] = {};    // r, g, b, a
    bool addSpecular = false;
    // A ps_1_1 program in place of the stage operations; the stages then
    // only say what the program samples and where. The constants are the
    // device's with the program's defs over them, held to [-1, 1].
    bool pixelShader = false;
    Ps11Program shader;
    float shaderConstants[kPs11Constants][4] = {};

    // Fog: kFogOff, per-vertex factor, or computed per pixel from depth.
    enum { kFogOff, kFogVertex, kFogTable } fog = kFogOff;
    int fogTableMode = 0;           // D3DFOG_...
    bool fogFromW = false;          // table fog from eye depth (w), else from z
    float fogStart = 0.0f, fogEnd = 1.0f, fogDensity = 1.0f;
    float fogColor[3] = {};

    bool alphaTest = false;
    int alphaFunc = 8;              // D3DCMP_...
    int alphaRef = 0;               // 0..255

    // Depth and stencil: depth as floats in [0, 1] (`depthSteps` + 1 levels,
    // the format's precision), stencil as one byte per pixel.
    float* depth = nullptr;
    uint8_t* stencilBits = nullptr;
    int depthPitch = 0;             // pixels per row of both
    float depthSteps = 16777215.0f;
    float depthStepSize = 1.0f / 16777215.0f;
    uint32_t stencilMax = 0;        // largest stencil value (0: no stencil bits)
    bool depthTest = false;
    int depthFunc = 4;
    bool depthWrite = false;
    bool stencil = false;
    int stencilFunc = 8, stencilRef = 0;
    uint32_t stencilMask = 0xFF, stencilWriteMask = 0xFF;
    int stencilFail = 1, stencilDepthFail = 1, stencilPass = 1;   // D3DSTENCILOP_...

    // Colour target.
    ColorLayout colorLayout = kColorX8R8G8B8;
    uint8_t* colorBits = nullptr;
    int colorPitch = 0;
    uint32_t colorWriteMask = 0xF;  // D3DCOLORWRITEENABLE_... bits
    bool blend = false;
    int srcBlend = 2, dstBlend = 1, blendOp = 1;
    float blendFactor[4] = {};

    SpanFn span = nullptr;          // chosen by choosePixelRoutine
    uint64_t serial = 0;            // tells one draw's constants from the next
};

// Per-thread working storage of the span routines.
struct PixelScratch {
    float z[kChunk], w[kChunk];     // depth, and 1/q (eye depth)
    float var[kMaxVaryings][kChunk];
    float current[4][kChunk], temp[4][kChunk], texel[4][kChunk];
    float argument[3][4][kChunk];
    float constant[4][kChunk];      // the texture factor, spread once per draw
    float projected[3][kChunk];     // a projected stage's divided u, v and their 1/q
    uint32_t texels[kChunk];
    uint8_t mask[kChunk];
    uint64_t spreadSerial = 0;      // the draw whose constants `constant` holds
};

}  // namespace sw

#endif

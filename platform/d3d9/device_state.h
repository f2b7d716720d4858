// device_state.h - everything the software Direct3D 9 device stores between
// calls and the drawing stages read: render, texture-stage and sampler
// states, transforms, lights, material, viewport, vertex input, shaders and
// their constants, bound textures, palettes and the current targets.
//
// The device writes this record only through its Set... methods (and Reset,
// which returns it to the platform's defaults); the drawing stages only read
// it.
#ifndef PLATFORM_D3D9_DEVICE_STATE_H
#define PLATFORM_D3D9_DEVICE_STATE_H

#include "resources.h"

#include <vector>

namespace sw {

constexpr UINT kRenderStateCount = 256;       // D3DRS_* numbers below this are stored
constexpr UINT kTextureStages = 8;
constexpr UINT kStageStateCount = 33;         // D3DTSS_* numbers 0..32
constexpr UINT kSamplers = 16;
constexpr UINT kSamplerStateCount = 14;       // D3DSAMP_* numbers 0..13
constexpr UINT kTransformCount = 512;         // VIEW 2, PROJECTION 3, TEXTUREn 16.., WORLDMATRIX(n) 256 + n
constexpr UINT kStreams = 4;
constexpr UINT kRenderTargets = 4;
constexpr UINT kVertexShaderConstants = 256;
constexpr UINT kVertexShaderIntConstants = 16;
constexpr UINT kVertexShaderBoolConstants = 16;
constexpr UINT kPixelShaderConstants = 32;
constexpr UINT kClipPlanes = 6;
constexpr UINT kPaletteEntries = 256;

struct StreamSource {
    VertexBuffer *buffer = nullptr;
    UINT offset = 0;          // bytes
    UINT stride = 0;          // bytes
};

// A light record as last set, and whether it is enabled. Indices grow
// without limit; a record never set but enabled holds the default light
// (white directional light shining along +z).
struct LightSlot {
    D3DLIGHT9 light = {};
    bool set = false;
    bool enabled = false;
};

struct Palette {
    PALETTEENTRY entries[kPaletteEntries];
};

struct DeviceState {
    DWORD renderStates[kRenderStateCount];
    DWORD stageStates[kTextureStages][kStageStateCount];
    DWORD samplerStates[kSamplers][kSamplerStateCount];
    D3DMATRIX transforms[kTransformCount];
    std::vector<LightSlot> lights;
    D3DMATERIAL9 material;
    D3DVIEWPORT9 viewport;
    float clipPlanes[kClipPlanes][4];

    // Vertex input. SetFVF and SetVertexDeclaration replace each other: at
    // most one of `fvf` and `declaration` is non-zero.
    StreamSource streams[kStreams];
    IndexBuffer *indices;
    DWORD fvf;
    VertexDeclaration *declaration;

    // Shaders (NULL: fixed function) and their constants: float, and for
    // vertex shaders the integer and boolean ones their flow control reads.
    VertexShader *vertexShader;
    PixelShader *pixelShader;
    float vertexConstants[kVertexShaderConstants][4];
    int vertexConstantsI[kVertexShaderIntConstants][4];
    BOOL vertexConstantsB[kVertexShaderBoolConstants];
    float pixelConstants[kPixelShaderConstants][4];

    // Textures per stage (NULL: none bound).
    TextureStorage *textures[kTextureStages];

    // Palettes by number; `currentPalette` is the one P8 textures sample
    // through (entries of a number never set read as opaque black).
    std::vector<Palette> palettes;
    UINT currentPalette;

    // Targets: render target 0 is never NULL while the device lives.
    Surface *renderTargets[kRenderTargets];
    Surface *depthStencil;

    bool insideScene;
};

// Float render states (fog start, point sizes, ...) travel as their bits.
inline float stateFloat(DWORD bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The palette P8 textures sample through: kPaletteEntries entries.
const PALETTEENTRY *currentPaletteEntries(const DeviceState &state);

// The viewport draws map vertices with: the one set, even where it reaches
// past the render target (draws and clears clip their pixels to each
// surface they write), with a depth range of at least 0.001 (a MaxZ at or
// below MinZ counts as MinZ + 0.001), as the platform maps it.
D3DVIEWPORT9 effectiveViewport(const DeviceState &state);

}  // namespace sw

#endif

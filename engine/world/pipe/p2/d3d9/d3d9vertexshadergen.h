// d3d9vertexshadergen.h - the vertex-shader generator: places a descriptor's
// constant blocks, writes its vs_1_1, vs_2_0 or vs_2_x assembly text into a
// fixed 4096-byte buffer, assembles it and creates the device shader. Called
// by the shader cache on a miss.
#ifndef D3D9VERTEXSHADERGEN_H
#define D3D9VERTEXSHADERGEN_H

#include "world/pipe/p2/d3d9/d3d9vertexshader.h"

#define MAX_TEXT_SIZE 4096

// What the text depends on besides the descriptor: the shader version
// (D3D9UseVersion's values), the register budget and W-based fog.
struct GpD3D9VertexShaderTarget
{
    GeUInt32 version;
    GeUInt32 maxConstants;
    BOOL wFog;
};

// The text as written: newline-ended lines, no terminating zero counted.
struct GpD3D9VertexShaderText
{
    const GeChar *text;
    GeUInt32 length;
    GeUInt32 numInstructions; // instruction slots
};

// Fills all 8 dispatch bytes and writes the text. FALSE, with the dispatch
// placed and no usable text, for an unsupported version, an effect that reads
// the normal without normals, or text that would not fit the buffer.
BOOL _gpD3D9VertexShaderWriteText(const GpD3D9VertexShaderDesc *desc, GpD3D9VertexShaderDispatch *dispatch,
                                  const GpD3D9VertexShaderTarget *target, GpD3D9VertexShaderText *text);

// The same for the device (version and budget chosen by the cache's open),
// then assembled and created: the shader or NULL.
IDirect3DVertexShader9 *_gpD3D9GenerateVertexShader(const GpD3D9VertexShaderDesc *desc,
                                                    GpD3D9VertexShaderDispatch *dispatch);

#endif

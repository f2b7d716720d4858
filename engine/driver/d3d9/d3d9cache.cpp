// d3d9cache.cpp - the Direct3D 9 resource and state caches (see d3d9cache.h).
// Shadows that hold interfaces are pointer-sized and start "unknown" (all bits
// set), a value that differs from every real one, NULL included, so that the
// first set always reaches the device.
#include "driver/d3d9/d3d9cache.h"

#include "driver/d3d9/d3d9error.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "gecamera.h"
#include "plcore/gematrix.h"
#include "plcore/geshape.h"

#include <cstring>

// Module state.
namespace
{
struct StreamShadow
{
    void *vertexBuffer;
    GeUInt32 offset;
    GeUInt32 stride;
};

// A cached light: set marks a record that has received a light (the others are
// zero and never sent).
struct LightRecord
{
    D3DLIGHT9 light;
    BOOL enabled;
    BOOL set;
};

struct DeclarationRecord
{
    IDirect3DVertexDeclaration9 *vertexdeclaration;
    GeUInt32 numElements;
    D3DVERTEXELEMENT9 *elements;
};

constexpr GeUInt32 MAXDECLARATIONELEMENTS = 20;
constexpr GeInt32 DECLARATIONGROWTH = 16;
constexpr GeUInt32 IDENTITYFLAG = 0x20000;
constexpr GeUInt32 MEMHINTDRIVER = 0x30411;

const D3DMATRIX IdentityMatrix = {{{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f,
                                    0.0f, 0.0f, 0.0f, 1.0f}}};

uintptr_t LastFVF = ~(uintptr_t)0;
void *LastVertexDeclaration = GED3D9UNKNOWNPOINTER;
void *LastVertexShader = GED3D9UNKNOWNPOINTER;
void *LastPixelShader = GED3D9UNKNOWNPOINTER;
void *_geD3D9LastIndexBufferUsed = GED3D9UNKNOWNPOINTER;
StreamShadow LastStreams[MAX_STREAMS];

D3DMATRIX *LastMatrixUsed[MAX_TRANSFORMSTATES];
GeFreeList *MatrixFreeList;
BOOL LastWorldIsIdentity;
D3DMATRIX WorldStaging = {{{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            0.0f, 1.0f}}};

GeInt32 NumLights;
LightRecord *LightsCache;

GeInt32 NumVertexDeclarations;
GeInt32 MaxVertexDeclarations;
DeclarationRecord *VertexDeclarations;

void ResetSingleShadows(void);
void EmptyTransformCache(void);
BOOL EnsureLightRecord(GeInt32 index);
BOOL SendLight(GeInt32 index, const D3DLIGHT9 *light);
} // namespace

void _geD3D9SetFVF(GeUInt32 fvf)
{
    if (LastFVF == fvf)
    {
        return;
    }
    HRESULT hr = GED3D9CHECK(_GeD3DDevice->SetFVF(fvf), "IDirect3DDevice9_SetFVF(_GeD3DDevice, fvf)");
    LastFVF = SUCCEEDED(hr) ? fvf : ~(uintptr_t)0;
    LastVertexDeclaration = GED3D9UNKNOWNPOINTER;
}

void _geD3D9SetVertexDeclaration(IDirect3DVertexDeclaration9 *vertexDeclaration)
{
    if (LastVertexDeclaration == vertexDeclaration)
    {
        return;
    }
    HRESULT hr = GED3D9CHECK(_GeD3DDevice->SetVertexDeclaration(vertexDeclaration),
                             "IDirect3DDevice9_SetVertexDeclaration(_GeD3DDevice, vertexDeclaration)");
    LastVertexDeclaration = SUCCEEDED(hr) ? (void *)vertexDeclaration : GED3D9UNKNOWNPOINTER;
    LastFVF = ~(uintptr_t)0;
}

void _geD3D9SetVertexShader(IDirect3DVertexShader9 *shader)
{
    if (LastVertexShader == shader)
    {
        return;
    }
    HRESULT hr = GED3D9CHECK(_GeD3DDevice->SetVertexShader(shader),
                             "IDirect3DDevice9_SetVertexShader (_GeD3DDevice, shader)");
    LastVertexShader = SUCCEEDED(hr) ? (void *)shader : GED3D9UNKNOWNPOINTER;
}

void _geD3D9SetPixelShader(IDirect3DPixelShader9 *shader)
{
    if (LastPixelShader == shader)
    {
        return;
    }
    HRESULT hr = GED3D9CHECK(_GeD3DDevice->SetPixelShader(shader),
                             "IDirect3DDevice9_SetPixelShader (_GeD3DDevice, shader)");
    LastPixelShader = SUCCEEDED(hr) ? (void *)shader : GED3D9UNKNOWNPOINTER;
}

void GeD3D9SetStreamSource(GeUInt32 streamNumber, IDirect3DVertexBuffer9 *streamData, GeUInt32 offset,
                           GeUInt32 stride)
{
    if (!(streamNumber < MAX_STREAMS))
    {
        GED3D9ASSERTTEXT("streamNumber < MAX_STREAMS");
        return;
    }
    StreamShadow *shadow = &LastStreams[streamNumber];
    if (shadow->vertexBuffer != streamData || shadow->offset != offset || shadow->stride != stride)
    {
        shadow->vertexBuffer = streamData;
        shadow->offset = offset;
        shadow->stride = stride;
        GED3D9CHECK(_GeD3DDevice->SetStreamSource(streamNumber, streamData, offset, stride),
                    "IDirect3DDevice9_SetStreamSource(_GeD3DDevice, streamNumber, "
                    "(LPDIRECT3DVERTEXBUFFER9)streamData, offset, stride)");
    }
}

void _geD3D9SetStreams(const GxD3D9VertexStream *streams, BOOL useOffsets)
{
    if (streams == NULL)
    {
        GED3D9ASSERTTEXT("streams != NULL");
        return;
    }
    for (GeUInt32 n = 0; n < 2; n++)
    {
        StreamShadow *shadow = &LastStreams[n];
        IDirect3DVertexBuffer9 *vertexBuffer = streams[n].vertexBuffer;
        if (vertexBuffer == NULL)
        {
            if (shadow->vertexBuffer != NULL)
            {
                shadow->vertexBuffer = NULL;
                shadow->offset = 0;
                shadow->stride = 0;
                GED3D9CHECK(_GeD3DDevice->SetStreamSource(n, NULL, 0, 0),
                            "IDirect3DDevice9_SetStreamSource(_GeD3DDevice, n, NULL, 0, 0)");
            }
        }
        else if (useOffsets)
        {
            if (shadow->vertexBuffer != vertexBuffer || shadow->offset != streams[n].offset ||
                shadow->stride != streams[n].stride)
            {
                if (!(streams[n].offset == 0 || (_GeD3D9DeviceCaps.DevCaps2 & D3DDEVCAPS2_STREAMOFFSET) != 0))
                {
                    GED3D9ASSERTTEXT(
                        "streams[n].offset == 0 || (_GeD3D9DeviceCaps.DevCaps2 & D3DDEVCAPS2_STREAMOFFSET) != 0");
                }
                shadow->vertexBuffer = vertexBuffer;
                shadow->offset = streams[n].offset;
                shadow->stride = streams[n].stride;
                GED3D9CHECK(_GeD3DDevice->SetStreamSource(n, vertexBuffer, streams[n].offset, streams[n].stride),
                            "IDirect3DDevice9_SetStreamSource(_GeD3DDevice, n, vertexBuffer, streams[n].offset, "
                            "streams[n].stride)");
            }
        }
        else if (shadow->vertexBuffer != vertexBuffer || shadow->stride != streams[n].stride ||
                 shadow->offset != 0)
        {
            shadow->vertexBuffer = vertexBuffer;
            shadow->offset = 0;
            shadow->stride = streams[n].stride;
            GED3D9CHECK(_GeD3DDevice->SetStreamSource(n, vertexBuffer, 0, streams[n].stride),
                        "IDirect3DDevice9_SetStreamSource(_GeD3DDevice, n, vertexBuffer, 0, streams[n].stride)");
        }
    }
}

void GeD3D9SetIndices(IDirect3DIndexBuffer9 *indexBuffer)
{
    if (_geD3D9LastIndexBufferUsed != indexBuffer)
    {
        _geD3D9LastIndexBufferUsed = indexBuffer;
        GED3D9CHECK(_GeD3DDevice->SetIndices(indexBuffer),
                    "IDirect3DDevice9_SetIndices(_GeD3DDevice, (LPDIRECT3DINDEXBUFFER9)indexBuffer)");
    }
}

HRESULT _geD3D9DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, GeUInt32 minIndex, GeUInt32 numVertices,
                                      GeUInt32 primitiveCount, const void *indexData,
                                      const void *vertexStreamZeroData, GeUInt32 vertexStreamZeroStride)
{
    GeD3D9SetStreamSource(0, NULL, 0, 0);
    GeD3D9SetIndices(NULL);
    _geD3D9RenderStateFlushCache();
    if (!(primitiveCount <= _GeD3D9DeviceCaps.MaxPrimitiveCount))
    {
        GED3D9ASSERTTEXT("primitiveCount <= _GeD3D9DeviceCaps.MaxPrimitiveCount");
    }
    return GED3D9CHECK(_GeD3DDevice->DrawIndexedPrimitiveUP(type, minIndex, numVertices, primitiveCount, indexData,
                                                            D3DFMT_INDEX16, vertexStreamZeroData,
                                                            vertexStreamZeroStride),
                       "IDirect3DDevice9_DrawIndexedPrimitiveUP(_GeD3DDevice, type, minIndex, numVertices, "
                       "primitiveCount, indexData, D3DFMT_INDEX16, vertexStreamZeroData, vertexStreamZeroStride)");
}

HRESULT _geD3D9DrawPrimitiveUP(D3DPRIMITIVETYPE type, GeUInt32 primitiveCount, const void *vertexStreamZeroData,
                               GeUInt32 vertexStreamZeroStride)
{
    GeD3D9SetStreamSource(0, NULL, 0, 0);
    GeD3D9SetIndices(NULL);
    _geD3D9RenderStateFlushCache();
    return GED3D9CHECK(
        _GeD3DDevice->DrawPrimitiveUP(type, primitiveCount, vertexStreamZeroData, vertexStreamZeroStride),
        "IDirect3DDevice9_DrawPrimitiveUP(_GeD3DDevice, type, primitiveCount, vertexStreamZeroData, "
        "vertexStreamZeroStride)");
}

HRESULT _geD3D9DrawIndexedPrimitive(D3DPRIMITIVETYPE type, GeInt32 baseVertexIndex, GeUInt32 minIndex,
                                    GeUInt32 numVertices, GeUInt32 startIndex, GeUInt32 primitiveCount)
{
    _geD3D9RenderStateFlushCache();
    if (!(primitiveCount <= _GeD3D9DeviceCaps.MaxPrimitiveCount))
    {
        GED3D9ASSERTTEXT("primitiveCount <= _GeD3D9DeviceCaps.MaxPrimitiveCount");
    }
    if (!(_geD3D9LastIndexBufferUsed != NULL))
    {
        GED3D9ASSERTTEXT("_geD3D9LastIndexBufferUsed != NULL");
    }
    return GED3D9CHECK(_GeD3DDevice->DrawIndexedPrimitive(type, baseVertexIndex, minIndex, numVertices, startIndex,
                                                          primitiveCount),
                       "IDirect3DDevice9_DrawIndexedPrimitive(_GeD3DDevice, type, baseVertexIndex, minIndex, "
                       "numVertices, startIndex, primitiveCount)");
}

HRESULT _geD3D9DrawPrimitive(D3DPRIMITIVETYPE type, GeUInt32 startVertex, GeUInt32 primitiveCount)
{
    _geD3D9RenderStateFlushCache();
    return GED3D9CHECK(_GeD3DDevice->DrawPrimitive(type, startVertex, primitiveCount),
                       "IDirect3DDevice9_DrawPrimitive(_GeD3DDevice, type, startVertex, primitiveCount)");
}

BOOL GeD3D9SetTransform(GeUInt32 state, const D3DMATRIX *matrix)
{
    if (state >= MAX_TRANSFORMSTATES)
    {
        GED3D9ASSERTTEXT("state < MAX_TRANSFORMSTATES");
        return FALSE;
    }
    const D3DMATRIX *reference = (matrix != NULL) ? matrix : &IdentityMatrix;
    D3DMATRIX *shadow = LastMatrixUsed[state];
    if (shadow != NULL && std::memcmp(shadow, reference, sizeof(D3DMATRIX)) == 0)
    {
        return TRUE;
    }
    if (shadow == NULL)
    {
        shadow = (D3DMATRIX *)GeFreeListAlloc(MatrixFreeList, MEMHINTDRIVER);
        if (shadow == NULL)
        {
            return FALSE;
        }
        LastMatrixUsed[state] = shadow;
    }
    *shadow = *reference;
    HRESULT hr;
    if (matrix == NULL)
    {
        hr = GED3D9CHECK(_GeD3DDevice->SetTransform((D3DTRANSFORMSTATETYPE)state, &IdentityMatrix),
                         "IDirect3DDevice9_SetTransform(_GeD3DDevice, (D3DTRANSFORMSTATETYPE)state, &IdentityMatrix)");
    }
    else
    {
        hr = GED3D9CHECK(_GeD3DDevice->SetTransform((D3DTRANSFORMSTATETYPE)state, matrix),
                         "IDirect3DDevice9_SetTransform(_GeD3DDevice, (D3DTRANSFORMSTATETYPE)state, (const "
                         "D3DMATRIX*) matrix)");
    }
    if (state == D3DTS_WORLD)
    {
        LastWorldIsIdentity = (matrix == NULL);
    }
    return SUCCEEDED(hr);
}

void GeD3D9GetTransform(GeUInt32 state, D3DMATRIX *matrix)
{
    if (matrix == NULL)
    {
        GED3D9ASSERTTEXT("matrix != NULL");
        return;
    }
    if (state < MAX_TRANSFORMSTATES && LastMatrixUsed[state] != NULL)
    {
        *matrix = *LastMatrixUsed[state];
    }
    else
    {
        *matrix = IdentityMatrix;
    }
}

BOOL GeD3D9SetTransformWorld(const GeMatrix *matrix)
{
    D3DMATRIX *shadow = LastMatrixUsed[D3DTS_WORLD];
    if (shadow == NULL)
    {
        GED3D9ASSERTTEXT("LastMatrixUsed[D3DTS_WORLD] != NULL");
        return FALSE;
    }
    if (matrix == NULL || (matrix->flags & IDENTITYFLAG) != 0)
    {
        if (LastWorldIsIdentity)
        {
            return TRUE;
        }
        *shadow = IdentityMatrix;
        HRESULT hr = GED3D9CHECK(_GeD3DDevice->SetTransform(D3DTS_WORLD, &IdentityMatrix),
                                 "IDirect3DDevice9_SetTransform (_GeD3DDevice, D3DTS_WORLD, &IdentityMatrix)");
        LastWorldIsIdentity = TRUE;
        return SUCCEEDED(hr);
    }
    const GeV3d *rows[4] = {&matrix->right, &matrix->up, &matrix->at, &matrix->pos};
    for (int r = 0; r < 4; r++)
    {
        WorldStaging.m[r][0] = rows[r]->x;
        WorldStaging.m[r][1] = rows[r]->y;
        WorldStaging.m[r][2] = rows[r]->z;
    }
    if (LastWorldIsIdentity || std::memcmp(&WorldStaging, shadow, sizeof(D3DMATRIX)) != 0)
    {
        *shadow = WorldStaging;
        HRESULT hr = GED3D9CHECK(_GeD3DDevice->SetTransform(D3DTS_WORLD, &WorldStaging),
                                 "IDirect3DDevice9_SetTransform (_GeD3DDevice, D3DTS_WORLD, &d3dMatrix)");
        LastWorldIsIdentity = FALSE;
        return SUCCEEDED(hr);
    }
    return TRUE;
}

BOOL GeD3D9SetLight(GeInt32 index, const D3DLIGHT9 *light)
{
    if (index < 0 || light == NULL)
    {
        return FALSE;
    }
    if (index < NumLights && LightsCache[index].set && _geD3D9LightsEqual(&LightsCache[index].light, light))
    {
        return TRUE;
    }
    return SendLight(index, light);
}

BOOL _geD3D9ForceLight(GeInt32 index, const D3DLIGHT9 *light)
{
    if (index < 0 || light == NULL)
    {
        return FALSE;
    }
    return SendLight(index, light);
}

void GeD3D9GetLight(GeInt32 index, D3DLIGHT9 *light)
{
    if (index >= 0 && index < NumLights)
    {
        *light = LightsCache[index].light;
    }
    else
    {
        std::memset(light, 0, sizeof(D3DLIGHT9));
    }
}

BOOL GeD3D9EnableLight(GeInt32 index, BOOL enable)
{
    if (index < 0 || index >= NumLights || (LightsCache[index].enabled != FALSE) == (enable != FALSE))
    {
        return TRUE;
    }
    LightsCache[index].enabled = enable;
    HRESULT hr = GED3D9CHECK(_GeD3DDevice->LightEnable((DWORD)index, enable),
                             "IDirect3DDevice9_LightEnable (_GeD3DDevice, index, enable)");
    return SUCCEEDED(hr);
}

BOOL _geD3D9LightsEqual(const D3DLIGHT9 *lightA, const D3DLIGHT9 *lightB)
{
    // Words, not reals: 0.0 and -0.0 differ.
    if (lightA->Type != lightB->Type || std::memcmp(&lightA->Diffuse, &lightB->Diffuse, 3 * sizeof(float)) != 0)
    {
        return FALSE;
    }
    switch (lightA->Type)
    {
    case D3DLIGHT_POINT:
        return std::memcmp(&lightA->Position, &lightB->Position, sizeof(D3DVECTOR)) == 0 &&
               std::memcmp(&lightA->Range, &lightB->Range, sizeof(float)) == 0;
    case D3DLIGHT_SPOT:
        return std::memcmp(&lightA->Position, &lightB->Position, sizeof(D3DVECTOR)) == 0 &&
               std::memcmp(&lightA->Direction, &lightB->Direction, sizeof(D3DVECTOR)) == 0 &&
               std::memcmp(&lightA->Range, &lightB->Range, sizeof(float)) == 0 &&
               std::memcmp(&lightA->Theta, &lightB->Theta, sizeof(float)) == 0 &&
               std::memcmp(&lightA->Phi, &lightB->Phi, sizeof(float)) == 0;
    case D3DLIGHT_DIRECTIONAL:
        return std::memcmp(&lightA->Direction, &lightB->Direction, sizeof(D3DVECTOR)) == 0;
    default:
        return TRUE;
    }
}

GeInt32 _geD3D9FindSimilarLight(const D3DLIGHT9 *light)
{
    for (GeInt32 n = 0; n < NumLights; n++)
    {
        if (LightsCache[n].set && _geD3D9LightsEqual(&LightsCache[n].light, light))
        {
            return n;
        }
    }
    return -1;
}

BOOL GeD3D9IndexBufferCreate(GeUInt32 numIndices, IDirect3DIndexBuffer9 **indexBuffer)
{
    if (indexBuffer == NULL)
    {
        GED3D9ASSERTTEXT("indexBuffer");
        return FALSE;
    }
    HRESULT hr = GED3D9CHECK(_GeD3DDevice->CreateIndexBuffer(numIndices * sizeof(GeUInt16), D3DUSAGE_WRITEONLY,
                                                             D3DFMT_INDEX16, D3DPOOL_MANAGED, indexBuffer, NULL),
                             "IDirect3DDevice9_CreateIndexBuffer(_GeD3DDevice, numIndices * sizeof(GeUInt16), "
                             "D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, (LPDIRECT3DINDEXBUFFER9 "
                             "*)indexBuffer, NULL)");
    return SUCCEEDED(hr);
}

BOOL _geD3D9IndexBuffer32bitsCreate(GeUInt32 numIndices, IDirect3DIndexBuffer9 **indexBuffer)
{
    if (indexBuffer == NULL)
    {
        GED3D9ASSERTTEXT("indexBuffer");
        return FALSE;
    }
    HRESULT hr = GED3D9CHECK(_GeD3DDevice->CreateIndexBuffer(numIndices * sizeof(GeUInt32), D3DUSAGE_WRITEONLY,
                                                             D3DFMT_INDEX32, D3DPOOL_MANAGED, indexBuffer, NULL),
                             "IDirect3DDevice9_CreateIndexBuffer(_GeD3DDevice, numIndices * sizeof(GeUInt32), "
                             "D3DUSAGE_WRITEONLY, D3DFMT_INDEX32, D3DPOOL_MANAGED, (LPDIRECT3DINDEXBUFFER9 *) "
                             "indexBuffer, NULL)");
    return SUCCEEDED(hr);
}

BOOL _gpD3D9FindVertexDeclaration(const D3DVERTEXELEMENT9 *elements, IDirect3DVertexDeclaration9 **vertexdeclaration)
{
    if (elements == NULL)
    {
        GED3D9ASSERTTEXT("elements != NULL");
        return FALSE;
    }
    if (vertexdeclaration == NULL)
    {
        GED3D9ASSERTTEXT("vertexdeclaration != NULL");
        return FALSE;
    }
    GeUInt32 numelements = 1;
    while (elements[numelements - 1].Type != D3DDECLTYPE_UNUSED)
    {
        numelements++;
    }
    if (!(numelements <= MAXDECLARATIONELEMENTS))
    {
        GED3D9ASSERTTEXT("numelements <= 20");
    }
    const size_t bytes = numelements * sizeof(D3DVERTEXELEMENT9);

    for (GeInt32 n = 0; n < NumVertexDeclarations; n++)
    {
        DeclarationRecord *record = &VertexDeclarations[n];
        if (record->numElements == numelements && std::memcmp(record->elements, elements, bytes) == 0)
        {
            if (record->vertexdeclaration == NULL)
            {
                GED3D9CHECK(_GeD3DDevice->CreateVertexDeclaration(record->elements, &record->vertexdeclaration),
                            "IDirect3DDevice9_CreateVertexDeclaration(_GeD3DDevice, VertexDeclarations[n].elements, "
                            "&(VertexDeclarations[n].vertexdeclaration))");
            }
            else
            {
                record->vertexdeclaration->AddRef();
            }
            *vertexdeclaration = record->vertexdeclaration;
            return *vertexdeclaration != NULL;
        }
    }

    if (NumVertexDeclarations >= MaxVertexDeclarations)
    {
        const GeInt32 capacity = MaxVertexDeclarations + DECLARATIONGROWTH;
        const size_t size = (size_t)capacity * sizeof(DeclarationRecord);
        DeclarationRecord *grown =
            (DeclarationRecord *)(VertexDeclarations == NULL
                                      ? GeMalloc(size, MEMHINTDRIVER | geMEMHINTGROWABLE)
                                      : GeRealloc(VertexDeclarations, size, MEMHINTDRIVER | geMEMHINTGROWABLE));
        if (grown == NULL)
        {
            *vertexdeclaration = NULL;
            return FALSE;
        }
        VertexDeclarations = grown;
        MaxVertexDeclarations = capacity;
    }
    HRESULT hr = GED3D9CHECK(_GeD3DDevice->CreateVertexDeclaration(elements, vertexdeclaration),
                             "IDirect3DDevice9_CreateVertexDeclaration(_GeD3DDevice, elements, "
                             "(IDirect3DVertexDeclaration9**)vertexdeclaration)");
    if (FAILED(hr))
    {
        *vertexdeclaration = NULL;
        return FALSE;
    }
    D3DVERTEXELEMENT9 *copy = (D3DVERTEXELEMENT9 *)GeMalloc(bytes, MEMHINTDRIVER);
    if (copy == NULL)
    {
        // Handed out uncached: the caller's reference stays valid.
        return TRUE;
    }
    std::memcpy(copy, elements, bytes);
    DeclarationRecord *record = &VertexDeclarations[NumVertexDeclarations++];
    record->vertexdeclaration = *vertexdeclaration;
    record->numElements = numelements;
    record->elements = copy;
    return TRUE;
}

void GeD3D9DeleteVertexDeclaration(IDirect3DVertexDeclaration9 *vertexdeclaration)
{
    for (GeInt32 n = 0; n < NumVertexDeclarations; n++)
    {
        DeclarationRecord *record = &VertexDeclarations[n];
        if (record->vertexdeclaration != NULL && record->vertexdeclaration == vertexdeclaration)
        {
            if (record->vertexdeclaration->Release() == 0)
            {
                record->vertexdeclaration = NULL;
            }
            return;
        }
    }
}

BOOL GeD3D9CreateVertexShader(const GeUInt32 *function, IDirect3DVertexShader9 **shader)
{
    HRESULT hr = GED3D9CHECK(_GeD3DDevice->CreateVertexShader((const DWORD *)function, shader),
                             "IDirect3DDevice9_CreateVertexShader(_GeD3DDevice, (const DWORD *)function, "
                             "(LPVERTEXSHADER *)shader)");
    if (FAILED(hr))
    {
        return FALSE;
    }
    LastVertexShader = GED3D9UNKNOWNPOINTER;
    return TRUE;
}

void GeD3D9DeleteVertexShader(IDirect3DVertexShader9 *shader)
{
    shader->Release();
}

void _geD3D9SetVertexShaderConstant(GeUInt32 registerAddress, const GeReal *constantData, GeUInt32 constantCount)
{
    if (!(registerAddress < _GeD3D9DeviceCaps.MaxVertexShaderConst))
    {
        GED3D9ASSERTTEXT("registerAddress < _GeD3D9DeviceCaps.MaxVertexShaderConst");
    }
    if (!((registerAddress + constantCount) <= _GeD3D9DeviceCaps.MaxVertexShaderConst))
    {
        GED3D9ASSERTTEXT("(registerAddress + constantCount) <= _GeD3D9DeviceCaps.MaxVertexShaderConst");
    }
    GED3D9CHECK(_GeD3DDevice->SetVertexShaderConstantF(registerAddress, constantData, constantCount),
                "IDirect3DDevice9_SetVertexShaderConstantF(_GeD3DDevice, registerAddress, constantData, "
                "constantCount)");
}

BOOL GeD3D9CreatePixelShader(const GeUInt32 *function, IDirect3DPixelShader9 **shader)
{
    HRESULT hr = GED3D9CHECK(_GeD3DDevice->CreatePixelShader((const DWORD *)function, shader),
                             "IDirect3DDevice9_CreatePixelShader(_GeD3DDevice, (const DWORD *)function, "
                             "(LPPIXELSHADER *)shader)");
    return SUCCEEDED(hr);
}

void GeD3D9DeletePixelShader(IDirect3DPixelShader9 *shader)
{
    shader->Release();
}

void _geD3D9SetPixelShaderConstant(GeUInt32 registerAddress, const GeReal *constantData, GeUInt32 constantCount)
{
    GED3D9CHECK(_GeD3DDevice->SetPixelShaderConstantF(registerAddress, constantData, constantCount),
                "IDirect3DDevice9_SetPixelShaderConstantF(_GeD3DDevice, registerAddress, constantData, "
                "constantCount)");
}

const D3DCAPS9 *GeD3D9GetCaps(void)
{
    return &_GeD3D9DeviceCaps;
}

BOOL GeD3D9CameraIsSphereFullyInsideFrustum(const GeCamera *camera, const GeSphere *sphere)
{
    GEASSERT(camera);
    GEASSERT(sphere);
    if (camera == NULL || sphere == NULL)
    {
        return FALSE;
    }
    GEASSERT((((const GeObject *)(camera))->type)==(4));
    for (const GeFrustumPlane &frustumPlane : camera->frustumPlanes)
    {
        const GePlane *plane = &frustumPlane.plane;
        const GeReal distance = plane->normal.x * sphere->center.x + plane->normal.y * sphere->center.y +
                                plane->normal.z * sphere->center.z - plane->distance;
        if (distance > -sphere->radius)
        {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL GeD3D9CameraIsBBoxFullyInsideFrustum(const GeCamera *camera, const GeBBox *boundingBox)
{
    GEASSERT(camera);
    GEASSERT(boundingBox);
    if (camera == NULL || boundingBox == NULL)
    {
        return FALSE;
    }
    GEASSERT((((const GeObject *)(camera))->type)==(4));
    for (const GeFrustumPlane &frustumPlane : camera->frustumPlanes)
    {
        // The corner farthest along the plane's normal.
        const GeV3d corner = {frustumPlane.selectX ? boundingBox->sup.x : boundingBox->inf.x,
                              frustumPlane.selectY ? boundingBox->sup.y : boundingBox->inf.y,
                              frustumPlane.selectZ ? boundingBox->sup.z : boundingBox->inf.z};
        const GePlane *plane = &frustumPlane.plane;
        if (plane->normal.x * corner.x + plane->normal.y * corner.y + plane->normal.z * corner.z > plane->distance)
        {
            return FALSE;
        }
    }
    return TRUE;
}

GeD3D9DeviceCallback _geD3D9DeviceSetReleaseCallback(GeD3D9DeviceCallback callback)
{
    _geD3D9Driver.releaseCallback = callback;
    return callback;
}

GeD3D9DeviceCallback _geD3D9DeviceGetReleaseCallback(void)
{
    return _geD3D9Driver.releaseCallback;
}

void _geD3D9DeviceSetRestoreCallback(GeD3D9DeviceCallback callback)
{
    _geD3D9Driver.restoreCallback = callback;
}

GeD3D9DeviceCallback _geD3D9DeviceGetRestoreCallback(void)
{
    return _geD3D9Driver.restoreCallback;
}

void D3D9ClearCache(void)
{
    D3D9ClearCacheKeepLights();
    GeFree(LightsCache);
    LightsCache = NULL;
    NumLights = 0;
}

void D3D9ClearCacheKeepLights(void)
{
    ResetSingleShadows();
    if (MatrixFreeList == NULL)
    {
        MatrixFreeList = GeFreeListCreate(sizeof(D3DMATRIX), 15, 16, MEMHINTDRIVER);
    }
    EmptyTransformCache();
    GeFreeListPurge(MatrixFreeList);
    D3DMATRIX *world = (D3DMATRIX *)GeFreeListAlloc(MatrixFreeList, MEMHINTDRIVER);
    if (world != NULL)
    {
        *world = IdentityMatrix;
    }
    LastMatrixUsed[D3DTS_WORLD] = world;
}

void D3D9CacheClose(void)
{
    EmptyTransformCache();
    if (MatrixFreeList != NULL)
    {
        GeFreeListDestroy(MatrixFreeList);
        MatrixFreeList = NULL;
    }
    GeFree(LightsCache);
    LightsCache = NULL;
    NumLights = 0;
}

void D3D9VertexDeclarationCacheClose(void)
{
    for (GeInt32 n = 0; n < NumVertexDeclarations; n++)
    {
        DeclarationRecord *record = &VertexDeclarations[n];
        if (record->vertexdeclaration != NULL)
        {
            while (record->vertexdeclaration->Release() != 0)
            {
            }
        }
        GeFree(record->elements);
    }
    GeFree(VertexDeclarations);
    VertexDeclarations = NULL;
    NumVertexDeclarations = 0;
    MaxVertexDeclarations = 0;
}

void D3D9UnbindDeviceResources(void)
{
    for (DWORD stage = 0; stage < 8; stage++)
    {
        GED3D9CHECK(_GeD3DDevice->SetTexture(stage, NULL), "IDirect3DDevice9_SetTexture(_GeD3DDevice, i, NULL)");
    }
    GED3D9CHECK(_GeD3DDevice->SetIndices(NULL), "IDirect3DDevice9_SetIndices(_GeD3DDevice, NULL)");
    for (UINT stream = 0; stream < MAX_STREAMS; stream++)
    {
        GED3D9CHECK(_GeD3DDevice->SetStreamSource(stream, NULL, 0, 0),
                    "IDirect3DDevice9_SetStreamSource(_GeD3DDevice, i, NULL, 0, 0)");
    }
    GED3D9CHECK(_GeD3DDevice->SetPixelShader(NULL), "IDirect3DDevice9_SetPixelShader(_GeD3DDevice, NULL)");
    GED3D9CHECK(_GeD3DDevice->SetVertexDeclaration(NULL),
                "IDirect3DDevice9_SetVertexDeclaration(_GeD3DDevice, NULL)");
    GED3D9CHECK(_GeD3DDevice->SetVertexShader(NULL), "IDirect3DDevice9_SetVertexShader(_GeD3DDevice, NULL)");
}

BOOL D3D9RestoreCacheLights(void)
{
    if (NumLights <= 0)
    {
        return TRUE;
    }
    GED3D9MESSAGE("D3D9RestoreCacheLights", "Num Lights Updated: %d", NumLights);
    HRESULT hr = D3D_OK;
    for (GeInt32 n = 0; n < NumLights; n++)
    {
        // Records between lights that were never set hold nothing to replay.
        if (!LightsCache[n].set)
        {
            continue;
        }
        GED3D9CHECK(_GeD3DDevice->SetLight((DWORD)n, &LightsCache[n].light),
                    "IDirect3DDevice9_SetLight (_GeD3DDevice, index, d3dLight)");
        hr = GED3D9CHECK(_GeD3DDevice->LightEnable((DWORD)n, LightsCache[n].enabled),
                         "IDirect3DDevice9_LightEnable (_GeD3DDevice, index, enable)");
    }
    return SUCCEEDED(hr);
}

namespace
{
void ResetSingleShadows(void)
{
    LastFVF = ~(uintptr_t)0;
    LastVertexDeclaration = GED3D9UNKNOWNPOINTER;
    LastVertexShader = GED3D9UNKNOWNPOINTER;
    LastPixelShader = GED3D9UNKNOWNPOINTER;
    _geD3D9LastIndexBufferUsed = GED3D9UNKNOWNPOINTER;
    for (StreamShadow &stream : LastStreams)
    {
        stream.vertexBuffer = GED3D9UNKNOWNPOINTER;
        stream.offset = 0;
        stream.stride = 0;
    }
    LastWorldIsIdentity = FALSE;
}

void EmptyTransformCache(void)
{
    for (D3DMATRIX *&entry : LastMatrixUsed)
    {
        if (entry != NULL)
        {
            GeFreeListFree(MatrixFreeList, entry);
            entry = NULL;
        }
    }
}

// Grows the light array to index + 1 zeroed, disabled records.
BOOL EnsureLightRecord(GeInt32 index)
{
    if (index < NumLights)
    {
        return TRUE;
    }
    const GeInt32 count = index + 1;
    LightRecord *grown = (LightRecord *)(LightsCache == NULL
                                             ? GeMalloc((size_t)count * sizeof(LightRecord), MEMHINTDRIVER)
                                             : GeRealloc(LightsCache, (size_t)count * sizeof(LightRecord),
                                                         MEMHINTDRIVER | geMEMHINTGROWABLE));
    if (grown == NULL)
    {
        return FALSE;
    }
    std::memset(grown + NumLights, 0, (size_t)(count - NumLights) * sizeof(LightRecord));
    LightsCache = grown;
    NumLights = count;
    return TRUE;
}

BOOL SendLight(GeInt32 index, const D3DLIGHT9 *light)
{
    if (!EnsureLightRecord(index))
    {
        return FALSE;
    }
    LightsCache[index].light = *light;
    LightsCache[index].set = TRUE;
    HRESULT hr = GED3D9CHECK(_GeD3DDevice->SetLight((DWORD)index, light),
                             "IDirect3DDevice9_SetLight (_GeD3DDevice, index, d3dLight)");
    return SUCCEEDED(hr);
}
} // namespace

// d3d9shader.cpp - device resources the pipelines create through the driver:
// index buffers, the vertex-declaration cache (one shared declaration per
// element list, recreated after its last release) and vertex and pixel
// shaders with their constants.
#include "driver/d3d9/d3d9cache.h"

#include "driver/d3d9/d3d9error.h"

#include <cstring>

// Module state.
namespace
{
// Creates the device resources the pipelines ask the driver for: 16- and 32-bit index buffers,
// vertex and pixel shaders with their float constants, and vertex declarations shared through a
// cache. The cache is a growable array of records. Each record holds a declaration and its own
// copy of the element list that made it, end marker included, and lookups compare lists byte for
// byte. _gpD3D9FindVertexDeclaration hands out one reference per call and
// GeD3D9DeleteVertexDeclaration takes one back, clearing the record at zero so the next lookup
// recreates it. D3D9VertexDeclarationCacheClose releases whatever remains and frees the array.
constexpr GeUInt32 MAXDECLARATIONELEMENTS = 20;
// The record array grows by this many entries at a time, so capacity goes 0, 16, 32 and so on.
constexpr GeInt32 DECLARATIONGROWTH = 16;
constexpr GeUInt32 MEMHINTDRIVER = 0x30411;

// One cache entry. vertexdeclaration becomes NULL after its last release while elements is kept,
// so a later lookup of the same list recreates the declaration in this record.
struct DeclarationRecord
{
    IDirect3DVertexDeclaration9 *vertexdeclaration;
    // Counts the end marker as well, so three elements plus D3DDECL_END are stored as 4.
    GeUInt32 numElements;
    // Owned copy of the list, freed only by D3D9VertexDeclarationCacheClose.
    D3DVERTEXELEMENT9 *elements;
};

// Records in use, always at most MaxVertexDeclarations, which is the allocated capacity of
// VertexDeclarations.
GeInt32 NumVertexDeclarations;
GeInt32 MaxVertexDeclarations;
DeclarationRecord *VertexDeclarations;
} // namespace

BOOL GeD3D9IndexBufferCreate(GeUInt32 numIndices, IDirect3DIndexBuffer9 **indexBuffer)
{
    if (indexBuffer == NULL)
    {
        GED3D9ASSERTTEXT("indexBuffer");
        return FALSE;
    }
    // The size is two bytes per index, so 300 indices give 600 bytes. The buffer is write-only and
    // in the managed pool, and the result reports only whether the device call succeeded.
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
    // Same as the 16-bit version but with four bytes per index and D3DFMT_INDEX32, so 300 indices
    // give 1200 bytes.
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
    // Counts up to and including the first element whose Type is D3DDECLTYPE_UNUSED, so the
    // comparison and the stored copy cover the terminator too. For example, position, normal,
    // texcoord and the end marker give 4 elements and 32 bytes.
    GeUInt32 numelements = 1;
    while (elements[numelements - 1].Type != D3DDECLTYPE_UNUSED)
    {
        numelements++;
    }
    // The limit is only asserted; the lookup continues with the full count.
    if (!(numelements <= MAXDECLARATIONELEMENTS))
    {
        GED3D9ASSERTTEXT("numelements <= 20");
    }
    const size_t bytes = numelements * sizeof(D3DVERTEXELEMENT9);

    // This is a linear search. A match needs the same count and identical bytes, so lists that
    // differ only in element order get separate records.
    for (GeInt32 n = 0; n < NumVertexDeclarations; n++)
    {
        DeclarationRecord *record = &VertexDeclarations[n];
        if (record->numElements == numelements && std::memcmp(record->elements, elements, bytes) == 0)
        {
            // A record released to zero is recreated from its stored copy; a live one gets an
            // AddRef. Each successful call therefore gives the caller one reference to return
            // through GeD3D9DeleteVertexDeclaration.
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
            // FALSE here means the recreation failed. The record keeps a NULL declaration and the
            // next lookup tries again.
            return *vertexdeclaration != NULL;
        }
    }

    // Room is made before the device call, so a failed allocation leaves the cache unchanged and
    // creates nothing.
    if (NumVertexDeclarations >= MaxVertexDeclarations)
    {
        const GeInt32 capacity = MaxVertexDeclarations + DECLARATIONGROWTH;
        const size_t size = (size_t)capacity * sizeof(DeclarationRecord);
        DeclarationRecord *grown =
            (DeclarationRecord *)(VertexDeclarations == NULL
                                      ? GeMalloc(size, MEMHINTDRIVER | geMEMHINTGROWABLE)
                                      : GeRealloc(VertexDeclarations, size, MEMHINTDRIVER | geMEMHINTGROWABLE));
        // On failure the old array stays valid and still belongs to VertexDeclarations.
        if (grown == NULL)
        {
            *vertexdeclaration = NULL;
            return FALSE;
        }
        VertexDeclarations = grown;
        MaxVertexDeclarations = capacity;
    }
    // The new declaration's single reference is shared by the caller and the record; no AddRef is
    // taken for the cache.
    HRESULT hr = GED3D9CHECK(_GeD3DDevice->CreateVertexDeclaration(elements, vertexdeclaration),
                             "IDirect3DDevice9_CreateVertexDeclaration(_GeD3DDevice, elements, "
                             "(IDirect3DVertexDeclaration9**)vertexdeclaration)");
    if (FAILED(hr))
    {
        *vertexdeclaration = NULL;
        return FALSE;
    }
    // The record keeps its own copy of the list for later comparisons and for recreating the
    // declaration.
    D3DVERTEXELEMENT9 *copy = (D3DVERTEXELEMENT9 *)GeMalloc(bytes, MEMHINTDRIVER);
    if (copy == NULL)
    {
        // Handed out uncached: the caller's reference stays valid.
        return TRUE;
    }
    std::memcpy(copy, elements, bytes);
    // Room is guaranteed by the growth step above.
    DeclarationRecord *record = &VertexDeclarations[NumVertexDeclarations++];
    record->vertexdeclaration = *vertexdeclaration;
    record->numElements = numelements;
    record->elements = copy;
    return TRUE;
}

// Finds the record by pointer and releases one reference. At zero the record's pointer is cleared
// but its elements stay for recreation. A pointer held by no record is left untouched and nothing
// is released.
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

// Releases each live declaration until its count reaches zero, whatever references callers still
// hold. It then frees every element copy and the array and zeroes both counts, so the next lookup
// starts a new cache.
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

// The token stream is passed to the device as it is. D3D9ForgetVertexShader runs only after a
// successful creation; pixel shader creation has no such step.
BOOL GeD3D9CreateVertexShader(const GeUInt32 *function, IDirect3DVertexShader9 **shader)
{
    HRESULT hr = GED3D9CHECK(_GeD3DDevice->CreateVertexShader((const DWORD *)function, shader),
                             "IDirect3DDevice9_CreateVertexShader(_GeD3DDevice, (const DWORD *)function, "
                             "(LPVERTEXSHADER *)shader)");
    if (FAILED(hr))
    {
        return FALSE;
    }
    D3D9ForgetVertexShader();
    return TRUE;
}

// Drops one reference; shader must not be NULL.
void GeD3D9DeleteVertexShader(IDirect3DVertexShader9 *shader)
{
    shader->Release();
}

// constantCount counts four-float registers, so constantData holds 4 × constantCount values. Both
// bounds are only asserted and the device call is made either way. With 256 registers, address 250
// and count 8 reach 258 and assert.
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

// Unlike the vertex version, the register range is not checked against the caps before the device
// call.
void _geD3D9SetPixelShaderConstant(GeUInt32 registerAddress, const GeReal *constantData, GeUInt32 constantCount)
{
    GED3D9CHECK(_GeD3DDevice->SetPixelShaderConstantF(registerAddress, constantData, constantCount),
                "IDirect3DDevice9_SetPixelShaderConstantF(_GeD3DDevice, registerAddress, constantData, "
                "constantCount)");
}

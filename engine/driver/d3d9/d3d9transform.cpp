// d3d9transform.cpp - the transform shadows: one copy of the last matrix sent
// per Direct3D transform state (taken from a free list of matrices), compared
// word for word before a new one is sent, and the world-is-identity flag that
// lets engine matrices flagged as the identity skip the comparison.
#include "driver/d3d9/d3d9cache.h"

#include "driver/d3d9/d3d9error.h"
#include "plcore/gematrix.h"

#include <cstring>

// Module state.
namespace
{
// Keeps a shadow of the last matrix sent to the device for each transform state, so a repeated
// matrix costs a byte comparison instead of a device call. Shadows come from MatrixFreeList and
// are allocated on first use. D3D9TransformCacheReset must run before GeD3D9SetTransformWorld,
// since it creates the list and the world shadow that function requires. LastWorldIsIdentity lets
// GeD3D9SetTransformWorld skip identity-flagged engine matrices without building or comparing
// anything. GeD3D9SetTransform keeps that flag in step when it sets the world state.
constexpr GeUInt32 IDENTITYFLAG = 0x20000;
constexpr GeUInt32 MEMHINTDRIVER = 0x30411;

const D3DMATRIX IdentityMatrix = {{{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f,
                                    0.0f, 0.0f, 0.0f, 1.0f}}};

// Indexed by transform state; an entry is NULL until that state is first set and again after the
// cache is emptied.
D3DMATRIX *LastMatrixUsed[MAX_TRANSFORMSTATES];
GeFreeList *MatrixFreeList;
// TRUE only when the world state was last set, through these functions, from a NULL or
// identity-flagged matrix.
BOOL LastWorldIsIdentity;
// Only the first three columns are written; the fourth stays (0, 0, 0, 1).
D3DMATRIX WorldStaging = {{{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            0.0f, 1.0f}}};

void EmptyTransformCache(void);
} // namespace

// A NULL matrix sends the identity. The shadow is allocated on first use of a state and updated
// before the device call. If that allocation fails, the function returns FALSE without calling the
// device.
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
    // Only a NULL matrix marks the world as identity. An explicit identity matrix leaves the flag
    // FALSE and does not enable the identity fast path.
    if (state == D3DTS_WORLD)
    {
        LastWorldIsIdentity = (matrix == NULL);
    }
    return SUCCEEDED(hr);
}

// Answers from the shadow, so a state never set, out of range or emptied reads back as the
// identity.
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

// Needs the world shadow made by D3D9TransformCacheReset. A NULL or identity-flagged matrix is
// answered from LastWorldIsIdentity alone, with no comparison.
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
    // right, up, at and pos become rows 0 to 3, filling only the first three columns.
    const GeV3d *rows[4] = {&matrix->right, &matrix->up, &matrix->at, &matrix->pos};
    for (int r = 0; r < 4; r++)
    {
        WorldStaging.m[r][0] = rows[r]->x;
        WorldStaging.m[r][1] = rows[r]->y;
        WorldStaging.m[r][2] = rows[r]->z;
    }
    // When the last world was the identity, the matrix is sent without comparing, so the flag is
    // always cleared by a real device call.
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

// Creates the free list once, returns every shadow to it and purges it, then gives the world state
// a fresh shadow holding the identity. LastWorldIsIdentity stays FALSE, so the first identity
// world request still reaches the device.
void D3D9TransformCacheReset(void)
{
    LastWorldIsIdentity = FALSE;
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

// Shadows go back to the list before it is destroyed, and a later reset creates a new list.
void D3D9TransformCacheClose(void)
{
    EmptyTransformCache();
    if (MatrixFreeList != NULL)
    {
        GeFreeListDestroy(MatrixFreeList);
        MatrixFreeList = NULL;
    }
}

namespace
{
void EmptyTransformCache(void)
{
    // Needs MatrixFreeList whenever any entry is set. Entries are cleared so that later transform
    // calls allocate new shadows.
    for (D3DMATRIX *&entry : LastMatrixUsed)
    {
        if (entry != NULL)
        {
            GeFreeListFree(MatrixFreeList, entry);
            entry = NULL;
        }
    }
}
} // namespace

// ptankd3d9.cpp - particle tanks on Direct3D 9: each render writes the active
// particles straight into a fresh range of the driver's dynamic vertex ring,
// as quads (four vertices each, drawn through one shared index buffer in
// batches that stay within 16-bit indices) or, where the device and the
// tank's fields allow, as point sprites (one vertex each).
#include <cstring>

#include "driver/common/gerenderstate.h"
#include "driver/d3d9/d3d9cache.h"
#include "driver/d3d9/d3d9gerendstate.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "driver/d3d9/d3d9vertexbuffer.h"
#include "plugin/ptank/ptankimpl.h"
#include "world/bageomet.h"
#include "world/pipe/p2/d3d9/D3D9lights.h"

// Quads per batch: 65532 vertices, 32766 triangles from index 0.
#define PTANKBATCHVERTICES 65532u
// Point batches need no index buffer and are capped at 65535 vertices each; 70000 active points
// draw as 65535 and then 4465.
#define PTANKBATCHPOINTS 65535u
// Geometry flags: positions; with normals also lit and tinted by the material.
#define PTANKGEOMETRYPOSITIONS 0x2u
#define PTANKGEOMETRYNORMALS 0x72u

// Module state.
static GeReal maxPointSize = 0.0f;
// Filled by PTankOpen along with maxPointSize. It is TRUE when vertices may carry their own point
// size, which lets Create accept the SIZE field for sprites. Until PTankOpen runs, maxPointSize
// stays 0 and every sprite request falls back to quads.
static BOOL perVertexPointSize = FALSE;
// One index buffer serves every quad tank. It is only grown, to the largest maxPCount asked for,
// and its length in indices is kept beside it. PTankClose clears both.
IDirect3DIndexBuffer9 *gpTankD3D9IndexBuffer = NULL;
static GeInt32 indexBufferSize = 0;
// The buffer and first vertex of the latest lock, written by PTankLockVertices and read by the
// next render and by InsEnding. After a failed lock the buffer is NULL, so the unlock is skipped.
static IDirect3DVertexBuffer9 *vertexBuffer = NULL;
static GeUInt32 baseVertex = 0;
// Written by whichever setup callback ran last and read by the render and the sprite writers. A
// tank's render must therefore follow its own instancing, with no other tank's setup in between.
BOOL gpTankD3D9UsePointSprites = FALSE;

static void gpPTankD3D9InsSetup(GpPTankInstanceState *state, GpAtomic *atomic,
                                GpPTankPublicData *data, GeInt32 actPCount, GeUInt32 instFlags);
static void gpPTankD3D9InsSetup_spr(GpPTankInstanceState *state, GpAtomic *atomic,
                                    GpPTankPublicData *data, GeInt32 actPCount, GeUInt32 instFlags);
static void gpPTankD3D9InsEnding(GpPTankInstanceState *state, GpAtomic *atomic,
                                 GpPTankPublicData *data, GeInt32 actPCount, GeUInt32 instFlags);
static void gpPTankD3D9InsPosNCCSNR_spr(GpPTankLockStruct *, const GeV3d *, const GeV3d *, GeInt32, GpPTankPublicData *);
static void gpPTankD3D9InsPosCCCSNR_spr(GpPTankLockStruct *, const GeV3d *, const GeV3d *, GeInt32, GpPTankPublicData *);
static void gpPTankD3D9InsPosNCPSNR_spr(GpPTankLockStruct *, const GeV3d *, const GeV3d *, GeInt32, GpPTankPublicData *);
static void gpPTankD3D9InsPosCCPSNR_spr(GpPTankLockStruct *, const GeV3d *, const GeV3d *, GeInt32, GpPTankPublicData *);
static void gpPTankD3D9InsNormals_spr(GpPTankLockStruct *dst, GeInt32 pCount, GpPTankPublicData *data);
static void gpPTankD3D9InsColor_spr(GpPTankLockStruct *dst, GeInt32 pCount, GpPTankPublicData *data);
static BOOL PTankQuadIndices(GeInt32 maxPCount);
static GeUInt32 PTankLayout(GeUInt32 geometryFlags, BOOL sprites, BOOL spriteSize, GeUInt32 *fvf);

// Only caches device caps; nothing is allocated here.
void *PTankOpen(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    const D3DCAPS9 *caps = GeD3D9GetCaps();
    maxPointSize = caps->MaxPointSize;
    perVertexPointSize = (caps->FVFCaps & D3DFVFCAPS_PSIZE) != 0;
    return instance;
}

// Drops the shared index buffer; the next quad tank to be created rebuilds it from nothing.
void *PTankClose(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    if (gpTankD3D9IndexBuffer)
        gpTankD3D9IndexBuffer->Release();
    gpTankD3D9IndexBuffer = NULL;
    indexBufferSize = 0;
    return instance;
}

BOOL gpPTankD3D9Create(GpAtomic *atomic, GpPTankPublicData *data, GeInt32 maxPCount,
                       GeUInt32 dataFlags, GeUInt32 platFlags)
{
    // Normals bring lighting. Any colour source, whether per particle, per vertex or constant per
    // vertex, makes the vertices carry a diffuse colour.
    GeUInt32 flags = (dataFlags & gpPTANKDFLAGNORMAL) ? PTANKGEOMETRYNORMALS : PTANKGEOMETRYPOSITIONS;
    if (dataFlags & (gpPTANKDFLAGCOLOR | gpPTANKDFLAGVTXCOLOR | gpPTANKDFLAGCNSVTXCOLOR))
        flags |= gpGEOMETRYPRELITCOLOURS;

    BOOL sprites = FALSE;
    // Sprites need a device point size above 1 and only fields a single point can show. SIZE
    // passes only with per-vertex point sizes. Any refusal prints a message and falls back to
    // quads rather than failing.
    if (platFlags & gpPTANKPFLAGPOINTSPRITE)
    {
        GeUInt32 allowed = gpPTANKDFLAGPOSITION | gpPTANKDFLAGCOLOR | gpPTANKDFLAGNORMAL |
                           gpPTANKDFLAGCNSVTX2TEXCOORDS | gpPTANKDFLAGCNSCENTER |
                           gpPTANKDFLAGFIELDARRAYS | gpPTANKDFLAGRECORDS;
        if (perVertexPointSize)
            allowed |= gpPTANKDFLAGSIZE;
        if (!(maxPointSize > 1.0f))
            GEMESSAGE("Point Sprites not supported by current 3D Hardware");
        else if (dataFlags & ~allowed)
            GEMESSAGE("dataFlag not valid for Point Sprites");
        else
            sprites = TRUE;
    }
    // Only quads carry texture coordinates.
    if (!sprites)
        flags |= gpWORLDTEXTURED;

    GpGeometry *geometry = GpGeometryCreateSpace(1.0f);
    GpMaterial *material = GpMaterialCreate();
    // On any failure, whatever was created is destroyed and the atomic is left without geometry.
    if (!geometry || !material || _gpMaterialListAppendMaterial(&geometry->matList, material) < 0)
    {
        if (geometry)
            GpGeometryDestroy(geometry);
        if (material)
            GpMaterialDestroy(material);
        return FALSE;
    }
    GpGeometrySetFlags(geometry, flags);
    const GpSurfaceProperties props = {0.3f, 1.0f, 1.0f};
    GpMaterialSetSurfaceProperties(material, &props);
    GpAtomicSetGeometry(atomic, geometry, 0);
    GpGeometryDestroy(geometry);
    GpMaterialDestroy(material);

    // Quads need the shared index buffer to cover maxPCount particles, so failing to build it
    // fails the whole creation. Sprites skip it.
    if (!sprites && !PTankQuadIndices(maxPCount))
        return FALSE;
    // Opaque black is the starting constant colour, copied into the material so both agree.
    data->cColor = {0, 0, 0, 255};
    GpMaterialSetColor(GpGeometryGetMaterial(GpAtomicGetGeometry(atomic), 0), &data->cColor);

    // The generic instancing callbacks are chosen first. The D3D9 ones then replace setup and
    // ending, and for sprites they also replace the writers below.
    _gpPTankGENInstanceSelectCB(atomic);
    GpPTankData *tank = _gpPTankGetData(atomic);
    tank->insEndingCB = gpPTankD3D9InsEnding;
    if (!sprites)
    {
        tank->insSetupCB = gpPTankD3D9InsSetup;
        return TRUE;
    }
    tank->insSetupCB = gpPTankD3D9InsSetup_spr;
    // Each generic position writer maps to the sprite writer with the same centre and size choice;
    // any other writer has no sprite form.
    if (tank->insPosCB == gpPTankGENInsPosNCCSNR)
        tank->insPosCB = gpPTankD3D9InsPosNCCSNR_spr;
    else if (tank->insPosCB == gpPTankGENInsPosCCCSNR)
        tank->insPosCB = gpPTankD3D9InsPosCCCSNR_spr;
    else if (tank->insPosCB == gpPTankGENInsPosNCPSNR)
        tank->insPosCB = gpPTankD3D9InsPosNCPSNR_spr;
    else if (tank->insPosCB == gpPTankGENInsPosCCPSNR)
        tank->insPosCB = gpPTankD3D9InsPosCCPSNR_spr;
    else
        GEASSERT(FALSE && "Not supported point sprites instance funtion.");
    // A normal writer is kept only if the generic choice had one. Colours switch only from the
    // per-particle writer; other colour writers stay as chosen.
    tank->insNormalsCB = tank->insNormalsCB ? gpPTankD3D9InsNormals_spr : NULL;
    if (tank->insColorsCB == gpPTankGENInsColorPP)
        tank->insColorsCB = gpPTankD3D9InsColor_spr;
    // Sprites carry no texture coordinates.
    tank->insUVCB = NULL;
    return TRUE;
}

BOOL gpPTankD3D9RenderCallBack(GpAtomic *atomic, GpPTankPublicData *data, GeInt32 actPCount)
{
    GpGeometry *geometry = GpAtomicGetGeometry(atomic);
    const GeUInt32 geometryFlags = GpGeometryGetFlags(geometry);
    const BOOL sprites = gpTankD3D9UsePointSprites;
    GeUInt32 fvf = 0;
    // The stride must match what setup locked. Both derive it through PTankLayout from the same
    // geometry flags, sprite choice and SIZE flag.
    const GeUInt32 stride = PTankLayout(geometryFlags, sprites,
                                        (data->format.dataFlags & gpPTANKDFLAGSIZE) != 0, &fvf);
    GpMaterial *material = GpGeometryGetMaterial(geometry, 0);
    GeTexture *texture = GpMaterialGetTexture(material);

    // Lighting is read after the default lighting callback has set it. The shade mode is saved so
    // it can be restored once drawing is done.
    _geD3D9AtomicDefaultLightingCallback(atomic);
    GeD3D9SetTransformWorld(NULL);
    DWORD lighting = FALSE, shadeMode = D3DSHADE_GOURAUD;
    GeD3D9GetRenderState(D3DRS_LIGHTING, &lighting);
    GeD3D9GetRenderState(D3DRS_SHADEMODE, &shadeMode);
    GeD3D9SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);
    // With a texture, stage 0 multiplies the texel by arg2 for both colour and alpha; without one,
    // it passes arg2 through unchanged.
    const GeUInt32 op = texture ? D3DTOP_MODULATE : D3DTOP_SELECTARG2;
    const BOOL prelit = (geometryFlags & gpGEOMETRYPRELITCOLOURS) != 0;
    // Unlit and without vertex colours, the constant colour is fed in as the texture factor.
    // Otherwise, lit or prelit vertices supply the diffuse value.
    const GeUInt32 arg2 = (!lighting && !prelit) ? D3DTA_TFACTOR : D3DTA_DIFFUSE;
    if (!lighting && !prelit)
    {
        const GeRGBA &c = data->cColor;
        // Packed as ARGB: alpha 255, red 255, green 0, blue 0 gives 0xFFFF0000.
        GeD3D9SetRenderState(D3DRS_TEXTUREFACTOR, (GeUInt32)c.alpha << 24 | (GeUInt32)c.red << 16 |
                                                      (GeUInt32)c.green << 8 | c.blue);
        GeD3D9SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    }
    else if (!lighting &&
             !(data->format.dataFlags & (gpPTANKDFLAGVTXCOLOR | gpPTANKDFLAGCNSVTXCOLOR)))
        GeD3D9SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    GeD3D9SetTextureStageState(0, D3DTSS_COLOROP, op);
    GeD3D9SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    GeD3D9SetTextureStageState(0, D3DTSS_COLORARG2, arg2);
    GeD3D9SetTextureStageState(0, D3DTSS_ALPHAOP, op);
    GeD3D9SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    GeD3D9SetTextureStageState(0, D3DTSS_ALPHAARG2, arg2);
    GeD3D9SetRenderState(D3DRS_CLIPPING, TRUE);
    _geD3D9SetPixelShader(NULL);
    _geD3D9SetVertexShader(NULL);
    _geD3D9SetFVF(fvf);
    GeD3D9SetTexture(texture, 0);

    // Blend modes are swapped in only with vertex alpha, and restored at the end. The vertex-alpha
    // enable itself is set on every render and not restored.
    void *srcBlend = NULL, *dstBlend = NULL;
    if (data->vertexAlphaBlend)
    {
        GeRenderStateGet(geRENDERSTATESRCBLEND, &srcBlend);
        GeRenderStateGet(geRENDERSTATEDESTBLEND, &dstBlend);
        GeRenderStateSet(geRENDERSTATESRCBLEND, (void *)(GeUIntPtr)data->srcBlend);
        GeRenderStateSet(geRENDERSTATEDESTBLEND, (void *)(GeUIntPtr)data->dstBlend);
    }
    GeRenderStateSet(geRENDERSTATEVERTEXALPHAENABLE, (void *)(GeUIntPtr)data->vertexAlphaBlend);
    // Lit tanks hand the material's surface properties and colour to the fixed pipeline.
    if (lighting)
        GeD3D9SetSurfaceProperties((const GeSurfaceProperties *)&material->surfaceProps,
                                   &material->color, geometryFlags);
    GeD3D9SetStreamSource(0, vertexBuffer, 0, stride);

    if (!sprites)
    {
        // For 20000 particles this is 80000 vertices: one batch of 65532 vertices (32766
        // triangles), then 14468 vertices (7234 triangles).
        GeUInt32 remaining = (GeUInt32)actPCount * 4;
        GeUInt32 base = baseVertex;
        if (gpTankD3D9IndexBuffer)
        {
            // Each batch starts at index 0 and moves the base vertex instead, so no index read
            // exceeds 65531.
            GeD3D9SetIndices(gpTankD3D9IndexBuffer);
            while (remaining > PTANKBATCHVERTICES)
            {
                _geD3D9DrawIndexedPrimitive(D3DPT_TRIANGLELIST, (GeInt32)base, 0, PTANKBATCHVERTICES, 0,
                                            PTANKBATCHVERTICES / 2);
                base += PTANKBATCHVERTICES;
                remaining -= PTANKBATCHVERTICES;
            }
            _geD3D9DrawIndexedPrimitive(D3DPT_TRIANGLELIST, (GeInt32)base, 0, remaining, 0, remaining / 2);
        }
        else
            GEASSERT(gpTankD3D9IndexBuffer != NULL);
    }
    else
    {
        // Float render states take the float's bit pattern; memcpy copies it without aliasing
        // casts.
        const GeReal zero = 0.0f, half = 0.5f;
        DWORD bits;
        GeD3D9SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
        // With scale A and B at 0 and C at 0.5, Direct3D multiplies the size by 1/sqrt(0.5·d²), so
        // sprites shrink with eye distance d. The constant size's x is the base size, clamped to
        // 0..maxPointSize.
        GeD3D9SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
        memcpy(&bits, &data->cSize.x, 4);
        GeD3D9SetRenderState(D3DRS_POINTSIZE, bits);
        memcpy(&bits, &zero, 4);
        GeD3D9SetRenderState(D3DRS_POINTSIZE_MIN, bits);
        memcpy(&bits, &maxPointSize, 4);
        GeD3D9SetRenderState(D3DRS_POINTSIZE_MAX, bits);
        memcpy(&bits, &zero, 4);
        GeD3D9SetRenderState(D3DRS_POINTSCALE_A, bits);
        GeD3D9SetRenderState(D3DRS_POINTSCALE_B, bits);
        memcpy(&bits, &half, 4);
        GeD3D9SetRenderState(D3DRS_POINTSCALE_C, bits);
        GeUInt32 remaining = (GeUInt32)actPCount;
        GeUInt32 base = baseVertex;
        // 70000 points draw as 65535 and then 4465, each batch starting where the last ended in
        // the ring.
        while (remaining > PTANKBATCHPOINTS)
        {
            _geD3D9DrawPrimitive(D3DPT_POINTLIST, base, PTANKBATCHPOINTS);
            base += PTANKBATCHPOINTS;
            remaining -= PTANKBATCHPOINTS;
        }
        _geD3D9DrawPrimitive(D3DPT_POINTLIST, base, remaining);
        // Sprite states are switched off so later point draws are unaffected.
        GeD3D9SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
        GeD3D9SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
    }
    // The shade mode is restored in both paths, whichever branch changed it.
    GeD3D9SetRenderState(D3DRS_SHADEMODE, shadeMode);
    if (data->vertexAlphaBlend)
    {
        GeRenderStateSet(geRENDERSTATESRCBLEND, srcBlend);
        GeRenderStateSet(geRENDERSTATEDESTBLEND, dstBlend);
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Internal helpers

// The vertex size and format of a layout: position, normal, point size,
// colour and texture coordinates as present.
static GeUInt32 PTankLayout(GeUInt32 geometryFlags, BOOL sprites, BOOL spriteSize, GeUInt32 *fvf)
{
    // Bytes in order: position 12, normal 12, point size 4, diffuse 4, one UV pair 8. A lit,
    // coloured, textured quad vertex is 12+12+4+8 = 36 bytes; a sprite vertex with normal, size
    // and colour is 32.
    GeUInt32 stride = 12;
    *fvf = D3DFVF_XYZ;
    if (geometryFlags & gpGEOMETRYVERTEXNORMALS)
    {
        stride += 12;
        *fvf |= D3DFVF_NORMAL;
    }
    if (sprites && spriteSize)
    {
        stride += 4;
        *fvf |= D3DFVF_PSIZE;
    }
    if (geometryFlags & gpGEOMETRYPRELITCOLOURS)
    {
        stride += 4;
        *fvf |= D3DFVF_DIFFUSE;
    }
    if (!sprites && (geometryFlags & gpWORLDTEXTURED))
    {
        stride += 8;
        *fvf |= D3DFVF_TEX1;
    }
    return stride;
}

// Points the state's destinations into a locked range of the ring.
static void PTankLockVertices(GpPTankInstanceState *state, GeUInt32 geometryFlags, BOOL sprites,
                              BOOL spriteSize, GeUInt32 numVertices)
{
    GeUInt32 fvf;
    const GeUInt32 stride = PTankLayout(geometryFlags, sprites, spriteSize, &fvf);
    void *data = NULL;
    // Locks numVertices at this stride in the driver's dynamic ring. The buffer and base vertex it
    // returns go into the globals the render draws from.
    if (!GeD3D9DynamicVertexBufferLock(stride, numVertices, &vertexBuffer, &data, &baseVertex))
    {
        vertexBuffer = NULL;
        return;
    }
    GeUInt8 *vertex = (GeUInt8 *)data;
    GeUInt32 offset = 0;
    // Offsets follow PTankLayout field by field, so any change there must be made here too.
    state->dstPositions = {vertex, (GeInt32)stride};
    offset += 12;
    if (geometryFlags & gpGEOMETRYVERTEXNORMALS)
    {
        // A destination is set only for fields setup asked for, but the offset still advances so
        // later fields land in the right place.
        if (state->normals)
            state->dstNormals = {vertex + offset, (GeInt32)stride};
        offset += 12;
    }
    // The point-size slot is skipped here; the sprite position writer fills it itself.
    if (sprites && spriteSize)
        offset += 4;
    if (geometryFlags & gpGEOMETRYPRELITCOLOURS)
    {
        if (state->colors)
            state->dstColors = {vertex + offset, (GeInt32)stride};
        offset += 4;
    }
    if (!sprites && (geometryFlags & gpWORLDTEXTURED) && state->texCoords)
        state->dstTexCoords = {vertex + offset, (GeInt32)stride};
}

static void gpPTankD3D9InsSetup(GpPTankInstanceState *state, GpAtomic *atomic,
                                GpPTankPublicData *data, GeInt32 actPCount, GeUInt32 /*instFlags*/)
{
    GpGeometry *geometry = GpAtomicGetGeometry(atomic);
    GeUInt32 flags = GpGeometryGetFlags(geometry);
    // Texturing follows whether the material has a texture now, so setting or clearing one after
    // creation changes the layout at the next instancing.
    if (GpMaterialGetTexture(GpGeometryGetMaterial(geometry, 0)))
        flags |= gpWORLDTEXTURED;
    else
        flags &= ~(GeUInt32)gpWORLDTEXTURED;
    GpGeometrySetFlags(geometry, flags);
    // The whole range is written afresh every time.
    state->positions = TRUE;
    state->normals = (flags & gpGEOMETRYVERTEXNORMALS) != 0;
    state->colors = (flags & gpGEOMETRYPRELITCOLOURS) != 0;
    state->texCoords = (flags & gpWORLDTEXTURED) != 0;
    // These axes are handed to the position writer to span each particle's corners.
    _gpPTankGENBillboardAxes(data, &state->right, &state->up);
    // Four vertices per particle: 200 active particles lock 800.
    PTankLockVertices(state, flags, FALSE, FALSE, (GeUInt32)actPCount * 4);
    // Tells the render callback to draw this tank as quads.
    gpTankD3D9UsePointSprites = FALSE;
}

static void gpPTankD3D9InsSetup_spr(GpPTankInstanceState *state, GpAtomic *atomic,
                                    GpPTankPublicData *data, GeInt32 actPCount, GeUInt32 /*instFlags*/)
{
    GpGeometry *geometry = GpAtomicGetGeometry(atomic);
    // Texturing is cleared even when the material has a texture, so both the layout and the render
    // drop texture coordinates.
    const GeUInt32 flags = GpGeometryGetFlags(geometry) & ~(GeUInt32)gpWORLDTEXTURED;
    GpGeometrySetFlags(geometry, flags);
    state->positions = TRUE;
    state->normals = (flags & gpGEOMETRYVERTEXNORMALS) != 0;
    state->colors = (flags & gpGEOMETRYPRELITCOLOURS) != 0;
    // One vertex per particle; the size slot exists only when the tank has the SIZE field.
    PTankLockVertices(state, flags, TRUE, (data->format.dataFlags & gpPTANKDFLAGSIZE) != 0,
                      (GeUInt32)actPCount);
    gpTankD3D9UsePointSprites = TRUE;
}

static void gpPTankD3D9InsEnding(GpPTankInstanceState * /*state*/, GpAtomic * /*atomic*/,
                                 GpPTankPublicData * /*data*/, GeInt32 /*actPCount*/,
                                 GeUInt32 /*instFlags*/)
{
    // Unlocks only what PTankLockVertices locked.
    if (vertexBuffer)
        GeD3D9DynamicVertexBufferUnlock(vertexBuffer);
}

// One point per particle: its position (offset by the constant centre) and,
// with SIZE, its width as the point size just after position and normal.
template <bool CENTRE, bool SIZE>
static void InsPosSprite(GpPTankLockStruct *dst, GeInt32 pCount, GpPTankPublicData *data)
{
    GEASSERT(TRUE == gpTankD3D9UsePointSprites);
    const GpPTankLockStruct &positions = data->field[gpPTANKFIELDPOSITION];
    const GpPTankLockStruct &sizes = data->field[gpPTANKFIELDSIZE];
    // The point size sits after the position and, when present, the normal: at byte 24 or 12, as
    // in PTankLayout.
    const GeUInt32 sizeOffset = (data->format.dataFlags & gpPTANKDFLAGNORMAL) ? 24 : 12;
    for (GeInt32 i = 0; i < pCount; i++)
    {
        GeV3d p;
        // Reading through the field's stride serves both the field-array and the record layouts;
        // memcpy needs no alignment.
        memcpy(&p, positions.data + (size_t)i * positions.stride, sizeof(p));
        if (CENTRE)
        {
            // The constant centre is two-dimensional, so only x and y shift.
            p.x += data->cCenter.x;
            p.y += data->cCenter.y;
        }
        memcpy(dst->data, &p, sizeof(p));
        if (SIZE)
            memcpy(dst->data + sizeOffset, sizes.data + (size_t)i * sizes.stride, sizeof(GeReal));
        // One vertex per particle, so the destination moves one stride.
        dst->data += dst->stride;
    }
}

// Right and up go unused, since a sprite has no corners to span.
static void gpPTankD3D9InsPosNCCSNR_spr(GpPTankLockStruct *d, const GeV3d *, const GeV3d *, GeInt32 n, GpPTankPublicData *p) { InsPosSprite<false, false>(d, n, p); }
static void gpPTankD3D9InsPosCCCSNR_spr(GpPTankLockStruct *d, const GeV3d *, const GeV3d *, GeInt32 n, GpPTankPublicData *p) { InsPosSprite<true, false>(d, n, p); }
static void gpPTankD3D9InsPosNCPSNR_spr(GpPTankLockStruct *d, const GeV3d *, const GeV3d *, GeInt32 n, GpPTankPublicData *p) { InsPosSprite<false, true>(d, n, p); }
static void gpPTankD3D9InsPosCCPSNR_spr(GpPTankLockStruct *d, const GeV3d *, const GeV3d *, GeInt32 n, GpPTankPublicData *p) { InsPosSprite<true, true>(d, n, p); }

static void gpPTankD3D9InsNormals_spr(GpPTankLockStruct *dst, GeInt32 pCount, GpPTankPublicData *data)
{
    GEASSERT(TRUE == gpTankD3D9UsePointSprites);
    const GpPTankLockStruct &normals = data->field[gpPTANKFIELDNORMAL];
    // Particle i's normal is read i strides into its field, and one vertex is written per
    // particle.
    for (GeInt32 i = 0; i < pCount; i++, dst->data += dst->stride)
        memcpy(dst->data, normals.data + (size_t)i * normals.stride, sizeof(GeV3d));
}

static void gpPTankD3D9InsColor_spr(GpPTankLockStruct *dst, GeInt32 pCount, GpPTankPublicData *data)
{
    GEASSERT(TRUE == gpTankD3D9UsePointSprites);
    const GpPTankLockStruct &colors = data->field[gpPTANKFIELDCOLOR];
    for (GeInt32 i = 0; i < pCount; i++, dst->data += dst->stride)
    {
        GeRGBA c;
        memcpy(&c, colors.data + (size_t)i * colors.stride, sizeof(c));
        // Reordered into Direct3D's ARGB word: red 255, green 128, blue 0, alpha 255 becomes
        // 0xFFFF8000.
        const GeUInt32 word =
            (GeUInt32)c.alpha << 24 | (GeUInt32)c.red << 16 | (GeUInt32)c.green << 8 | c.blue;
        memcpy(dst->data, &word, 4);
    }
}

// The shared quad index buffer, grown to maxPCount particles: 4i, 4i + 1,
// 4i + 2, 4i, 4i + 2, 4i + 3 (16-bit values, wrapping past 16383
// particles; batches never reach them). Sizes are counted in 64 bits.
static BOOL PTankQuadIndices(GeInt32 maxPCount)
{
    // Six indices per quad: 500 particles need 3000 indices, which is 6000 bytes.
    const GeUInt64 wanted = (GeUInt64)maxPCount * 6;
    // An existing buffer that is large enough is reused, so the buffer only grows.
    if (gpTankD3D9IndexBuffer && (GeUInt64)indexBufferSize >= wanted)
        return TRUE;
    // Keeps the byte size, wanted·2, within a signed 32-bit range, which also keeps the cast to
    // GeInt32 below valid.
    GECHECK(wanted <= 0x7FFFFFFF / 2, FALSE);
    // The old buffer goes first, so a failed creation leaves no buffer and a size of 0.
    if (gpTankD3D9IndexBuffer)
        gpTankD3D9IndexBuffer->Release();
    gpTankD3D9IndexBuffer = NULL;
    indexBufferSize = 0;
    if (!GeD3D9IndexBufferCreate((GeUInt32)wanted, &gpTankD3D9IndexBuffer))
        return FALSE;
    void *data = NULL;
    // On a failed lock the new buffer is released; the size stays 0, so the next call tries again.
    if (FAILED(gpTankD3D9IndexBuffer->Lock(0, (UINT)(wanted * 2), &data, 0)))
    {
        gpTankD3D9IndexBuffer->Release();
        gpTankD3D9IndexBuffer = NULL;
        return FALSE;
    }
    GeUInt16 *indices = (GeUInt16 *)data;
    for (GeInt32 i = 0; i < maxPCount; i++)
    {
        // For i = 2 this gives 8, 9, 10, 8, 10, 11: two triangles sharing the edge from 8 to 10.
        const GeUInt16 base = (GeUInt16)(4 * i);
        const GeUInt16 quad[6] = {base, (GeUInt16)(base + 1), (GeUInt16)(base + 2), base,
                                  (GeUInt16)(base + 2), (GeUInt16)(base + 3)};
        memcpy(indices + 6 * (size_t)i, quad, sizeof(quad));
    }
    gpTankD3D9IndexBuffer->Unlock();
    // Recorded only after a full fill, so a later call can trust it.
    indexBufferSize = (GeInt32)wanted;
    return TRUE;
}

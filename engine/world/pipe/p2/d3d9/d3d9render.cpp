// d3d9render.cpp - drawing an instanced entry. Texture stages are rewritten
// only when the texture / texture-factor combination changes between meshes,
// vertex alpha only when it changes; every state goes through the driver's
// caches. Unlit objects without prelit colours are drawn flat black, keeping
// the cut-outs of textures with alpha.
#include "world/pipe/p2/d3d9/d3d9render.h"

#include "driver/d3d9/d3d9gerendstate.h"
#include "driver/d3d9/d3d9rasterops.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "gecamera.h"
#include "plcore/gedebug.h"
#include "world/baatomic.h"
#include "world/bageomet.h"
#include "world/baworld.h"

namespace
{
// Bits of one mesh's stage setup. Real states only ever use the two low bits, so STAGESTATENONE as
// the starting value of last differs from every state and forces SetStages on the first mesh.
constexpr GeUInt32 STAGESTATETEXTURE = 0x1;
constexpr GeUInt32 STAGESTATEFACTOR = 0x2;
constexpr GeUInt32 STAGESTATENONE = 0x80000000u;
// A material's texture is bound only when the caller's flags carry either textured bit.
constexpr GeUInt32 TEXTUREDFLAGS = gpWORLDTEXTURED | gpWORLDTEXTURED2;

void DrawMesh(const GxD3D9ResEntryHeader *header, const GxD3D9InstanceData *mesh);
void SetStages(GeUInt32 state, GeUInt32 last);
void D3D9DefaultRenderBlack(GxD3D9ResEntryHeader *header, GeUInt32 flags);
} // namespace

// Clipping is turned off only when an atomic's world bounding sphere or a sector's tight box lies
// fully inside the current camera's frustum. An object crossing the frustum, or an unknown type,
// which only asserts and leaves inside FALSE, keeps clipping on. A NULL object or no current
// camera returns early and leaves D3DRS_CLIPPING as it was.
void _geD3D9EnableClippingIfNeeded(void *object, GeUInt8 type)
{
    GECHECK(NULL != object, );
    GeCamera *camera = GeCameraGetCurrentCamera();
    GECHECK(NULL != camera, );
    BOOL inside = FALSE;
    if (type == gxD3D9OBJECTATOMIC)
        inside = GeD3D9CameraIsSphereFullyInsideFrustum(camera,
                                                         GpAtomicGetWorldBoundingSphere((GpAtomic *)object));
    else if (type == gxD3D9OBJECTSECTOR)
        inside = GeD3D9CameraIsBBoxFullyInsideFrustum(camera,
                                                       GpWorldSectorGetTightBBox((GpWorldSector *)object));
    else
        GEASSERT(type == gxD3D9OBJECTATOMIC || type == gxD3D9OBJECTSECTOR);
    GeD3D9SetRenderState(D3DRS_CLIPPING, !inside);
}

// Binds the entry once, then draws its meshes in order. Vertex alpha and the texture stages change
// only where a mesh needs something different from the mesh before it.
void _gxD3D9DefaultRenderCallback(GeResEntry *entry, void *object, GeUInt8 type, GeUInt32 flags)
{
    GxD3D9ResEntryHeader *header = GxD3D9ResEntryGetHeader(entry);
    _geD3D9SetPixelShader(NULL);
    _geD3D9EnableClippingIfNeeded(object, type);
    if (header->indexBuffer)
        GeD3D9SetIndices(header->indexBuffer);
    _geD3D9SetStreams(header->vertexStream, header->useOffsets);
    _geD3D9SetVertexDeclaration(header->vertexDeclaration);

    // With lighting off and no prelit colours the vertices have no colour to show, so the whole
    // entry takes the flat black path instead.
    DWORD lighting = FALSE;
    GeD3D9GetRenderState(D3DRS_LIGHTING, &lighting);
    if (!lighting && !(flags & gpGEOMETRYPRELITCOLOURS))
    {
        D3D9DefaultRenderBlack(header, flags);
        return;
    }

    // Starts from the current state so the first mesh switches vertex alpha only if it needs the
    // other value. Example: the state is on, the material alpha is 255 and the mesh has no vertex
    // alpha, so it is switched off once.
    BOOL vertexAlpha = _geD3D9RenderStateIsVertexAlphaEnable();
    GeUInt32 last = STAGESTATENONE;
    const GxD3D9InstanceData *mesh = GxD3D9ResEntryHeaderGetMeshes(header);
    for (GeUInt32 m = 0; m < header->numMeshes; m++, mesh++)
    {
        const GpMaterial *material = mesh->material;
        // A mesh without material asserts and, in builds that continue, is not drawn.
        if (!material)
        {
            GEASSERT(mesh->material != NULL);
            continue;
        }
        const BOOL needAlpha = material->color.alpha != 255 || mesh->vertexAlpha;
        if (needAlpha != vertexAlpha)
        {
            _geD3D9RenderStateVertexAlphaEnable(needAlpha);
            vertexAlpha = needAlpha;
        }

        GeUInt32 state = 0;
        const GeRGBA &colour = material->color;
        // Unlit meshes get their tint as the texture factor, only when material tint is asked for
        // and the colour is not opaque white. The factor is packed ARGB: red 255, green 128, blue
        // 0 and alpha 255 give 0xFFFF8000. Lit meshes pass the colour through the surface
        // properties instead.
        if (!lighting)
        {
            if ((flags & gpGEOMETRYMATERIALTINT) &&
                (colour.red != 255 || colour.green != 255 || colour.blue != 255 || colour.alpha != 255))
            {
                state |= STAGESTATEFACTOR;
                GeD3D9SetRenderState(D3DRS_TEXTUREFACTOR, (GeUInt32)colour.alpha << 24 |
                                                              (GeUInt32)colour.red << 16 |
                                                              (GeUInt32)colour.green << 8 | colour.blue);
            }
        }
        else
            GeD3D9SetSurfaceProperties((const GeSurfaceProperties *)&material->surfaceProps, &colour, flags);

        // Stage 0's texture is cleared for untextured meshes so the previous mesh's texture does
        // not show through.
        if (material->texture && (flags & TEXTUREDFLAGS))
        {
            GeD3D9SetTexture(material->texture, 0);
            state |= STAGESTATETEXTURE;
        }
        else
            GeD3D9SetTexture(NULL, 0);

        // Example: meshes with states 1, 1, 0 call SetStages twice, for NONE to 1 and for 1 to 0.
        if (state != last)
        {
            SetStages(state, last);
            last = state;
        }
        DrawMesh(header, mesh);
    }
    // Stage 1 is only on in the texture-plus-factor state. If the last mesh left it on, it is
    // turned off here so later draws do not inherit it.
    if (last == (STAGESTATETEXTURE | STAGESTATEFACTOR))
    {
        GeD3D9SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        GeD3D9SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
}

// ---------------------------------------------------------------------------
// Internal helpers

namespace
{
// Indexed draws pass baseIndex as the base vertex added to every index, use a minimum index of 0
// and read numPrimitives primitives from startIndex. Unindexed draws start at vertex baseIndex.
// Every mesh of the entry uses the header's primitive type.
void DrawMesh(const GxD3D9ResEntryHeader *header, const GxD3D9InstanceData *mesh)
{
    _geD3D9SetVertexShader(mesh->vertexShader);
    if (header->indexBuffer)
        _geD3D9DrawIndexedPrimitive((D3DPRIMITIVETYPE)header->primType, (GeInt32)mesh->baseIndex, 0,
                                    mesh->numVertices, mesh->startIndex, mesh->numPrimitives);
    else
        _geD3D9DrawPrimitive((D3DPRIMITIVETYPE)header->primType, mesh->baseIndex, mesh->numPrimitives);
}

// With texture alone, SetStages calls _geD3D9SetStage0Diffuse(TRUE) unless stage 0 is already
// textured. With the factor alone, stage 0 multiplies diffuse colour and alpha by the factor. With
// neither, it calls _geD3D9SetStage0Diffuse(FALSE). With both, it keeps the textured stage 0 and
// adds stage 1, which multiplies stage 0's result by the factor.
void SetStages(GeUInt32 state, GeUInt32 last)
{
    if (state & STAGESTATETEXTURE)
    {
        // Stage 0 is left alone when last already had the texture bit: going from last 3 to state
        // 1 only disables stage 1 below.
        if (last == STAGESTATENONE || !(last & STAGESTATETEXTURE))
        {
            _geD3D9SetStage0Diffuse(TRUE);
        }
    }
    else if (state & STAGESTATEFACTOR)
    {
        GeD3D9SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        GeD3D9SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        GeD3D9SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        GeD3D9SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        GeD3D9SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        GeD3D9SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    }
    else
    {
        _geD3D9SetStage0Diffuse(FALSE);
    }
    if (state == (STAGESTATETEXTURE | STAGESTATEFACTOR))
    {
        GeD3D9SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        GeD3D9SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
        GeD3D9SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        GeD3D9SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        GeD3D9SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
        GeD3D9SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    }
    else if (last == (STAGESTATETEXTURE | STAGESTATEFACTOR))
    {
        GeD3D9SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        GeD3D9SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
}

// Draws every mesh with stage 0 selecting the factor, opaque black, for both colour and alpha,
// flat shaded, undithered and with vertex alpha off. Only the dither and shade modes are saved and
// put back at the end.
void D3D9DefaultRenderBlack(GxD3D9ResEntryHeader *header, GeUInt32 flags)
{
    DWORD dither = 0, shade = 0;
    GeD3D9GetRenderState(D3DRS_DITHERENABLE, &dither);
    GeD3D9GetRenderState(D3DRS_SHADEMODE, &shade);
    _geD3D9RenderStateVertexAlphaEnable(FALSE);
    GeD3D9SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF000000u);
    GeD3D9SetRenderState(D3DRS_DITHERENABLE, FALSE);
    GeD3D9SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    GeD3D9SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    GeD3D9SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    GeD3D9SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    GeD3D9SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    GeD3D9SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    GeD3D9SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    GeD3D9SetTexture(NULL, 0);

    // cutOut tracks whether stage 0 alpha currently multiplies the texture's alpha by the factor's
    // 255, which keeps the holes of alpha textures while the colour stays black. It is set and
    // reset only on transitions between such meshes and the others.
    BOOL cutOut = FALSE;
    const GxD3D9InstanceData *mesh = GxD3D9ResEntryHeaderGetMeshes(header);
    for (GeUInt32 m = 0; m < header->numMeshes; m++, mesh++)
    {
        const GpMaterial *material = mesh->material;
        // Unlike the lit path, a mesh without material is still drawn, just untextured.
        GEASSERT(mesh->material != NULL);
        if (material && material->texture && (flags & TEXTUREDFLAGS) &&
            _geD3D9TextureHasAlpha(material->texture))
        {
            GeD3D9SetTexture(material->texture, 0);
            if (!cutOut)
                GeD3D9SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            cutOut = TRUE;
        }
        else if (cutOut)
        {
            GeD3D9SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            GeD3D9SetTexture(NULL, 0);
            cutOut = FALSE;
        }
        DrawMesh(header, mesh);
    }
    GeD3D9SetRenderState(D3DRS_DITHERENABLE, dither);
    GeD3D9SetRenderState(D3DRS_SHADEMODE, shade);
}
} // namespace

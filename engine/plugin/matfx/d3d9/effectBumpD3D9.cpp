// effectBumpD3D9.cpp - the bump-map render path: an emboss of the bumped
// texture's alpha (the height), drawn once at the mesh's coordinates and once
// at coordinates shifted along the light's direction in each vertex's tangent
// frame. The shifted coordinates are computed per draw from the mesh's own
// vertex buffers (read back, never written) into vertices of the path's
// format in the driver's dynamic vertex ring; two blended passes combine the
// two heights. Indices read back from the device are checked against the
// vertex range before use.
#include <cstring>

#include "driver/common/gerenderstate.h"
#include "driver/d3d9/d3d9gerendstate.h"
#include "driver/d3d9/d3d9rasterops.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "driver/d3d9/d3d9vertexbuffer.h"
#include "gecamera.h"
#include "plcore/gesqrt.h"
#include "plugin/matfx/d3d9/effectPipesD3D9.h"
#include "plugin/matfx/d3d9/effectStagesD3D9.h"
#include "world/balight.h"
#include "world/pipe/p2/d3d9/d3d9vertexdeclaration.h"

#define gpMATFXTEMPHINT (geMEMHINTTEMPORARY | gpMATFXPLUGINID)

// The vertex format set for the ring vertices that the bump passes draw: position, normal, diffuse
// colour and two coordinate sets. The second blended pass switches stage 0 to coordinate set 1,
// where the shifted coordinates sit.
#define MATFXBUMPFVF (D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2)
// Declarations hold fewer elements than this.
#define MATFXMAXELEMENTS 18

// One vertex element of the mesh: where it starts in the locked range.
struct MatFXElement
{
    // Points at vertex 0's copy of this element inside the locked range of its stream. Vertex i is
    // found at data + i * stride.
    const GeUInt8 *data; // NULL: the element is absent
    // The element's declaration type. ReadV3d and ReadV2d copy FLOAT3 and FLOAT2 directly and
    // convert any other type.
    GeUInt32 type;
    // The stride of the element's whole stream, not the size of the element.
    GeUInt32 stride;
};

// The mesh's vertices as read back, and what the shift needs.
struct MatFXBumpSource
{
    // The memset in CalculatePerturbedUVs leaves any element that is not found at usage index 0 of
    // stream 0 or 1 with a NULL data pointer. Without a position and coordinates, no vertex is
    // written.
    MatFXElement position, normal, color, texCoord, tangent;
    // Taken from mesh->numVertices. The locked ranges start at mesh->minVert, so vertex 0 here is
    // the mesh's first drawn vertex.
    GeUInt32 numVertices;
    GeV3d light;   // in the object's space
    // The product that turns a unit dot product into a coordinate shift. For example, an
    // invBumpWidth of 1/256 and a coef of 2 give 2/256, so the shift is at most about two texels.
    GeReal factor; // texel step x stored coefficient
};

static void MatFXBumpBlendedPasses(const GxD3D9ResEntryHeader *header,
                                   const GxD3D9InstanceData *shifted);
static BOOL MatFXFindLight(GeFrame *frame, GeV3d *light);
static GeObject *MatFXFirstLight(GeObject *object, void *data);
static void ReadV3d(const MatFXElement *element, GeUInt32 i, GeV3d *out);
static void ReadV2d(const MatFXElement *element, GeUInt32 i, GeV2d *out);
static void BumpVertexBase(const MatFXBumpSource *source, GeUInt32 i, MatFXBumpVertex *vertex);
static void BumpVertexFromTriangle(const MatFXBumpSource *source, GeUInt32 a, GeUInt32 b,
                                   GeUInt32 c, MatFXBumpVertex *vertex);
static BOOL TriangleCorners(GeUInt32 primType, GeUInt32 i, GeUInt32 count, GeUInt32 *j,
                            GeUInt32 *k);
static GeV3d Normalize(GeV3d v);
static GeV3d Cross(const GeV3d &a, const GeV3d &b);
static GeReal Dot(const GeV3d &a, const GeV3d &b);

// Falls back to the default render when there is no height map at all. Otherwise it fills ring
// vertices, draws the bump, restores the mesh's streams, and then adds a separate environment pass
// if one is needed.
void _gpMatFXD3D9AtomicMatFXBumpMapRender(const GxD3D9ResEntryHeader *header,
                                          const GxD3D9InstanceData *mesh, GeUInt32 flags,
                                          GeTexture *baseTexture, GeTexture *bumpedTexture,
                                          GeTexture *envTexture)
{
    if (!bumpedTexture)
    {
        // A base texture without alpha has no height to emboss, so the plain render is used
        // instead.
        if (!baseTexture || !_geD3D9TextureHasAlpha(baseTexture))
        {
            _gpMatFXD3D9AtomicMatFXDefaultRender(header, mesh, flags, baseTexture);
            return;
        }
        // The base texture's own alpha is the height map.
        bumpedTexture = baseTexture;
    }
    IDirect3DVertexBuffer9 *buffer = NULL;
    void *vertices = NULL;
    GeUInt32 baseVertex = 0;
    // Reserves one ring vertex per mesh vertex; baseVertex is where they start in the shared
    // buffer. If the reservation fails, nothing is drawn.
    if (!GeD3D9DynamicVertexBufferLock(sizeof(MatFXBumpVertex), mesh->numVertices, &buffer, &vertices,
                                       &baseVertex))
        return;
    // The buffer is unlocked before any draw whether or not the fill worked. After a failed fill
    // nothing is drawn and the reserved space goes unused.
    const BOOL computed = CalculatePerturbedUVs(header, mesh, (MatFXBumpVertex *)vertices);
    GeD3D9DynamicVertexBufferUnlock(buffer);
    if (!computed)
        return;

    GeD3D9SetTexture(bumpedTexture, 0);
    _geD3D9SetFVF(MATFXBUMPFVF);
    GeD3D9SetStreamSource(0, buffer, 0, sizeof(MatFXBumpVertex));
    _geD3D9SetVertexShader(mesh->vertexShader);
    // A copy of the mesh whose baseIndex is moved to the ring start, so that the bump draws read
    // the ring vertices. The original mesh still describes the mesh's own streams for the
    // environment pass.
    GxD3D9InstanceData shifted = *mesh;
    shifted.baseIndex = baseVertex;

    const MatFXPixelShaders &shaders = _gpMatFXPixelShaders;
    const BOOL envShader = envTexture && shaders.BumpEnvMapPixelShader;
    // Either pixel shader selects the single shader pass, with TRUE so that the environment
    // texture matrix is applied. Without either shader, two fixed-function passes are drawn.
    if (envShader || shaders.BumpMapPixelShader)
        _gpMatFXBumpShaderPass(header, &shifted, bumpedTexture, envTexture, TRUE);
    else
        MatFXBumpBlendedPasses(header, &shifted);

    // The bump draws replaced the stream source and vertex format. Both are restored before the
    // environment pass or any later draw of this mesh.
    _geD3D9SetStreams(header->vertexStream, header->useOffsets);
    _geD3D9SetVertexDeclaration(header->vertexDeclaration);
    // Without the combined shader, the environment map is drawn as its own pass over the mesh's
    // original vertices.
    if (envTexture && !shaders.BumpEnvMapPixelShader)
        _gpMatFXD3D9AtomicMatFXEnvRender(header, mesh, flags, 1, baseTexture, envTexture);
}

// Picks one of three ways to find each vertex's tangent: the stored tangents, triangles in draw
// order, or triangles through the index buffer. Returns FALSE without a frame, when the light
// cannot be placed, when the declaration cannot be read, when position or coordinates are missing,
// or when the index scratch or lock fails.
BOOL CalculatePerturbedUVs(const GxD3D9ResEntryHeader *header, const GxD3D9InstanceData *mesh,
                           MatFXBumpVertex *destination)
{
    // The bump settings come from slot 0 of the material's effect data.
    const GpMatFXBumpMapData *bump = &_gpMatFXMaterialData(mesh->material)->slot[0].data.bumpMap;
    MatFXBumpSource source;
    memset(&source, 0, sizeof(source));
    source.numVertices = mesh->numVertices;
    source.factor = bump->invBumpWidth * bump->coef;
    GeFrame *bumpFrame = bump->frame;
    // Without a bump frame, the current camera's frame is where the light is looked for.
    if (!bumpFrame && GeCameraGetCurrentCamera())
        bumpFrame = GeCameraGetFrame(GeCameraGetCurrentCamera());
    GECHECK(bumpFrame, FALSE);
    if (!MatFXFindLight(bumpFrame, &source.light))
        return FALSE;

    D3DVERTEXELEMENT9 elements[MAXD3DDECLLENGTH + 1];
    UINT numElements = 0;
    // The first call only asks for the element count. That count is checked before the second call
    // fills the elements array.
    if (FAILED(header->vertexDeclaration->GetDeclaration(NULL, &numElements)))
        return FALSE;
    GECHECK(numElements < MATFXMAXELEMENTS, FALSE);
    header->vertexDeclaration->GetDeclaration(elements, &numElements);

    // Lock the streams that hold vertex arrays, for reading only.
    const GeUInt8 *streamData[2] = {NULL, NULL};
    // Only streams 0 and 1 are read. A stream with no buffer, or with none of the masked element
    // flags, is skipped. A failed lock leaves its pointer NULL, so its elements count as absent.
    for (GeUInt32 s = 0; s < 2; s++)
    {
        const GxD3D9VertexStream *stream = &header->vertexStream[s];
        if (!stream->vertexBuffer || !(stream->elementFlags & 0xFF6))
            continue;
        void *data = NULL;
        if (SUCCEEDED(stream->vertexBuffer->Lock(stream->offset + mesh->minVert * stream->stride,
                                                 mesh->numVertices * stream->stride, &data,
                                                 D3DLOCK_NOSYSLOCK)))
            streamData[s] = (const GeUInt8 *)data;
    }
    // The walk ends at the count or at the declaration's end marker, whose type is UNUSED.
    for (UINT e = 0; e < numElements && elements[e].Type != D3DDECLTYPE_UNUSED; e++)
    {
        const D3DVERTEXELEMENT9 &element = elements[e];
        // Only usage index 0 is used. Elements in streams above 1, or in streams that were not
        // locked, are ignored.
        if (element.UsageIndex != 0 || element.Stream > 1 || !streamData[element.Stream])
            continue;
        MatFXElement found = {streamData[element.Stream] + element.Offset, element.Type,
                              header->vertexStream[element.Stream].stride};
        switch (element.Usage)
        {
        case D3DDECLUSAGE_POSITION: source.position = found; break;
        case D3DDECLUSAGE_NORMAL: source.normal = found; break;
        case D3DDECLUSAGE_COLOR: source.color = found; break;
        case D3DDECLUSAGE_TEXCOORD: source.texCoord = found; break;
        case D3DDECLUSAGE_TANGENT: source.tangent = found; break;
        default: break;
        }
    }

    // The asserts flag a missing position or coordinate set in debug builds. Release builds return
    // FALSE but still unlock the streams below.
    BOOL filled = source.position.data && source.texCoord.data;
    GEASSERT(source.position.data);
    GEASSERT(source.texCoord.data);
    // With stored tangents, the bitangent is tangent × normal. For example, t = (1,0,0), n =
    // (0,0,1) and d = (0.6,0,0.8) give b = (0,-1,0), so u shifts by 0.6 × factor and v by 0.
    if (filled && source.tangent.data)
    {
        for (GeUInt32 i = 0; i < source.numVertices; i++)
        {
            MatFXBumpVertex *vertex = &destination[i];
            BumpVertexBase(&source, i, vertex);
            GeV3d t;
            ReadV3d(&source.tangent, i, &t);
            // The unit direction from the vertex to the light point in object space. If the light
            // coincides with the vertex, Normalize leaves the zero vector as it is.
            const GeV3d d = Normalize({source.light.x - vertex->position.x,
                                       source.light.y - vertex->position.y,
                                       source.light.z - vertex->position.z});
            const GeV3d b = Cross(t, vertex->normal);
            vertex->shifted.x = vertex->uv.x + Dot(t, d) * source.factor;
            vertex->shifted.y = vertex->uv.y + Dot(b, d) * source.factor;
        }
    }
    else if (filled && !header->indexBuffer)
    {
        for (GeUInt32 i = 0; i < source.numVertices; i++)
        {
            GeUInt32 j, k;
            if (TriangleCorners(header->primType, i, source.numVertices, &j, &k))
                BumpVertexFromTriangle(&source, i, j, k, &destination[i]);
            else
                BumpVertexBase(&source, i, &destination[i]);
        }
    }
    else if (filled)
    {
        // Each vertex from the first whole triangle that uses it; vertices no
        // triangle reaches keep their own coordinates.
        GeUInt8 *done = (GeUInt8 *)GeMalloc(source.numVertices, gpMATFXTEMPHINT);
        void *data = NULL;
        // Indices are read as 16-bit values: startIndex × 2 is the byte offset and numIndex × 2
        // the length. A failed allocation or lock makes the result FALSE.
        filled = done && SUCCEEDED(header->indexBuffer->Lock(mesh->startIndex * 2, mesh->numIndex * 2,
                                                             &data, D3DLOCK_NOSYSLOCK));
        if (filled)
        {
            const GeUInt16 *indices = (const GeUInt16 *)data;
            memset(done, 0, source.numVertices);
            // Every vertex gets its unshifted data first, so vertices that no whole triangle
            // reaches still hold valid positions and coordinates.
            for (GeUInt32 i = 0; i < source.numVertices; i++)
                BumpVertexBase(&source, i, &destination[i]);
            for (GeUInt32 i = 0; i < mesh->numIndex; i++)
            {
                GeUInt32 j, k;
                const GeUInt32 a = indices[i];
                // Skips index values outside the locked vertex range, vertices already done, index
                // positions in incomplete triangles, and triangles whose other corners are out of
                // range.
                if (a >= source.numVertices || done[a] ||
                    !TriangleCorners(header->primType, i, mesh->numIndex, &j, &k) ||
                    indices[j] >= source.numVertices || indices[k] >= source.numVertices)
                    continue;
                BumpVertexFromTriangle(&source, a, indices[j], indices[k], &destination[a]);
                // The first qualifying triangle decides. If vertex 5 is used at index positions 1
                // and 7, only the triangle at positions 0–2 sets it.
                done[a] = 1;
            }
            header->indexBuffer->Unlock();
        }
        if (done)
            GeFree(done);
    }
    // Every stream locked above is unlocked here, on each path that reaches this point.
    for (GeUInt32 s = 0; s < 2; s++)
        if (streamData[s])
            header->vertexStream[s].vertexBuffer->Unlock();
    return filled;
}

// One draw with a bump pixel shader, with the bumped texture on stage 1. Alpha blend and alpha
// test are turned off for the draw and then restored to their saved values. envMatrix chooses
// between applying the environment texture matrix and binding the texture plainly.
void _gpMatFXBumpShaderPass(const GxD3D9ResEntryHeader *header, const GxD3D9InstanceData *shifted,
                            GeTexture *bumpedTexture, GeTexture *envTexture, BOOL envMatrix)
{
    const MatFXPixelShaders &shaders = _gpMatFXPixelShaders;
    _geD3D9RenderStateVertexAlphaEnable(FALSE);
    GeD3D9SetTexture(bumpedTexture, 1);
    DWORD alphaBlend = FALSE, alphaTest = FALSE;
    GeD3D9GetRenderState(D3DRS_ALPHABLENDENABLE, &alphaBlend);
    GeD3D9GetRenderState(D3DRS_ALPHATESTENABLE, &alphaTest);
    GeD3D9SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    GeD3D9SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    const GpMatFXMaterialData *data = _gpMatFXMaterialData(shifted->material);
    const GpMatFXEnvMapData *env = &data->slot[1].data.envMap;
    // The coefficient as a byte. A zero byte, or no environment texture, falls through to the
    // plain bump shader.
    const GeUInt32 c = envTexture ? _gpMatFXEnvCoefficientByte(env->coef) : 0;
    if (envTexture && shaders.BumpEnvMapPixelShader && c != 0)
    {
        if (envMatrix)
            ApplyEnvMapTextureMatrix(envTexture, 2, env->frame);
        else
            GeD3D9SetTexture(envTexture, 2);
        IDirect3DPixelShader9 *shader = shaders.BumpEnvMapPixelShader;
        // With framebuffer alpha, the shader variant is chosen by whether the environment texture
        // has its own alpha.
        if (env->useFrameBufferAlpha)
            shader = _geD3D9TextureHasAlpha(envTexture) ? shaders.BumpEnvMapAlphaPixelShader
                                                         : shaders.BumpEnvMapNoAlphaPixelShader;
        // The coefficient is repeated in all four components of pixel shader constant 0.
        const GeReal coefficients[4] = {env->coef, env->coef, env->coef, env->coef};
        _geD3D9SetPixelShader(shader);
        _geD3D9SetPixelShaderConstant(0, coefficients, 1);
        _gpMatFXD3D9DrawMesh(header, shifted);
        _gpMatFXEnvStageReset(2);
    }
    else
    {
        _geD3D9SetPixelShader(shaders.BumpMapPixelShader);
        _gpMatFXD3D9DrawMesh(header, shifted);
    }
    // The fixed-function pipeline is restored and stage 1 cleared, so the following default or
    // environment draws are not affected by the bump texture.
    _geD3D9SetPixelShader(NULL);
    GeD3D9SetRenderState(D3DRS_ALPHABLENDENABLE, alphaBlend);
    GeD3D9SetRenderState(D3DRS_ALPHATESTENABLE, alphaTest);
    GeD3D9SetTexture(NULL, 1);
}

// ---------------------------------------------------------------------------
// Internal helpers

// Without pixel shaders: two blended passes.
static void MatFXBumpBlendedPasses(const GxD3D9ResEntryHeader *header,
                                   const GxD3D9InstanceData *shifted)
{
    // Two passes: the surface scaled by one minus the height at its own
    // coordinates, then plus the surface weighted by the height at the
    // shifted ones.
    _geD3D9SetStage0Diffuse(TRUE);
    _geD3D9SetPixelShader(NULL);
    if (!_geD3D9RenderStateIsVertexAlphaEnable())
        _geD3D9RenderStateVertexAlphaEnable(TRUE);
    // The alpha test, blend factors and depth write are saved here and restored after the second
    // pass.
    DWORD alphaTest = FALSE, zWrite = TRUE;
    GeD3D9GetRenderState(D3DRS_ALPHATESTENABLE, &alphaTest);
    GeD3D9SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    void *srcBlend = NULL, *dstBlend = NULL;
    GeRenderStateGet(geRENDERSTATESRCBLEND, &srcBlend);
    GeRenderStateGet(geRENDERSTATEDESTBLEND, &dstBlend);
    // First pass: source × (1 − alpha) with destination zero replaces the surface and writes
    // depth.
    _geD3D9RenderStateSrcBlend(D3DBLEND_INVSRCALPHA);
    _geD3D9RenderStateDestBlend(D3DBLEND_ZERO);
    _gpMatFXD3D9DrawMesh(header, shifted);
    // Second pass: alpha test on, source × alpha added, and depth writing off because the same
    // geometry already wrote depth. Coordinate set 1 selects the shifted coordinates.
    GeD3D9SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    _geD3D9RenderStateSrcBlend(D3DBLEND_SRCALPHA);
    _geD3D9RenderStateDestBlend(D3DBLEND_ONE);
    GeD3D9GetRenderState(D3DRS_ZWRITEENABLE, &zWrite);
    GeD3D9SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    GeD3D9SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
    _gpMatFXD3D9DrawMesh(header, shifted);
    GeD3D9SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    GeD3D9SetRenderState(D3DRS_ZWRITEENABLE, zWrite);
    GeD3D9SetRenderState(D3DRS_ALPHATESTENABLE, alphaTest);
    // Vertex alpha is switched off on exit, whatever its state was on entry.
    _geD3D9RenderStateVertexAlphaEnable(FALSE);
    GeRenderStateSet(geRENDERSTATESRCBLEND, srcBlend);
    GeRenderStateSet(geRENDERSTATEDESTBLEND, dstBlend);

}

// The light in the object's space, taken as a point: towards a directional
// or spot light on the frame, else the frame's position.
static BOOL MatFXFindLight(GeFrame *frame, GeV3d *light)
{
    // The device's world matrix is read back and inverted to bring the light into object space.
    // Returns FALSE when the matrix has no inverse.
    D3DMATRIX world;
    GeD3D9GetTransform(D3DTS_WORLD, &world);
    GeMatrix w, inverse;
    GeMatrixSetIdentity(&w);
    w.right = {world._11, world._12, world._13};
    w.up = {world._21, world._22, world._23};
    w.at = {world._31, world._32, world._33};
    w.pos = {world._41, world._42, world._43};
    GeMatrixUpdate(&w);
    if (!GeMatrixInvert(&inverse, &w))
        return FALSE;
    const GeMatrix *ltm = GeFrameGetLTM(frame);
    GpLight *first = NULL;
    GeFrameForAllObjects(frame, MatFXFirstLight, &first);
    // A frame with no light gives type 0, so the frame's position is used.
    const GeInt32 type = first ? GpLightGetType(first) : 0;
    if (type == gpLIGHTDIRECTIONAL || type == gpLIGHTSPOT || type == gpLIGHTSPOTSOFT)
    {
        // The negated at axis, turned by the inverse without translation, as a vector.
        const GeV3d towards = {-ltm->at.x, -ltm->at.y, -ltm->at.z};
        GeV3dTransformVector(light, &towards, &inverse);
    }
    else
        GeV3dTransformPoint(light, &ltm->pos, &inverse);
    return TRUE;
}

// Records the first light object it is given and returns NULL for it. Any other object is returned
// unchanged.
static GeObject *MatFXFirstLight(GeObject *object, void *data)
{
    if (geObjectGetType(object) != geOBJECTTYPELIGHT)
        return object;
    *(GpLight **)data = (GpLight *)object;
    return NULL;
}

static void ReadV3d(const MatFXElement *element, GeUInt32 i, GeV3d *out)
{
    // The size_t cast keeps i × stride from being computed in 32 bits.
    const GeUInt8 *src = element->data + (size_t)i * element->stride;
    if (element->type == D3DDECLTYPE_FLOAT3)
        memcpy(out, src, sizeof(GeV3d));
    else
        _gpD3D9VertexDeclarationUnInstV3d(element->type, out, src);
}

static void ReadV2d(const MatFXElement *element, GeUInt32 i, GeV2d *out)
{
    const GeUInt8 *src = element->data + (size_t)i * element->stride;
    if (element->type == D3DDECLTYPE_FLOAT2)
        memcpy(out, src, sizeof(GeV2d));
    else
        _gpD3D9VertexDeclarationUnInstV2d(element->type, out, src);
}

// Position, normal (0 without), colour (white without) and coordinates,
// with the shifted coordinates equal to the unshifted ones.
static void BumpVertexBase(const MatFXBumpSource *source, GeUInt32 i, MatFXBumpVertex *vertex)
{
    ReadV3d(&source->position, i, &vertex->position);
    // A zero normal makes every bitangent zero, so such a vertex shifts only along u.
    vertex->normal = {0.0f, 0.0f, 0.0f};
    if (source->normal.data)
        ReadV3d(&source->normal, i, &vertex->normal);
    // White when there is no colour element; otherwise the colour's 4 raw bytes are copied.
    vertex->color = 0xFFFFFFFFu;
    if (source->color.data)
        memcpy(&vertex->color, source->color.data + (size_t)i * source->color.stride, 4);
    ReadV2d(&source->texCoord, i, &vertex->uv);
    // Equal coordinates mean both passes sample the same height, so the vertex gets no emboss
    // offset.
    vertex->shifted = vertex->uv;
}

// Vertex a with its tangent from the triangle (a, b, c).
static void BumpVertexFromTriangle(const MatFXBumpSource *source, GeUInt32 a, GeUInt32 b,
                                   GeUInt32 c, MatFXBumpVertex *vertex)
{
    BumpVertexBase(source, a, vertex);
    GeV3d pb, pc;
    GeV2d uvb, uvc;
    ReadV3d(&source->position, b, &pb);
    ReadV3d(&source->position, c, &pc);
    ReadV2d(&source->texCoord, b, &uvb);
    ReadV2d(&source->texCoord, c, &uvc);
    const GeV3d &pa = vertex->position;
    // The tangent is e_b × Δv_c − e_c × Δv_b. For example, pa = (0,0,0) at uv (0,0), pb = (1,0,0)
    // at (1,0) and pc = (0,1,0) at (0,1) give t = (1,0,0).
    const GeReal dvc = uvc.y - vertex->uv.y, dvb = uvb.y - vertex->uv.y;
    const GeV3d t = Normalize({(pb.x - pa.x) * dvc - (pc.x - pa.x) * dvb,
                               (pb.y - pa.y) * dvc - (pc.y - pa.y) * dvb,
                               (pb.z - pa.z) * dvc - (pc.z - pa.z) * dvb});
    const GeV3d d = Normalize({source->light.x - pa.x, source->light.y - pa.y, source->light.z - pa.z});
    const GeV3d bitangent = Cross(t, vertex->normal);
    // The shift here subtracts the dot products scaled by factor from the coordinates.
    vertex->shifted.x = vertex->uv.x - Dot(t, d) * source->factor;
    vertex->shifted.y = vertex->uv.y - Dot(bitangent, d) * source->factor;
}

// The other two corners of the triangle that position i of a list or strip
// of count positions belongs to; FALSE for an incomplete triangle or another
// primitive type.
static BOOL TriangleCorners(GeUInt32 primType, GeUInt32 i, GeUInt32 count, GeUInt32 *j,
                            GeUInt32 *k)
{
    if (primType == D3DPT_TRIANGLELIST)
    {
        // The group of three that holds i. For example, i = 4 gives first = 3, j = 5, k = 3. With
        // count 7, i = 6 fails because 9 > 7.
        const GeUInt32 first = 3 * (i / 3);
        if (first + 3 > count)
            return FALSE;
        *j = first + (i + 1) % 3;
        *k = first + (i + 2) % 3;
        return TRUE;
    }
    // Primitive types other than lists and strips, and strips with fewer than 3 positions, give no
    // triangle.
    if (primType != D3DPT_TRIANGLESTRIP || count < 3)
        return FALSE;
    // For i ≥ 2, the two earlier positions are used, in an order that follows i's parity: i = 4
    // gives (2, 3) and i = 5 gives (4, 3).
    if (i < 2)
    {
        *j = (i & 1) ? i + 2 : i + 1;
        *k = (i & 1) ? i + 1 : i + 2;
    }
    else
    {
        *j = (i & 1) ? i - 1 : i - 2;
        *k = (i & 1) ? i - 2 : i - 1;
    }
    return TRUE;
}

static GeV3d Normalize(GeV3d v)
{
    const GeReal lengthSquared = Dot(v, v);
    // A zero vector is returned unchanged rather than scaled by an infinite inverse length.
    if (lengthSquared <= 0.0f)
        return v;
    const GeReal scale = _geInvSqrt(lengthSquared);
    return {v.x * scale, v.y * scale, v.z * scale};
}

static GeV3d Cross(const GeV3d &a, const GeV3d &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

static GeReal Dot(const GeV3d &a, const GeV3d &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// d3d9skinvs.cpp - vertex-shader skinning. Registers 0 to 3 hold the
// composed transform, the lights follow from register 4, and the bone
// palette sits at the register the shader's dispatch names. The constants of
// one atomic are staged in an array with room for every light the gather can
// take; only the registers of the lights the device can hold are uploaded.
// Light colours are rescaled per material from the gathered colours.
#include "plugin/skin2/d3d9skinvs.h"

#include <algorithm>
#include <cstring>

#include "driver/common/gerenderstate.h"
#include "driver/d3d9/d3d9gerendstate.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "plugin/skin2/d3d9skin.h"
#include "world/pipe/p2/d3d9/d3d9vertexshaderconstants.h"
#include "world/pipe/p2/d3d9/d3d9vertexshaderutils.h"

namespace {

// Every register a shader can have; the gather writes far fewer.
constexpr GeUInt32 STAGINGREGISTERS = 256;
// Rows of one bone's matrix, one register each.
constexpr GeUInt32 BONEREGISTERS = 3;
constexpr GeUInt32 BONEFLOATS = 4 * BONEREGISTERS;

GeReal StagingConstants[STAGINGREGISTERS * 4];
GeReal GatheredLights[STAGINGREGISTERS * 4];
const GpSkin *LastSkinWarned = NULL;

// What one draw last sent, so that unchanged blocks are not sent again.
struct UploadState
{
    GeReal ambient;
    GeReal diffuse;
    GeUInt8 materialColorRegister;
    GeUInt8 fogRegister;
    GeUInt8 boneRegister;
    GeRGBA color;
};

GeUInt32 LightRegistersEnd(GpD3D9VertexShaderDesc desc);
void FitConstants(const GpSkin *skin, const GpSkinD3D9VertexShaderCallbacks *callbacks,
                  const GpMaterial *material, GpD3D9VertexShaderDesc *desc,
                  GpD3D9VertexShaderDispatch *dispatch, IDirect3DVertexShader9 **shader);
void UploadBones(const GpSkin *skin, const GpHAnimHierarchy *hierarchy, GeUInt32 mesh,
                 GeUInt8 boneRegister, UploadState *state);
void SendBones(GeUInt32 firstBone, GeUInt32 numBones, GeUInt32 firstRegister);
GeMatrix InverseActiveWorld(void);

} // namespace

void _gpD3D9SkinVertexShaderBeginCallBack(void *object, GeUInt32 type,
                                          GpD3D9VertexShaderDesc *desc)
{
    GEASSERT(type == gxD3D9OBJECTATOMIC);
    *desc = 0;
    const GpGeometry *geometry = ((GpAtomic *)object)->geometry;
    const GeUInt32 flags = geometry->flags;
    GpD3D9VSDescSet(desc, GpD3D9VSField::numTexCoords, (GeUInt32)geometry->numTexCoordSets);
    GpD3D9VSDescSet(desc, GpD3D9VSField::prelit, (flags & gpGEOMETRYPRELITCOLOURS) != 0);
    // Blended normals are never unit length.
    GpD3D9VSDescSet(desc, GpD3D9VSField::normals, (flags & gpGEOMETRYVERTEXNORMALS) != 0);
    GpD3D9VSDescSet(desc, GpD3D9VSField::normalizeNormals, (flags & gpGEOMETRYVERTEXNORMALS) != 0);
    GpD3D9VSDescSet(desc, GpD3D9VSField::modulateMaterial, (flags & gpGEOMETRYMATERIALTINT) != 0);
    GeInt32 fogEnable = 0, fogType = 0;
    GeRenderStateGet(geRENDERSTATEFOGENABLE, &fogEnable);
    if (fogEnable)
    {
        GeRenderStateGet(geRENDERSTATEFOGTYPE, &fogType);
        if (fogType >= geD3D9VERTEXSHADERFOG_LINEAR && fogType <= geD3D9VERTEXSHADERFOG_EXP2)
            GpD3D9VSDescSet(desc, GpD3D9VSField::fogMode, (GeUInt32)fogType);
    }
}

void _gpD3D9SkinVertexShaderMatrixUpdate(GeReal *destination, GpAtomic *atomic,
                                         const GpSkin *skin)
{
    GECHECK(NULL != atomic, );
    GECHECK(NULL != skin, );
    const GpHAnimHierarchy *hierarchy = GpSkinAtomicGetHAnimHierarchy(atomic);
    if (!hierarchy)
        return;
    GECHECK(hierarchy->numNodes <= gpSKINMAXNUMBEROFMATRICES, );
    const GeFrame *frame = GpAtomicGetFrame(atomic);
    const GeUInt16 stamp = (GeUInt16)~GESRCGLOBAL(frameCounter);
    if (_gpSkinMatrixCacheHolds(hierarchy, stamp, frame))
        return;
    _gpSkinMatrixKey = {hierarchy, stamp, frame, _gpHAnimUpdateCount};
    const GeMatrix inverseWorld = InverseActiveWorld();
    GeMatrix identity, scratch;
    GeMatrixSetIdentity(&identity);
    const GeInt32 numBoneNodes = _gpSkinNumBoneNodes(skin, hierarchy);
    for (GeInt32 i = 0; i < hierarchy->numNodes; i++)
    {
        const GeMatrix *left = &identity, *right = &identity;
        if (i < numBoneNodes)
            _gpSkinNodeMatrixFactors(skin, hierarchy, i, &inverseWorld, &scratch, &left, &right);
        // The three rows only: slots are 48 bytes apart.
        GeMatrix rows;
        _geD3D9MatrixMultiplyTranspose(&rows, left, right);
        memcpy(destination + BONEFLOATS * i, &rows, BONEFLOATS * sizeof(GeReal));
    }
}

void _gpD3D9SkinVertexShaderAtomicRender(const GpSkinD3D9VertexShaderCallbacks *callbacks,
                                         GpAtomic *atomic, GeResEntry *entry, const GpSkin *skin,
                                         const GpHAnimHierarchy *hierarchy)
{
    GECHECK(callbacks->beginCallback != NULL, );
    GECHECK(callbacks->lightingCallback != NULL, );
    GECHECK(callbacks->getmaterialshaderCallback != NULL, );
    GECHECK(callbacks->meshRenderCallback != NULL, );
    GECHECK(callbacks->endCallback != NULL, );
    GpD3D9VertexShaderDesc desc = 0;
    callbacks->beginCallback(atomic, gxD3D9OBJECTATOMIC, &desc);
    GpD3D9VSDescSet(&desc, GpD3D9VSField::numWeights, skin->vertexMaps.maxWeights);

    GeD3D9SetRenderState(D3DRS_CLIPPING, TRUE);
    _geD3D9VSSetActiveWorldMatrix(GeFrameGetLTM(GpAtomicGetFrame(atomic)));
    D3DMATRIX composed;
    _geD3D9VSGetComposedTransformMatrix(&composed);
    memcpy(StagingConstants, &composed, sizeof(composed));
    const GeReal *end =
        callbacks->lightingCallback(atomic, gxD3D9OBJECTATOMIC, StagingConstants + 16, &desc);
    // Never past what the gather wrote, its lights, or the device's registers.
    const GeUInt32 numRegisters =
        std::min({(GeUInt32)(end - StagingConstants) / 4, LightRegistersEnd(desc),
                  _gpSkinGlobals.platform.maxNumConstants});
    _geD3D9SetVertexShaderConstant(0, StagingConstants, numRegisters);
    const size_t lightBytes = numRegisters > 4 ? (numRegisters - 4) * 4 * sizeof(GeReal) : 0;
    memcpy(GatheredLights, StagingConstants + 16, lightBytes);

    _gpD3D9SkinVertexShaderMatrixUpdate((GeReal *)_gpSkinGetAlignedMatrixCache(), atomic, skin);

    GxD3D9ResEntryHeader *header = GxD3D9ResEntryGetHeader(entry);
    if (header->indexBuffer)
        GeD3D9SetIndices(header->indexBuffer);
    _geD3D9SetStreams(header->vertexStream, header->useOffsets);
    _geD3D9SetVertexDeclaration(header->vertexDeclaration);

    GxD3D9InstanceData *meshes = GxD3D9ResEntryHeaderGetMeshes(header);
    UploadState state = {1.0f, 1.0f, gpD3D9VSNOREGISTER, gpD3D9VSNOREGISTER, gpD3D9VSNOREGISTER,
                         meshes[0].material ? meshes[0].material->color : GeRGBA{}};
    GpD3D9VertexShaderDispatch dispatch;
    memset(&dispatch, gpD3D9VSNOREGISTER, sizeof(dispatch));
    for (GeUInt32 m = 0; m < header->numMeshes; m++)
    {
        GxD3D9InstanceData *mesh = &meshes[m];
        const GpMaterial *material = mesh->material;
        GECHECK(mesh->material != NULL, );
        _geD3D9RenderStateVertexAlphaEnable(material->color.alpha != 255 || mesh->vertexAlpha);
        mesh->vertexShader = callbacks->getmaterialshaderCallback(material, &desc, &dispatch);
        FitConstants(skin, callbacks, material, &desc, &dispatch, &mesh->vertexShader);

        const GpSurfaceProperties &surface = material->surfaceProps;
        if (surface.ambient != state.ambient || surface.diffuse != state.diffuse)
        {
            memcpy(StagingConstants + 16, GatheredLights, lightBytes);
            _gpD3D9VertexShaderUpdateLightsColors(StagingConstants + 16, &desc, surface.ambient,
                                                  surface.diffuse);
            state.ambient = surface.ambient;
            state.diffuse = surface.diffuse;
        }
        if (dispatch.offsetMaterialColor != gpD3D9VSNOREGISTER &&
            (dispatch.offsetMaterialColor != state.materialColorRegister ||
             memcmp(&material->color, &state.color, sizeof(GeRGBA)) != 0))
        {
            state.materialColorRegister = dispatch.offsetMaterialColor;
            state.color = material->color;
            _gpD3D9VertexShaderUpdateMaterialColor(&material->color, &dispatch);
        }
        if (dispatch.offsetFog != gpD3D9VSNOREGISTER && dispatch.offsetFog != state.fogRegister)
        {
            state.fogRegister = dispatch.offsetFog;
            _gpD3D9VertexShaderUpdateFogData(&desc, &dispatch);
        }
        if (dispatch.offsetBoneMatrices != gpD3D9VSNOREGISTER)
            UploadBones(skin, hierarchy, m, dispatch.offsetBoneMatrices, &state);
        callbacks->meshRenderCallback(header, mesh, &desc, &dispatch);
        mesh->vertexShader = NULL;
    }
    callbacks->endCallback(atomic, gxD3D9OBJECTATOMIC, &desc);
}

namespace {

// The register after the last light block of desc.
GeUInt32 LightRegistersEnd(GpD3D9VertexShaderDesc desc)
{
    GpD3D9VSDescSet(&desc, GpD3D9VSField::modulateMaterial, 0);
    GpD3D9VSDescSet(&desc, GpD3D9VSField::fogMode, 0);
    GpD3D9VSDescSet(&desc, GpD3D9VSField::morphing, 0);
    GpD3D9VSDescSet(&desc, GpD3D9VSField::effect, 0);
    return _gpD3D9GetNumConstantsUsed(&desc);
}

// Drops a spot light, else a point light, else a directional light, else
// fog, until the shader's blocks and the bones fit the device's registers;
// reported once per skin. The reduced descriptor serves the later meshes
// too. The light colours' factors are left as they were.
void FitConstants(const GpSkin *skin, const GpSkinD3D9VertexShaderCallbacks *callbacks,
                  const GpMaterial *material, GpD3D9VertexShaderDesc *desc,
                  GpD3D9VertexShaderDispatch *dispatch, IDirect3DVertexShader9 **shader)
{
    const GeUInt32 bones = BONEREGISTERS * skin->platformData.maxNumBones;
    const GeUInt32 limit = _gpSkinGlobals.platform.maxNumConstants;
    if (_gpD3D9GetNumConstantsUsed(desc) + bones <= limit)
        return;
    if (skin != LastSkinWarned)
    {
        LastSkinWarned = skin;
        const GeUInt32 fogMode = GpD3D9VSDescGet(*desc, GpD3D9VSField::fogMode);
        GEMESSAGE("\n\nThere are too many bones for this combination of lights and effects:\n"
                  "   Required Vertex Shader constants: %d\n   Max Vertex Shader constants: %d\n"
                  "   Bones: %d\n   Directional lights: %d\n   Point lights: %d\n"
                  "   Spot lights: %d\n   Fog: %s\n   Material color: %s\n   Effect: %d\n\n"
                  "   Use the GtSkinSplit Toolkit to reduce the number of bones.\n",
                  (int)(_gpD3D9GetNumConstantsUsed(desc) + bones), (int)limit,
                  (int)skin->platformData.maxNumBones,
                  (int)GpD3D9VSDescGet(*desc, GpD3D9VSField::numDirectionalLights),
                  (int)GpD3D9VSDescGet(*desc, GpD3D9VSField::numPointLights),
                  (int)GpD3D9VSDescGet(*desc, GpD3D9VSField::numSpotLights),
                  fogMode ? "On" : "Off",
                  GpD3D9VSDescGet(*desc, GpD3D9VSField::modulateMaterial) ? "On" : "Off",
                  (int)GpD3D9VSDescGet(*desc, GpD3D9VSField::effect));
    }
    while (_gpD3D9GetNumConstantsUsed(desc) + bones > limit)
    {
        const GeUInt32 nd = GpD3D9VSDescGet(*desc, GpD3D9VSField::numDirectionalLights);
        const GeUInt32 np = GpD3D9VSDescGet(*desc, GpD3D9VSField::numPointLights);
        const GeUInt32 ns = GpD3D9VSDescGet(*desc, GpD3D9VSField::numSpotLights);
        if (ns > 0)
            GpD3D9VSDescSet(desc, GpD3D9VSField::numSpotLights, ns - 1);
        else if (np > 0)
            GpD3D9VSDescSet(desc, GpD3D9VSField::numPointLights, np - 1);
        else if (nd > 0)
            GpD3D9VSDescSet(desc, GpD3D9VSField::numDirectionalLights, nd - 1);
        else if (GpD3D9VSDescGet(*desc, GpD3D9VSField::fogMode) != 0)
            GpD3D9VSDescSet(desc, GpD3D9VSField::fogMode, 0);
        else
            break;
    }
    *shader = callbacks->getmaterialshaderCallback(material, desc, dispatch);
}

// A split skin sends, for each mesh, the bones its runs name to the slots
// its remap gives; an unsplit skin sends its palette when the bone register
// changes: the used bones in list order when the hierarchy does not fit the
// shader, else every bone at its own slot.
void UploadBones(const GpSkin *skin, const GpHAnimHierarchy *hierarchy, GeUInt32 mesh,
                 GeUInt8 boneRegister, UploadState *state)
{
    if (!hierarchy)
        return;
    const GeUInt32 numNodes = (GeUInt32)hierarchy->numNodes;
    if (GpSkinIsSplit(skin))
    {
        const GpSkinSplitData &split = skin->skinSplitData;
        // A mesh past the run table has no bones of its own to send.
        if (mesh >= split.numMeshes)
            return;
        const GeUInt32 firstRun = split.meshRLECount[2 * mesh];
        const GeUInt32 numRuns = split.meshRLECount[2 * mesh + 1];
        for (GeUInt32 r = firstRun; r < firstRun + numRuns && r < split.numRLE; r++)
        {
            const GeUInt32 firstBone = split.meshRLE[2 * r];
            const GeUInt32 endBone = firstBone + split.meshRLE[2 * r + 1];
            for (GeUInt32 b = firstBone; b < endBone; b++)
                // Bones no palette holds, or past the hierarchy, are not sent.
                if (b < numNodes && split.matrixRemapIndices[b] != 0xFF)
                    SendBones(b, 1, boneRegister + BONEREGISTERS * split.matrixRemapIndices[b]);
        }
        return;
    }
    if (boneRegister == state->boneRegister)
        return;
    state->boneRegister = boneRegister;
    const GeUInt8 *used = skin->boneData.usedBoneList;
    const GeUInt32 numUsed = skin->numUsedBones;
    if (numNodes > _gpSkinGlobals.platform.maxNumBones || numUsed < numNodes)
    {
        const BOOL bySlot = numNodes > _gpSkinGlobals.platform.maxNumBones;
        for (GeUInt32 i = 0; i < numUsed;)
        {
            GeUInt32 j = i + 1;
            while (j < numUsed && used[j] == used[j - 1] + 1)
                j++;
            if (used[i] < numNodes)
                SendBones(used[i], std::min(j, i + (numNodes - used[i])) - i,
                          boneRegister + BONEREGISTERS * (bySlot ? i : used[i]));
            i = j;
        }
        return;
    }
    SendBones(0, numNodes, boneRegister);
}

// Rows of bones first to first + count - 1 from the cache, within the
// device's registers.
void SendBones(GeUInt32 firstBone, GeUInt32 numBones, GeUInt32 firstRegister)
{
    const GeUInt32 limit = _gpSkinGlobals.platform.maxNumConstants;
    if (firstRegister >= limit)
        return;
    numBones = std::min(numBones, (limit - firstRegister) / BONEREGISTERS);
    const GeReal *cache = (const GeReal *)_gpSkinGetAlignedMatrixCache();
    _geD3D9SetVertexShaderConstant(firstRegister, cache + BONEFLOATS * firstBone,
                                   BONEREGISTERS * numBones);
}

// The inverse of the active world matrix as an engine matrix.
GeMatrix InverseActiveWorld(void)
{
    D3DMATRIX inverse;
    _geD3D9VSGetInverseWorldMatrix(&inverse);
    GeMatrix m;
    m.right = {inverse._11, inverse._12, inverse._13};
    m.up = {inverse._21, inverse._22, inverse._23};
    m.at = {inverse._31, inverse._32, inverse._33};
    m.pos = {inverse._41, inverse._42, inverse._43};
    m.flags = 0;
    m.pad1 = m.pad2 = m.pad3 = 0;
    return m;
}

} // namespace

// nodeD3D9VertexShaderAllInOne.cpp - the atomic and world-sector bodies of
// the vertex-shader all-in-one nodes. The constants of one object are staged
// in an array sized for the worst case (every light the gather can take, and
// every block after them); an object whose lights need more registers than
// the device has is reported once and drawn with lights dropped, and only the
// registers of the trimmed descriptor are uploaded. Light colours are
// rescaled per material from the gathered colours, so a material without
// ambient or diffuse reflection does not lose them for the next one.
#include "world/pipe/p2/d3d9/nodeD3D9VertexShaderAllInOne.h"

#include <cstring>

#include "driver/d3d9/d3d9gerendstate.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "geframe.h"
#include "plcore/gedebug.h"
#include "world/baatomic.h"
#include "world/bageomet.h"
#include "world/baworld.h"
#include "world/pipe/p2/d3d9/d3d9vertexshaderconstants.h"
#include "world/pipe/p2/d3d9/d3d9vertexshaderutils.h"

// Module state.
namespace
{
// c0-c3, ambient, 15 lights of each kind with their radii registers, then
// material colour, fog, morph coefficients and the largest effect block.
constexpr GeUInt32 MAXLIGHTS = geD3D9VERTEXSHADERMAXLIGHTS;
constexpr GeUInt32 STAGINGREGISTERS =
    4 + 1 + 2 * MAXLIGHTS + ((MAXLIGHTS + 3) / 4 + 2 * MAXLIGHTS) + ((MAXLIGHTS + 3) / 4 + 4 * MAXLIGHTS) + 3 + 6;
// Registers kept free for the blocks after the lights.
constexpr GeUInt32 RESERVEDCONSTANTS = 10;

GeReal StagingConstants[STAGINGREGISTERS * 4];
GeReal GatheredLights[STAGINGREGISTERS * 4]; // the lights' colours before any material scaled them
const void *LastAtomicReported = NULL;
const void *LastSectorReported = NULL;

// What a body draws: the object, its type byte, its world matrix (NULL for
// sectors), its interpolator (atomics only), whom it last reported and under
// which function name.
struct DrawnObject
{
    void *object;
    GeUInt8 type;
    const GeMatrix *world;
    const GpInterpolator *interpolator;
    const void **lastReported;
    const GeChar *function;
};

BOOL CheckCallbacks(const GxD3D9VertexShaderAllInOneCallbacks *privateData);
BOOL InstanceAtomic(GpAtomic *atomic, const GxD3D9VertexShaderAllInOneCallbacks *callbacks, GeResEntry **entry);
void DrawObject(const DrawnObject &drawn, GeResEntry *entry, const GxD3D9VertexShaderAllInOneCallbacks *callbacks);
GeUInt32 LightRegistersEnd(GpD3D9VertexShaderDesc desc);
void TrimLights(const DrawnObject &drawn, GpD3D9VertexShaderDesc *desc);
void DrawMeshes(const DrawnObject &drawn, GxD3D9ResEntryHeader *header,
                const GxD3D9VertexShaderAllInOneCallbacks *callbacks, GpD3D9VertexShaderDesc *desc,
                GeUInt32 numLightRegisters);
} // namespace

BOOL _gxD3D9VertexShaderAtomicAllInOneNode(GxPipelineNode *self, const GxNodeBodyParams *params)
{
    GECHECK(NULL != self, FALSE);
    GECHECK(NULL != params, FALSE);
    GpAtomic *atomic = (GpAtomic *)params->data;
    GECHECK(NULL != atomic, FALSE);
    GpGeometry *geometry = GpAtomicGetGeometry(atomic);
    GECHECK(NULL != geometry, FALSE);
    const GxD3D9VertexShaderAllInOneCallbacks *privateData =
        (const GxD3D9VertexShaderAllInOneCallbacks *)self->privateData;
    if (!CheckCallbacks(privateData))
        return FALSE;

    GpMeshHeader *meshHeader = geometry->meshHeader;
    if (geometry->numVertices < 1 || !meshHeader || meshHeader->meshCount == 0)
        return TRUE;
    GeResEntry *entry = NULL;
    if (!InstanceAtomic(atomic, privateData, &entry))
        return FALSE;
    if ((geometry->flags & gpGEOMETRYINSTANCEONLY) || !entry)
        return TRUE;
    const DrawnObject drawn = {atomic, gxD3D9OBJECTATOMIC, GeFrameGetLTM(GpAtomicGetFrame(atomic)),
                               &atomic->interpolator, &LastAtomicReported, __func__};
    DrawObject(drawn, entry, privateData);
    return TRUE;
}

BOOL _gxD3D9VertexShaderWorldSectorAllInOneNode(GxPipelineNode *self, const GxNodeBodyParams *params)
{
    GECHECK(NULL != self, FALSE);
    GECHECK(NULL != params, FALSE);
    GpWorldSector *sector = (GpWorldSector *)params->data;
    GECHECK(NULL != sector, FALSE);
    const GxD3D9VertexShaderAllInOneCallbacks *privateData =
        (const GxD3D9VertexShaderAllInOneCallbacks *)self->privateData;
    if (!CheckCallbacks(privateData))
        return FALSE;
    GpMeshHeader *meshHeader = sector->mesh;
    if (sector->numVertices < 1 || !meshHeader || meshHeader->meshCount == 0)
        return TRUE;
    GpWorld *world = GESRCGLOBAL(currentWorld);
    GECHECK(NULL != world, FALSE);

    const GeUInt32 flags = GpWorldGetFlags(world);
    GeResEntry *entry = sector->repEntry;
    if (!(flags & gpWORLDNATIVE))
    {
        if (entry && GxD3D9ResEntryGetHeader(entry)->serialNumber == meshHeader->serialNumber)
            GeResourcesUseResEntry(entry);
        else
        {
            if (entry)
                GeResourcesFreeResEntry(entry);
            entry = _gxD3D9Instance(sector, sector, gxD3D9OBJECTSECTOR, &sector->repEntry, meshHeader,
                                    privateData->instance, (flags & gpWORLDNATIVEINSTANCE) != 0);
            if (!entry)
                return FALSE;
        }
    }
    if ((flags & gpWORLDNATIVEINSTANCE) || !entry)
        return TRUE;
    const DrawnObject drawn = {sector, gxD3D9OBJECTSECTOR, NULL, NULL, &LastSectorReported, __func__};
    DrawObject(drawn, entry, privateData);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Internal helpers

namespace
{
BOOL CheckCallbacks(const GxD3D9VertexShaderAllInOneCallbacks *privateData)
{
    GECHECK(privateData->beginCallback != NULL, FALSE);
    GECHECK(privateData->lightingCallback != NULL, FALSE);
    GECHECK(privateData->getmaterialshaderCallback != NULL, FALSE);
    GECHECK(privateData->meshRenderCallback != NULL, FALSE);
    GECHECK(privateData->endCallback != NULL, FALSE);
    return TRUE;
}

// Makes the atomic's instance data current: a stale entry is freed, a
// changed geometry or morph rewritten, a missing entry made.
BOOL InstanceAtomic(GpAtomic *atomic, const GxD3D9VertexShaderAllInOneCallbacks *callbacks, GeResEntry **result)
{
    GpGeometry *geometry = atomic->geometry;
    GpMeshHeader *meshHeader = geometry->meshHeader;
    const BOOL morphing = geometry->numMorphTargets > 1;
    void *owner = morphing ? (void *)atomic : (void *)geometry;
    GeResEntry **ownerRef = morphing ? &atomic->repEntry : &geometry->repEntry;
    // Native data cannot be rebuilt: its entry is used as it is.
    if (geometry->flags & gpGEOMETRYNATIVEDATA)
    {
        *result = geometry->repEntry;
        return TRUE;
    }
    GeResEntry *entry = *ownerRef;
    if (entry && GxD3D9ResEntryGetHeader(entry)->serialNumber != meshHeader->serialNumber)
    {
        GeResourcesFreeResEntry(entry);
        entry = NULL;
    }
    if (entry)
    {
        if (!morphing && geometry->lockedSinceLastInst)
        {
            if (callbacks->instance && !callbacks->instance(atomic, GxD3D9ResEntryGetHeader(entry), TRUE))
            {
                GeResourcesFreeResEntry(entry);
                return FALSE;
            }
        }
        else if (morphing &&
                 ((atomic->interpolator.flags & gpINTERPOLATORDIRTYINSTANCE) || geometry->lockedSinceLastInst))
        {
            const GeUInt16 saved = geometry->lockedSinceLastInst;
            geometry->lockedSinceLastInst |= gpGEOMETRYLOCKPOSITIONS | gpGEOMETRYLOCKVERTEXNORMALS;
            if (callbacks->instance)
                callbacks->instance(atomic, GxD3D9ResEntryGetHeader(entry), TRUE);
            geometry->lockedSinceLastInst = saved;
        }
        atomic->interpolator.flags &= ~gpINTERPOLATORDIRTYINSTANCE;
        geometry->lockedSinceLastInst = 0;
        GeResourcesUseResEntry(entry);
    }
    else
    {
        entry = _gxD3D9Instance(atomic, owner, gxD3D9OBJECTATOMIC, ownerRef, meshHeader, callbacks->instance,
                                (geometry->flags & gpGEOMETRYINSTANCEONLY) != 0);
        if (!entry)
            return FALSE;
        geometry->lockedSinceLastInst = 0;
    }
    *result = entry;
    return TRUE;
}

// Uploads the transform and the lights once, then draws every mesh.
void DrawObject(const DrawnObject &drawn, GeResEntry *entry, const GxD3D9VertexShaderAllInOneCallbacks *callbacks)
{
    GpD3D9VertexShaderDesc desc = 0;
    callbacks->beginCallback(drawn.object, drawn.type, &desc);
    GeD3D9SetRenderState(D3DRS_CLIPPING, TRUE);
    _geD3D9VSSetActiveWorldMatrix(drawn.world);
    D3DMATRIX composed;
    _geD3D9VSGetComposedTransformMatrix(&composed);
    std::memcpy(StagingConstants, &composed, sizeof composed);

    const GeReal *end = callbacks->lightingCallback(drawn.object, drawn.type, StagingConstants + 16, &desc);
    TrimLights(drawn, &desc);
    // Never past what the lighting callback wrote nor past the trimmed lights.
    GeUInt32 numRegisters = (GeUInt32)(end - StagingConstants) / 4;
    if (numRegisters > LightRegistersEnd(desc))
        numRegisters = LightRegistersEnd(desc);
    _geD3D9SetVertexShaderConstant(0, StagingConstants, numRegisters);

    GxD3D9ResEntryHeader *header = GxD3D9ResEntryGetHeader(entry);
    if (header->indexBuffer)
        GeD3D9SetIndices(header->indexBuffer);
    _geD3D9SetStreams(header->vertexStream, header->useOffsets);
    _geD3D9SetVertexDeclaration(header->vertexDeclaration);
    DrawMeshes(drawn, header, callbacks, &desc, numRegisters);
    callbacks->endCallback(drawn.object, drawn.type, &desc);
}

// The register after the last light block of desc.
GeUInt32 LightRegistersEnd(GpD3D9VertexShaderDesc desc)
{
    GpD3D9VSDescSet(&desc, GpD3D9VSField::modulateMaterial, 0);
    GpD3D9VSDescSet(&desc, GpD3D9VSField::fogMode, 0);
    GpD3D9VSDescSet(&desc, GpD3D9VSField::morphing, 0);
    GpD3D9VSDescSet(&desc, GpD3D9VSField::effect, 0);
    return _gpD3D9GetNumConstantsUsed(&desc);
}

// Drops spot, then point, then directional lights, then fog, until the
// shader's registers fit the budget; reported once for the same object.
void TrimLights(const DrawnObject &drawn, GpD3D9VertexShaderDesc *desc)
{
    while (_gpD3D9GetNumConstantsUsed(desc) + RESERVEDCONSTANTS > MaxVertexShaderConstants)
    {
        const GeUInt32 nd = GpD3D9VSDescGet(*desc, GpD3D9VSField::numDirectionalLights);
        const GeUInt32 np = GpD3D9VSDescGet(*desc, GpD3D9VSField::numPointLights);
        const GeUInt32 ns = GpD3D9VSDescGet(*desc, GpD3D9VSField::numSpotLights);
        const GeUInt32 fogMode = GpD3D9VSDescGet(*desc, GpD3D9VSField::fogMode);
        if (drawn.object != *drawn.lastReported)
        {
            *drawn.lastReported = drawn.object;
            GeChar buffer[512];
            geSprintf(buffer,
                      "\n\nThere are too many lights:\n   Directional lights: %d\n   Point lights: %d\n"
                      "   Spot lights: %d\n   Fog: %s\n   Material color: %s\n",
                      (int)nd, (int)np, (int)ns, fogMode ? "On" : "Off",
                      GpD3D9VSDescGet(*desc, GpD3D9VSField::modulateMaterial) ? "On" : "Off");
            _geDebugReport(geDEBUGMESSAGETYPEMESSAGE, __FILE__, __LINE__, drawn.function, buffer);
        }
        if (ns > 0)
            GpD3D9VSDescSet(desc, GpD3D9VSField::numSpotLights, ns - 1);
        else if (np > 0)
            GpD3D9VSDescSet(desc, GpD3D9VSField::numPointLights, np - 1);
        else if (nd > 0)
            GpD3D9VSDescSet(desc, GpD3D9VSField::numDirectionalLights, nd - 1);
        else if (fogMode != 0)
            GpD3D9VSDescSet(desc, GpD3D9VSField::fogMode, 0);
        else
            break;
    }
}

void DrawMeshes(const DrawnObject &drawn, GxD3D9ResEntryHeader *header,
                const GxD3D9VertexShaderAllInOneCallbacks *callbacks, GpD3D9VertexShaderDesc *desc,
                GeUInt32 numLightRegisters)
{
    GpD3D9VertexShaderDispatch dispatch;
    std::memset(&dispatch, gpD3D9VSNOREGISTER, sizeof dispatch);
    GxD3D9InstanceData *instancedData = GxD3D9ResEntryHeaderGetMeshes(header);
    GeReal lastAmbient = 1.0f, lastDiffuse = 1.0f;
    GeRGBA lastColor = instancedData->material ? instancedData->material->color : GeRGBA{};
    GeUInt8 lastMaterialColor = gpD3D9VSNOREGISTER, lastFog = gpD3D9VSNOREGISTER, lastMorphing = gpD3D9VSNOREGISTER;
    const size_t lightBytes = numLightRegisters > 4 ? (numLightRegisters - 4) * 4 * sizeof(GeReal) : 0;
    std::memcpy(GatheredLights, StagingConstants + 16, lightBytes);

    for (GeUInt32 m = 0; m < header->numMeshes; m++, instancedData++)
    {
        const GpMaterial *material = instancedData->material;
        GECHECK(instancedData->material != NULL, );
        _geD3D9RenderStateVertexAlphaEnable(material->color.alpha != 255 || instancedData->vertexAlpha);
        instancedData->vertexShader = callbacks->getmaterialshaderCallback(material, desc, &dispatch);

        const GpSurfaceProperties &surface = material->surfaceProps;
        if (std::memcmp(&surface.ambient, &lastAmbient, sizeof(GeReal)) != 0 ||
            std::memcmp(&surface.diffuse, &lastDiffuse, sizeof(GeReal)) != 0)
        {
            std::memcpy(StagingConstants + 16, GatheredLights, lightBytes);
            _gpD3D9VertexShaderUpdateLightsColors(StagingConstants + 16, desc, surface.ambient, surface.diffuse);
            lastAmbient = surface.ambient;
            lastDiffuse = surface.diffuse;
        }
        // A shader without a block has no register to upload to.
        if (dispatch.offsetMaterialColor != gpD3D9VSNOREGISTER &&
            (dispatch.offsetMaterialColor != lastMaterialColor ||
             std::memcmp(&material->color, &lastColor, sizeof lastColor) != 0))
        {
            lastMaterialColor = dispatch.offsetMaterialColor;
            lastColor = material->color;
            _gpD3D9VertexShaderUpdateMaterialColor(&material->color, &dispatch);
        }
        if (dispatch.offsetFog != gpD3D9VSNOREGISTER && dispatch.offsetFog != lastFog)
        {
            lastFog = dispatch.offsetFog;
            _gpD3D9VertexShaderUpdateFogData(desc, &dispatch);
        }
        if (drawn.interpolator && dispatch.offsetMorphingCoef != gpD3D9VSNOREGISTER &&
            dispatch.offsetMorphingCoef != lastMorphing)
        {
            lastMorphing = dispatch.offsetMorphingCoef;
            _gpD3D9VertexShaderUpdateMorphingCoef(drawn.interpolator->value * drawn.interpolator->recipScale,
                                                  &dispatch);
        }
        callbacks->meshRenderCallback(header, instancedData, desc, &dispatch);
        instancedData->vertexShader = NULL;
    }
}
} // namespace

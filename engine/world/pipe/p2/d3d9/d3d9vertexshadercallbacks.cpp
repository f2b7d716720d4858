// d3d9vertexshadercallbacks.cpp - the default callbacks of the vertex-shader
// nodes. The lighting callback gathers the current world's global lights and
// the local lights of the object's sectors (at most 15 of each kind; local
// lights of radius 0 light nothing and are left out) and writes them straight
// into the caller's constant array in the shared register layout.
#include "world/pipe/p2/d3d9/d3d9vertexshadercallbacks.h"

#include "driver/common/gerenderstate.h"
#include "driver/d3d9/d3d9gerendstate.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "geengine.h"
#include "plcore/gedebug.h"
#include "world/baatomic.h"
#include "world/balight.h"
#include "world/baworobj.h"
#include "world/pipe/p2/d3d9/d3d9usage.h"
#include "world/pipe/p2/d3d9/d3d9vertexshaderutils.h"

namespace
{
// The sector object type. The lighting callback's assertion compares it as a byte.
constexpr GeUInt32 geSECTORATOMIC = gxD3D9OBJECTSECTOR;
// Because the offset is -cosine*scale, scale*c+offset is 0 at c = cosine and reaches 1 about a
// thousandth of a cosine higher.
constexpr GeReal HARDSPOTSCALE = 999.99994f; // just below 1000 in single precision

// The lights one object is lit by.
struct GatheredLights
{
    // Each list holds at most 15 lights; further lights of that kind are dropped.
    const GpLight *directional[geD3D9VERTEXSHADERMAXLIGHTS];
    const GpLight *point[geD3D9VERTEXSHADERMAXLIGHTS];
    const GpLight *spot[geD3D9VERTEXSHADERMAXLIGHTS];
    GeUInt32 numDirectional = 0, numPoint = 0, numSpot = 0;
};

BOOL NeedsNormalization(const GpGeometry *geometry, const GeMatrix *matrix);
void GatherGlobalLights(GpWorld *world, GeUInt32 lightFlag, BOOL takeDirectional, GeReal *ambient,
                        GatheredLights *lights);
void GatherLocalLight(const GpLight *light, GatheredLights *lights);
BOOL StampLight(GpLight *light, GeUInt32 lightFlag);

// The local lights gathered for one object: of the flag, each once, and for
// an atomic only those whose range reaches its sphere (NULL for a sector).
struct LocalGathering
{
    GatheredLights *lights;
    GeUInt32 lightFlag;
    // The atomic's world bounding sphere for range tests, or NULL for a sector, where every
    // stamped local light is taken.
    const GeSphere *sphere;
};
GpLight *GatherLocal(GpLight *light, void *gathering);
GeReal *WriteLights(const GatheredLights &lights, GeReal *registers);
GeReal *WriteLocalGroups(const GpLight *const *group, GeUInt32 count, BOOL spot, GeReal *registers);
void Store(GeReal *reg, GeReal x, GeReal y, GeReal z, GeReal w);
void StoreColour(GeReal *reg, const GpLight *light);
const GeV3d *LightPosition(const GpLight *light);
const GeV3d *LightDirection(const GpLight *light);
} // namespace

// Builds a fresh descriptor from the object and the fog state. Light counts are left at 0 for the
// lighting callback to set.
void _gxD3D9VertexShaderDefaultBeginCallBack(void *object, GeUInt32 type, GpD3D9VertexShaderDesc *desc)
{
    *desc = 0;
    if (type == gxD3D9OBJECTATOMIC)
    {
        GpAtomic *atomic = (GpAtomic *)object;
        const GpGeometry *geometry = atomic->geometry;
        const GpInterpolator &interpolator = atomic->interpolator;
        // Morphing is set only when two distinct targets are actually blended: a zero
        // value*recipScale means the start target alone.
        if (geometry->numMorphTargets != 1 && interpolator.startMorphTarget != interpolator.endMorphTarget &&
            interpolator.value * interpolator.recipScale != 0.0f)
            GpD3D9VSDescSet(desc, GpD3D9VSField::morphing, 1);
        // The field is 4 bits wide, so only the low bits of a larger count are kept.
        GpD3D9VSDescSet(desc, GpD3D9VSField::numTexCoords, (GeUInt32)geometry->numTexCoordSets);
        const GeUInt32 flags = geometry->flags;
        GpD3D9VSDescSet(desc, GpD3D9VSField::prelit, (flags & gpGEOMETRYPRELITCOLOURS) != 0);
        if (flags & gpGEOMETRYVERTEXNORMALS)
        {
            GpD3D9VSDescSet(desc, GpD3D9VSField::normals, 1);
            GpD3D9VSDescSet(desc, GpD3D9VSField::normalizeNormals,
                            NeedsNormalization(geometry, GeFrameGetLTM(GpAtomicGetFrame(atomic))));
        }
        GpD3D9VSDescSet(desc, GpD3D9VSField::modulateMaterial, (flags & gpGEOMETRYMATERIALTINT) != 0);
    }
    else
    {
        const GeUInt32 flags = GpWorldGetFlags(GESRCGLOBAL(currentWorld));
        // Flags come from the current world. Two sets are chosen when TEXTURED2 is set, whatever
        // TEXTURED says.
        const GeUInt32 sets = (flags & gpWORLDTEXTURED2) ? 2 : (flags & gpWORLDTEXTURED) ? 1 : 0;
        GpD3D9VSDescSet(desc, GpD3D9VSField::numTexCoords, sets);
        GpD3D9VSDescSet(desc, GpD3D9VSField::prelit, (flags & gpWORLDPRELIT) != 0);
        GpD3D9VSDescSet(desc, GpD3D9VSField::normals, (flags & gpWORLDNORMALS) != 0);
        GpD3D9VSDescSet(desc, GpD3D9VSField::modulateMaterial, (flags & gpWORLDMODULATEMATERIALCOLOR) != 0);
    }

    DWORD fogEnable = FALSE;
    GeD3D9GetRenderState(D3DRS_FOGENABLE, &fogEnable);
    // Fog mode is set only when Direct3D fog is on and the engine fog type is 1 to 3; otherwise it
    // stays NONE.
    if (fogEnable)
    {
        GeInt32 fogType = 0;
        GeRenderStateGet(geRENDERSTATEFOGTYPE, &fogType);
        if (fogType >= geD3D9VERTEXSHADERFOG_LINEAR && fogType <= geD3D9VERTEXSHADERFOG_EXP2)
            GpD3D9VSDescSet(desc, GpD3D9VSField::fogMode, (GeUInt32)fogType);
    }
}

// constants points at the ambient register. The return value points just past the last register
// written.
GeReal *_gxD3D9VertexShaderDefaultLightingCallBack(void *object, GeUInt32 type, GeReal *constants,
                                                   GpD3D9VertexShaderDesc *desc)
{
    GpD3D9VSDescSet(desc, GpD3D9VSField::numDirectionalLights, 0);
    GpD3D9VSDescSet(desc, GpD3D9VSField::numPointLights, 0);
    GpD3D9VSDescSet(desc, GpD3D9VSField::numSpotLights, 0);
    GpWorld *world = GESRCGLOBAL(currentWorld);
    GpAtomic *atomic = type == gxD3D9OBJECTATOMIC ? (GpAtomic *)object : NULL;
    if (!atomic)
        GEASSERT(type == ((GeUInt8)geSECTORATOMIC));
    const GeUInt32 flags = atomic ? atomic->geometry->flags : world ? GpWorldGetFlags(world) : 0;

    GeReal *ambient = constants;
    // The ambient starts black, and ambient lights are added to it below. w is 0 for prelit
    // geometry and 1 otherwise.
    Store(ambient, 0.0f, 0.0f, 0.0f, (flags & gpGEOMETRYPRELITCOLOURS) ? 0.0f : 1.0f);
    // Unlit geometry, or the absence of a world, gets only the ambient register and zero lights.
    if (!(flags & gpGEOMETRYLIT) || !world)
        return constants + 4;

    GatheredLights lights;
    const BOOL normals = (flags & gpGEOMETRYVERTEXNORMALS) != 0;
    // For an atomic without normals, directional and local lights are both skipped, leaving only
    // the ambient light.
    if (atomic)
    {
        GatherGlobalLights(world, gpLIGHTLIGHTATOMICS, normals, ambient, &lights);
        if (normals)
        {
            // A new counter value makes every light unstamped, so each one is gathered at most
            // once across all sectors and the wide-light pass.
            GESRCGLOBAL(lightCounter)++;
            LocalGathering gathering = {&lights, gpLIGHTLIGHTATOMICS, GpAtomicGetWorldBoundingSphere(atomic)};
            GeLinkList *ties = &atomic->llWorldSectorsInAtomic;
            for (GeLink *t = GeLinkListGetFirstLLLink(ties); t != GeLinkListGetTerminator(ties); t = t->next)
            {
                GeLinkList *sectorLights = &GELLLINKGETDATA(t, GpTie, atomicLink)->sector->lightsInWorldSector;
                for (GeLink *l = GeLinkListGetFirstLLLink(sectorLights); l != GeLinkListGetTerminator(sectorLights);
                     l = l->next)
                    GatherLocal(GELLLINKGETDATA(l, GpLightTie, sectorLink)->light, &gathering);
            }
            _gpWorldForAllWideLightsNear(world, gathering.sphere, GatherLocal, &gathering);
        }
    }
    else
    {
        // Sectors always take directional lights, and their local lights are not range-tested.
        GatherGlobalLights(world, gpLIGHTLIGHTWORLD, TRUE, ambient, &lights);
        GESRCGLOBAL(lightCounter)++;
        LocalGathering gathering = {&lights, gpLIGHTLIGHTWORLD, NULL};
        _gpWorldSectorForAllLocalLights((GpWorldSector *)object, GatherLocal, &gathering);
    }

    // With no lights found, the counts stay 0 and only the ambient register is used.
    if (lights.numDirectional + lights.numPoint + lights.numSpot == 0)
        return constants + 4;
    GpD3D9VSDescSet(desc, GpD3D9VSField::numDirectionalLights, lights.numDirectional);
    GpD3D9VSDescSet(desc, GpD3D9VSField::numPointLights, lights.numPoint);
    GpD3D9VSDescSet(desc, GpD3D9VSField::numSpotLights, lights.numSpot);
    return WriteLights(lights, constants + 4);
}

// The material is only asserted; the shader comes straight from the cache for the descriptor.
IDirect3DVertexShader9 *_gxD3D9VertexShaderDefaultGetMaterialShaderCallBack(const GpMaterial *material,
                                                                            GpD3D9VertexShaderDesc *desc,
                                                                            GpD3D9VertexShaderDispatch *dispatch)
{
    GEASSERT(NULL != material);
    GECHECK(NULL != desc, NULL);
    GECHECK(NULL != dispatch, NULL);
    return _gpD3D9GetVertexShader(desc, dispatch);
}

void _gxD3D9VertexShaderDefaultMeshRenderCallBack(GxD3D9ResEntryHeader *resEntryHeader,
                                                  GxD3D9InstanceData *instancedMesh,
                                                  const GpD3D9VertexShaderDesc *desc,
                                                  const GpD3D9VertexShaderDispatch *dispatch)
{
    GECHECK(NULL != resEntryHeader, );
    GECHECK(NULL != instancedMesh, );
    GEASSERT(NULL != desc);
    GEASSERT(NULL != dispatch);
    GECHECK(NULL != instancedMesh->material, );

    // Clears any pixel shader, binds the material texture at stage 0 and sets stage 0's diffuse
    // setup from whether a texture is present.
    _geD3D9SetPixelShader(NULL);
    GeTexture *texture = instancedMesh->material->texture;
    GeD3D9SetTexture(texture, 0);
    _geD3D9SetStage0Diffuse(texture != NULL);

    _geD3D9SetVertexShader(instancedMesh->vertexShader);
    // baseIndex is the base vertex for an indexed draw and the start vertex for a non-indexed one.
    if (resEntryHeader->indexBuffer)
        _geD3D9DrawIndexedPrimitive((D3DPRIMITIVETYPE)resEntryHeader->primType, (GeInt32)instancedMesh->baseIndex, 0,
                                    instancedMesh->numVertices, instancedMesh->startIndex,
                                    instancedMesh->numPrimitives);
    else
        _geD3D9DrawPrimitive((D3DPRIMITIVETYPE)resEntryHeader->primType, instancedMesh->baseIndex,
                             instancedMesh->numPrimitives);
}

// Nothing to undo for the default pipeline.
void _gxD3D9VertexShaderDefaultEndCallBack(void *object, GeUInt32 type, GpD3D9VertexShaderDesc *desc)
{
    (void)object;
    (void)type;
    (void)desc;
}

// ---------------------------------------------------------------------------
// Internal helpers

namespace
{
// Dynamic geometry is renormalised always; static geometry when its matrix
// scales (squared axis lengths outside [0.9, 1.1]) without saying so.
BOOL NeedsNormalization(const GpGeometry *geometry, const GeMatrix *matrix)
{
    // Dynamic geometry can change between frames, so its normals are renormalised without looking
    // at the matrix.
    if (GpD3D9GeometryGetUsageFlags(geometry) & gpD3D9USAGEDYNAMICMASK)
        return TRUE;
    if (matrix->flags & (geMATRIXNORMAL | geMATRIXIDENTITY))
        return FALSE;
    const GeV3d *axes[3] = {&matrix->right, &matrix->up, &matrix->at};
    for (const GeV3d *axis : axes)
    {
        const GeReal length2 = axis->x * axis->x + axis->y * axis->y + axis->z * axis->z;
        // Example: an axis scaled by 1.05 has length2 1.1025 and triggers renormalisation; one
        // scaled by 1.04 has 1.0816 and does not.
        if (length2 > 1.1f || length2 < 0.9f)
            return TRUE;
    }
    return FALSE;
}

// The world's global lights: ambient ones summed into c4, directional ones
// listed when they can light.
void GatherGlobalLights(GpWorld *world, GeUInt32 lightFlag, BOOL takeDirectional, GeReal *ambient,
                        GatheredLights *lights)
{
    // This list carries both directional and ambient lights. Lights lacking the requested flag are
    // skipped.
    GeLinkList *list = &world->directionalLightList;
    for (GpLight *light = _gpWorldFirstLight(list); light; light = _gpWorldNextLight(list, light))
    {
        if (!(GpLightGetFlags(light) & lightFlag))
            continue;
        switch (GpLightGetType(light))
        {
        case gpLIGHTDIRECTIONAL:
            // Its frame gives its direction: without one it lights nothing.
            if (takeDirectional && GpLightGetFrame(light) && lights->numDirectional < geD3D9VERTEXSHADERMAXLIGHTS)
                lights->directional[lights->numDirectional++] = light;
            break;
        case gpLIGHTAMBIENT:
            // Ambient colours are summed without clamping.
            ambient[0] += light->color.red;
            ambient[1] += light->color.green;
            ambient[2] += light->color.blue;
            break;
        default:
            _geDebugReport(geDEBUGMESSAGETYPEASSERT, __FILE__, __LINE__, __func__, "0&&\"unsupported light type\"");
            break;
        }
    }
}

// Point and spot lights of radius 0 would upload 1/0: they light nothing.
void GatherLocalLight(const GpLight *light, GatheredLights *lights)
{
    // Both the position and the direction come from the light's frame, so a light without one is
    // skipped.
    if (light->radius <= 0.0f || !GpLightGetFrame(light))
        return;
    switch (GpLightGetType(light))
    {
    case gpLIGHTPOINT:
        if (lights->numPoint < geD3D9VERTEXSHADERMAXLIGHTS)
            lights->point[lights->numPoint++] = light;
        break;
    case gpLIGHTSPOT:
    case gpLIGHTSPOTSOFT:
        if (lights->numSpot < geD3D9VERTEXSHADERMAXLIGHTS)
            lights->spot[lights->numSpot++] = light;
        break;
    default:
        break;
    }
}

// A light tied to several of the object's sectors counts once per gather.
GpLight *GatherLocal(GpLight *light, void *gathering)
{
    const LocalGathering *state = (const LocalGathering *)gathering;
    // Lights without the flag, or already stamped this gather, are skipped. The light is returned
    // in every case.
    if (!StampLight(light, state->lightFlag))
        return light;
    if (state->sphere)
    {
        // Stamping comes before the range test, so a light out of range is not reconsidered
        // through another sector.
        const GeV3d *position = LightPosition(light);
        const GeSphere *sphere = state->sphere;
        const GeReal dx = position->x - sphere->center.x, dy = position->y - sphere->center.y,
                     dz = position->z - sphere->center.z;
        const GeReal reach = light->radius + sphere->radius;
        // Touching spheres are excluded. Example: radius 2 and sphere radius 3 give a reach of 5,
        // so a light at distance 5 (25 >= 25) is skipped.
        if (dx * dx + dy * dy + dz * dz >= reach * reach)
            return light;
    }
    GatherLocalLight(light, state->lights);
    return light;
}

BOOL StampLight(GpLight *light, GeUInt32 lightFlag)
{
    if (!(GpLightGetFlags(light) & lightFlag) || light->lightFrame == GESRCGLOBAL(lightCounter))
        return FALSE;
    light->lightFrame = GESRCGLOBAL(lightCounter);
    return TRUE;
}

GeReal *WriteLights(const GatheredLights &lights, GeReal *registers)
{
    for (GeUInt32 k = 0; k < lights.numDirectional; k++)
    {
        GeV3d direction;
        // Each directional light takes two registers, its local-space direction with w 0 and then
        // its colour, matching the 2 per light in the constant count.
        _geD3D9VSGetNormalInLocalSpace(LightDirection(lights.directional[k]), &direction);
        Store(registers, direction.x, direction.y, direction.z, 0.0f);
        StoreColour(registers + 4, lights.directional[k]);
        registers += 8;
    }
    // Point lights come before spot lights, matching the register order of the shared layout.
    registers = WriteLocalGroups(lights.point, lights.numPoint, FALSE, registers);
    return WriteLocalGroups(lights.spot, lights.numSpot, TRUE, registers);
}

// Groups of four: a register of reciprocal local radii, then per light its
// position, for spots its direction and cone, and its colour.
GeReal *WriteLocalGroups(const GpLight *const *group, GeUInt32 count, BOOL spot, GeReal *registers)
{
    GeReal *radii = NULL;
    for (GeUInt32 i = 0; i < count; i++)
    {
        // Every fourth light opens a new radii register. Five point lights give a radii register,
        // lights 0-3, another radii register, then light 4: 12 registers, matching (5+3)/4+2*5.
        if (i % 4 == 0)
        {
            radii = registers;
            registers += 4;
        }
        const GpLight *light = group[i];
        GeV3d position;
        _geD3D9VSGetPointInLocalSpace(LightPosition(light), &position);
        Store(registers, position.x, position.y, position.z, 0.0f);
        registers += 4;
        // The radius is converted to local space and stored as its reciprocal in lane i%4 of its
        // group's radii register.
        _geD3D9VSGetRadiusInLocalSpace(light->radius, &radii[i % 4]);
        radii[i % 4] = 1.0f / radii[i % 4];
        if (spot)
        {
            GeV3d direction;
            _geD3D9VSGetNormalInLocalSpace(LightDirection(light), &direction);
            Store(registers, direction.x, direction.y, direction.z, 0.0f);
            // The cone is held as the negated cosine.
            const GeReal cosine = -light->minusCosAngle;
            GeReal scale, offset;
            // Hard spots, and cones with cosine at or above 0.999 (where 1/(1-cosine) would exceed
            // 1000), use the fixed scale. For a soft cone with cosine 0.5, the scale is 2 and the
            // offset -1.
            if (GpLightGetType(light) == gpLIGHTSPOT || cosine >= 0.999f)
            {
                scale = HARDSPOTSCALE;
                offset = -cosine * HARDSPOTSCALE;
            }
            else
            {
                scale = 1.0f / (1.0f - cosine);
                offset = -cosine * scale;
            }
            Store(registers + 4, scale, offset, 0.5f, 0.0f);
            // The direction and cone registers give each spot light 4 registers in all, matching
            // the 4 per light in the constant count.
            registers += 8;
        }
        StoreColour(registers, light);
        registers += 4;
    }
    return registers;
}

void Store(GeReal *reg, GeReal x, GeReal y, GeReal z, GeReal w)
{
    reg[0] = x;
    reg[1] = y;
    reg[2] = z;
    reg[3] = w;
}

void StoreColour(GeReal *reg, const GpLight *light)
{
    Store(reg, light->color.red, light->color.green, light->color.blue, 0.0f);
}

// Both come from the frame's world matrix: its position row and its at axis.
const GeV3d *LightPosition(const GpLight *light)
{
    return &GeFrameGetLTM(GpLightGetFrame(light))->pos;
}

const GeV3d *LightDirection(const GpLight *light)
{
    return &GeFrameGetLTM(GpLightGetFrame(light))->at;
}
} // namespace

// D3D9lights.cpp - the light extension, the light-index space and the
// per-object enable step. Indices stay with a light for its life; given-back
// ones are reused first, and when the last light holding one goes the whole
// index space starts again from 0. Two lists of enabled indices, the current
// object's and the previous one's, let each step touch only the lights that
// change.
#include "world/pipe/p2/d3d9/D3D9lights.h"

#include <cstring>

#include "driver/d3d9/d3d9cache.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "plcore/gedebug.h"
#include "plcore/gememory.h"
#include "world/balight.h"
#include "world/baworld.h"
#include "world/baworldplugin.h"

namespace
{
constexpr GeUInt32 MEMHINTLIGHTS = geMEMHINTENGINE | 0x50D;
constexpr GeInt32 FREESTACKGROWTH = 256;
constexpr GeInt32 ENABLEDLISTGROWTH = 8;
constexpr GeUInt32 PERFORMANCELIGHTS = 8;
constexpr GeReal PI = 3.1415927f;

struct LightData
{
    GeInt32 index;
    GeReal constant;
    GeReal linear;
    GeReal quadratic;
};

struct IndexList
{
    GeInt32 *indices;
    GeInt32 count;
    GeInt32 capacity;
};

// Module state.
struct LightsState
{
    GeInt32 maxLightIndex;
    IndexList freeIndices; // grows by FREESTACKGROWTH
    GeUInt32 limit;        // MaxActiveLights, 0xFFFFFFFF for none
    IndexList enabled[2];  // grow by ENABLEDLISTGROWTH
    GeInt32 current;       // which of `enabled` the object being lit fills
    D3DLIGHT9 directional;
    D3DLIGHT9 local;
};

GeInt32 lightDataOffset = -1;
LightsState lights = {};

LightData *DataOf(const GpLight *light);
GeInt32 TakeIndex(LightData *data);
void GiveBackIndex(GeInt32 index);
BOOL Push(IndexList *list, GeInt32 index, GeInt32 growth);
BOOL Holds(const IndexList &list, GeInt32 index);
void FreeList(IndexList *list);
void ResetTemplates(void);
void SetDiffuse(D3DLIGHT9 *record, const GpLight *light);
} // namespace

// Registers a LightData block in every GpLight with the constructor, destructor and copy below; a
// negative offset means registration failed, and the module then reports FALSE.
BOOL _gpD3D9LightPluginAttach(void)
{
    lightDataOffset = GpLightRegisterPlugin(sizeof(LightData), gpID_LIGHTMODULE, _gpD3D9LightConstructor,
                                            _gpD3D9LightDestructor, _gpD3D9LightCopy);
    return lightDataOffset >= 0;
}

void *_gpD3D9LightConstructor(void *light, GeInt32 offset, GeInt32 size)
{
    (void)size;
    LightData *data = (LightData *)((GeUInt8 *)light + offset);
    // Defaults are constant 1, linear 0 and quadratic 5. For a light of radius 10 that gives
    // Attenuation0 1, Attenuation1 0 and Attenuation2 0.05, so at distance 10 the intensity is
    // 1/(1+0+5) = 1/6.
    data->index = -1;
    data->constant = 1.0f;
    data->linear = 0.0f;
    data->quadratic = 5.0f;
    return light;
}

void *_gpD3D9LightDestructor(void *light, GeInt32 offset, GeInt32 size)
{
    (void)size;
    LightData *lightData = (LightData *)((GeUInt8 *)light + offset);
    // Only a light that holds an index gives one back; the index stays -1 afterwards, so a second
    // destruction gives nothing back.
    if (lightData->index >= 0)
    {
        const GeInt32 MaxLightIndex = lights.maxLightIndex;
        GEASSERT(lightData->index < MaxLightIndex);
        GiveBackIndex(lightData->index);
    }
    lightData->index = -1;
    return light;
}

void *_gpD3D9LightCopy(void *destination, const void *source, GeInt32 offset, GeInt32 size)
{
    memcpy((GeUInt8 *)destination + offset, (const GeUInt8 *)source + offset, (size_t)size);
    // Sharing the source's index would make both overwrite one record and
    // give the index back twice: the copy gets its own when first enabled.
    ((LightData *)((GeUInt8 *)destination + offset))->index = -1;
    return destination;
}

GpLight *GpD3D9LightSetAttenuationParams(GpLight *light, GeReal constant, GeReal linear, GeReal quadratic)
{
    GECHECK(light, NULL);
    LightData *data = DataOf(light);
    data->constant = constant;
    data->linear = linear;
    data->quadratic = quadratic;
    return light;
}

const GpLight *GpD3D9LightGetAttenuationParams(const GpLight *light, GeReal *constant, GeReal *linear,
                                               GeReal *quadratic)
{
    GECHECK(light && constant && linear && quadratic, NULL);
    const LightData *data = DataOf(light);
    *constant = data->constant;
    *linear = data->linear;
    *quadratic = data->quadratic;
    return light;
}

GeInt32 _gpD3D9LightGetIndex(const GpLight *light)
{
    GECHECK(light, -1);
    return DataOf(light)->index;
}

BOOL _geD3D9LightsOpen(void)
{
    // Closing first frees any lists left from an earlier open and restarts the index space at 0.
    _geD3D9LightsClose();
    const DWORD maxActive = GeD3D9GetCaps()->MaxActiveLights;
    // A caps value of 0 is taken as no limit, so the count check in _geD3D9LightsEnable never
    // truncates.
    lights.limit = maxActive ? (GeUInt32)maxActive : 0xFFFFFFFFu;
    _geD3D9AmbientLight = {0.0f, 0.0f, 0.0f, 1.0f};
    ResetTemplates();
    return TRUE;
}

void _geD3D9LightsClose(void)
{
    FreeList(&lights.freeIndices);
    FreeList(&lights.enabled[0]);
    FreeList(&lights.enabled[1]);
    lights.maxLightIndex = 0;
    lights.current = 0;
}

BOOL _geD3D9LightsGlobalEnable(GeUInt32 lightFlags)
{
    // The ambient sum restarts from black on each call, so colours from earlier calls are not
    // carried over.
    _geD3D9AmbientLight = {0.0f, 0.0f, 0.0f, 1.0f};
    GpWorld *world = GESRCGLOBAL(currentWorld);
    BOOL used = FALSE;
    if (world)
    {
        GeLinkList *globals = &world->directionalLightList;
        for (GpLight *light = _gpWorldFirstLight(globals); light; light = _gpWorldNextLight(globals, light))
        {
            // A light is used when its flags share at least one bit with the mask.
            if (!(GpLightGetFlags(light) & lightFlags))
                continue;
            if (GpLightGetType(light) == gpLIGHTDIRECTIONAL)
                _geD3D9LightDirectionalEnable(light);
            else
                _geD3D9LightAddAmbient(light);
            used = TRUE;
        }
    }
    // With no matching light, the driver's ambient colour is set to 0.
    if (!used)
        GeD3D9SetRenderState(D3DRS_AMBIENT, 0);
    return used;
}

void _geD3D9LightAddAmbient(const GpLight *light)
{
    const GeRGBAReal *colour = GpLightGetColor(light);
    _geD3D9AmbientLight.red += colour->red;
    _geD3D9AmbientLight.green += colour->green;
    _geD3D9AmbientLight.blue += colour->blue;
}

BOOL _geD3D9LightDirectionalEnable(GpLight *light)
{
    GECHECK(light, FALSE);
    // The index is taken on the first enable and kept for the light's life, so later enables reuse
    // the same slot.
    const GeInt32 index = TakeIndex(DataOf(light));
    D3DLIGHT9 *record = &lights.directional;
    SetDiffuse(record, light);
    if (GeFrame *frame = GpLightGetFrame(light))
    {
        const GeV3d &at = GeFrameGetLTM(frame)->at;
        // The direction is the frame's LTM at vector. A light without a frame leaves whatever
        // Direction the shared template last held.
        record->Direction = {at.x, at.y, at.z};
    }
    GeD3D9SetLight(index, record);
    // The index is only recorded here; the light is switched on later, by _geD3D9LightsEnable.
    Push(&lights.enabled[lights.current], index, ENABLEDLISTGROWTH);
    return TRUE;
}

BOOL _geD3D9LightLocalEnable(GpLight *light)
{
    GECHECK(light, FALSE);
    const GeInt32 index = TakeIndex(DataOf(light));
    D3DLIGHT9 *record = &lights.local;
    SetDiffuse(record, light);
    const GeMatrix *matrix = GpLightGetFrame(light) ? GeFrameGetLTM(GpLightGetFrame(light)) : NULL;
    if (matrix)
        record->Position = {matrix->pos.x, matrix->pos.y, matrix->pos.z};
    const GeReal radius = GpLightGetRadius(light);
    record->Range = radius;
    // A radius of 0 returns before the divisions below. The index taken above stays with the
    // light, but no record is sent and nothing is pushed.
    if (radius == 0.0f)
        return FALSE;
    const LightData *data = DataOf(light);
    record->Attenuation0 = data->constant;
    // Linear and quadratic terms are scaled by the radius: with quadratic 5 and radius 2,
    // Attenuation2 is 5/4 = 1.25.
    record->Attenuation1 = data->linear / radius;
    record->Attenuation2 = data->quadratic / (radius * radius);
    // Without a frame, spots point along (0, 0, 1).
    const GeV3d at = matrix ? matrix->at : GeV3d{0.0f, 0.0f, 1.0f};
    switch (GpLightGetType(light))
    {
    case gpLIGHTPOINT:
        record->Type = D3DLIGHT_POINT;
        record->Direction = {0.0f, 0.0f, 0.0f};
        record->Theta = 0.0f;
        record->Phi = 0.0f;
        break;
    case gpLIGHTSPOT:
        record->Type = D3DLIGHT_SPOT;
        record->Direction = {at.x, at.y, at.z};
        record->Phi = 2.0f * GpLightGetConeAngle(light);
        // Theta equals Phi, giving one hard cone edge; once Phi reaches PI, Theta is set 0.001
        // below Phi instead.
        record->Theta = record->Phi < PI ? record->Phi : record->Phi - 0.001f;
        break;
    case gpLIGHTSPOTSOFT:
        record->Type = D3DLIGHT_SPOT;
        record->Direction = {at.x, at.y, at.z};
        // Theta 0 makes the light fade from the axis out to the Phi edge, using the template's
        // Falloff of 1.0.
        record->Theta = 0.0f;
        record->Phi = 2.0f * GpLightGetConeAngle(light);
        break;
    // Other light kinds return FALSE and are not recorded.
    default: return FALSE;
    }
    GeD3D9SetLight(index, record);
    Push(&lights.enabled[lights.current], index, ENABLEDLISTGROWTH);
    return TRUE;
}

void _geD3D9LightsEnable(BOOL enable, GeUInt32 type)
{
    if (!enable)
    {
        // Disabling only turns lighting off; both index lists are left as they are.
        GeD3D9SetRenderState(D3DRS_LIGHTING, FALSE);
        return;
    }
    IndexList &current = lights.enabled[lights.current];
    IndexList &previous = lights.enabled[1 - lights.current];
    if ((GeUInt32)current.count > lights.limit)
    {
        if (type == 1)
            GEMESSAGE("There are %d lights attached to this atomic.This video card only supports %d.",
                      (int)current.count, (int)lights.limit);
        else
            GEMESSAGE("There are %d lights attached to this world sector.This video card only supports %d.",
                      (int)current.count, (int)lights.limit);
        // The count is cut to the limit, so only the first `limit` recorded indices are enabled
        // for this object.
        current.count = (GeInt32)lights.limit;
    }
    else if ((GeUInt32)current.count > PERFORMANCELIGHTS)
        GEMESSAGE("Setting more than 8 lights is going to degrade performance seriously.");

    // Only lights of the previous object that this one does not also use are switched off, so
    // shared lights are not toggled.
    for (GeInt32 i = 0; i < previous.count; i++)
        if (!Holds(current, previous.indices[i]))
            GeD3D9EnableLight(previous.indices[i], FALSE);
    // With no lights, the previous list is cleared, because all of its lights were just switched
    // off; the current list keeps its role.
    if (current.count == 0)
        previous.count = 0;
    else
    {
        for (GeInt32 i = 0; i < current.count; i++)
            GeD3D9EnableLight(current.indices[i], TRUE);
        // After enabling, the lists swap roles, so this object's list becomes the previous one for
        // the next object.
        lights.current = 1 - lights.current;
    }
    // The list the next object will fill starts empty.
    lights.enabled[lights.current].count = 0;
    GeD3D9SetRenderState(D3DRS_LIGHTING, TRUE);
}

// ---------------------------------------------------------------------------
// Internal helpers

namespace
{
LightData *DataOf(const GpLight *light)
{
    return (LightData *)((GeUInt8 *)light + lightDataOffset);
}

GeInt32 TakeIndex(LightData *data)
{
    if (data->index < 0)
    {
        IndexList &stack = lights.freeIndices;
        // The most recently given-back index is reused before a new one is made from
        // maxLightIndex.
        data->index = stack.count > 0 ? stack.indices[--stack.count] : lights.maxLightIndex++;
    }
    return data->index;
}

void GiveBackIndex(GeInt32 index)
{
    IndexList &stack = lights.freeIndices;
    // If the free stack would then hold every index, the space is reset instead of pushed. With
    // maxLightIndex 3 and 2 free, 2 < 2 fails and the space resets; with 1 free, the index is
    // pushed.
    if (stack.count < lights.maxLightIndex - 1)
    {
        const GeInt32 *LightIndexFree = stack.indices;
        if (stack.count > 0)
            GEASSERT(LightIndexFree != NULL);
        Push(&stack, index, FREESTACKGROWTH);
        return;
    }
    // The last index in use: the whole space starts again.
    FreeList(&stack);
    // After the reset, the next TakeIndex hands out 0.
    lights.maxLightIndex = 0;
}

BOOL Push(IndexList *list, GeInt32 index, GeInt32 growth)
{
    // Grows by `growth` entries only when full.
    if (list->count == list->capacity)
    {
        GeInt32 *grown = (GeInt32 *)GeRealloc(list->indices, sizeof(GeInt32) * (size_t)(list->capacity + growth),
                                              MEMHINTLIGHTS);
        // On a failed reallocation the list is left unchanged and the index is not recorded.
        if (!grown)
            return FALSE;
        memset(grown + list->capacity, 0, sizeof(GeInt32) * (size_t)growth);
        list->indices = grown;
        list->capacity += growth;
    }
    list->indices[list->count++] = index;
    return TRUE;
}

BOOL Holds(const IndexList &list, GeInt32 index)
{
    for (GeInt32 i = 0; i < list.count; i++)
        if (list.indices[i] == index)
            return TRUE;
    return FALSE;
}

void FreeList(IndexList *list)
{
    // The list ends as NULL with count 0 and capacity 0, so a later Push reallocates from nothing.
    if (list->indices)
        GeFree(list->indices);
    *list = IndexList{NULL, 0, 0};
}

void ResetTemplates(void)
{
    const D3DCOLORVALUE black = {0.0f, 0.0f, 0.0f, 1.0f};
    memset(&lights.directional, 0, sizeof(lights.directional));
    lights.directional.Type = D3DLIGHT_DIRECTIONAL;
    // Colours are black with alpha 1; every field not set here stays zero.
    lights.directional.Diffuse = lights.directional.Specular = lights.directional.Ambient = black;
    memset(&lights.local, 0, sizeof(lights.local));
    lights.local.Diffuse = lights.local.Specular = lights.local.Ambient = black;
    // Falloff is used only by the spot types.
    lights.local.Falloff = 1.0f;
}

// The light's red, green and blue; the alpha stays 1.0.
void SetDiffuse(D3DLIGHT9 *record, const GpLight *light)
{
    const GeRGBAReal *colour = GpLightGetColor(light);
    // Specular and Ambient stay black from ResetTemplates, so hardware lights add only diffuse
    // light.
    record->Diffuse.r = colour->red;
    record->Diffuse.g = colour->green;
    record->Diffuse.b = colour->blue;
}
} // namespace

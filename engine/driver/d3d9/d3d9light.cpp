// d3d9light.cpp - the light cache: one record per light index with the light
// last sent and its enable flag. Lights are compared by what the device uses of
// them, word for word; records below the highest index that were never set
// stay zero and are never sent.
#include "driver/d3d9/d3d9cache.h"

#include "driver/d3d9/d3d9error.h"

#include <cstring>

// Module state.
namespace
{
// Memory hint passed with each allocation of the record array.
constexpr GeUInt32 MEMHINTDRIVER = 0x30411;

// One entry per device light index, addressed directly by that index.
struct LightRecord
{
    // Copy of the light last handed to the device at this index; all zero until the first send.
    D3DLIGHT9 light;
    BOOL enabled;
    // Set by SendLight only. Records created as padding below a higher index stay FALSE, so
    // lookups and restores pass over them.
    BOOL set;
};

// One past the highest index ever sent, or zero while the array is empty.
GeInt32 NumLights;
LightRecord *LightsCache;

BOOL EnsureLightRecord(GeInt32 index);
BOOL SendLight(GeInt32 index, const D3DLIGHT9 *light);
} // namespace

// Sends the light only when it differs from what is cached. The send is skipped only if a record
// exists at this index, it has been set, and _geD3D9LightsEqual finds it matches. A light never
// sent at this index always reaches the device. A cache hit returns TRUE; any other case returns
// the result of SendLight.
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

// Like GeD3D9SetLight but without the cache check, so the device receives the light even when it
// matches the record.
BOOL _geD3D9ForceLight(GeInt32 index, const D3DLIGHT9 *light)
{
    if (index < 0 || light == NULL)
    {
        return FALSE;
    }
    return SendLight(index, light);
}

// A negative or out-of-range index yields an all-zero light rather than an error. A padding record
// also reads as zeros.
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

// An index with no record yet returns TRUE and sends nothing, so a light must be set before it is
// enabled. Flags are compared as truth values, so any two nonzero BOOLs count as equal. The cached
// flag is updated before the call and is kept whatever LightEnable returns.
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

// Only the members a light type uses are compared. All types compare Diffuse r, g and b. Point
// lights add Position and Range; spot lights add Position, Direction, Range, Theta and Phi;
// directional lights add Direction. Alpha, Specular, Ambient, Falloff and the attenuations are
// never compared, and other types match on Type and Diffuse alone.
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

// Returns the lowest set index holding an equal light, or -1 when none matches or the cache is
// empty.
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

// Replays each set record in index order, light first and then its enable flag. The returned
// result reflects only the last LightEnable call.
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

// Afterwards every index reads as zero and enabling does nothing until lights are sent again.
void D3D9LightCacheEmpty(void)
{
    GeFree(LightsCache);
    LightsCache = NULL;
    NumLights = 0;
}

namespace
{
// Grows the light array to index + 1 zeroed, disabled records.
BOOL EnsureLightRecord(GeInt32 index)
{
    if (index < NumLights)
    {
        return TRUE;
    }
    // Example: index 5 with NumLights 2 gives count 6, and records 2 to 5 are added zeroed.
    const GeInt32 count = index + 1;
    LightRecord *grown = (LightRecord *)(LightsCache == NULL
                                             ? GeMalloc((size_t)count * sizeof(LightRecord), MEMHINTDRIVER)
                                             : GeRealloc(LightsCache, (size_t)count * sizeof(LightRecord),
                                                         MEMHINTDRIVER | geMEMHINTGROWABLE));
    // On failure LightsCache and NumLights are left unchanged.
    if (grown == NULL)
    {
        return FALSE;
    }
    // Only the new tail is zeroed, so existing records keep their lights and flags.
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
    // The record is written before the device call and stays whatever the call returns.
    LightsCache[index].light = *light;
    LightsCache[index].set = TRUE;
    HRESULT hr = GED3D9CHECK(_GeD3DDevice->SetLight((DWORD)index, light),
                             "IDirect3DDevice9_SetLight (_GeD3DDevice, index, d3dLight)");
    return SUCCEEDED(hr);
}
} // namespace

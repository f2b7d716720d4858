// d3d9vertexshader.cpp - the vertex-shader cache: a sorted array of 256
// entries searched by descriptor, the entry returned last checked first, a
// generated shader added on a miss and the least recently used entry (by the
// 16-bit render frame) replaced when the array is full. A descriptor that
// yields no shader is cached as NULL, so it is generated and reported once.
#include "world/pipe/p2/d3d9/d3d9vertexshader.h"

#include <cstring>

#include "driver/d3d9/d3d9cache.h"
#include "geengine.h"
#include "plcore/gedebug.h"
#include "world/pipe/p2/d3d9/d3d9vertexshadergen.h"

// Set by _gpD3D9VertexShaderCacheOpen. _gpD3D9GetVertexShader asserts it is at least vs_1_1.
GeUInt32 D3D9UseVersion = gpD3D9VSVERSIONNONE;
GeUInt32 MaxVertexShaderConstants = 0;
// Indexed by the 6-bit effect field, hence 64 slots. Open zeroes every slot and then sets the
// effects that have constant blocks.
GeUInt32 EffectNumConstants[geD3D9VERTEXSHADEREFFECT_MAX];

// Module state.
namespace
{
constexpr GeUInt32 VERSION1 = gpD3D9VSVERSION11;
constexpr DWORD D3DDTCAPS_NORMALISEDSHORTBYTE = 0x3E; // UBYTE4N, SHORT2N/4N, USHORT2N/4N

// Entries [0, NumShadersInCache) are kept sorted by descriptor so D3D9BinaryFindVertexShader can
// search them. Entry 0 also holds the sentinel while the cache is empty.
GpD3D9VertexShaderCacheEntry VertexShaderCache[gpD3D9VERTEXSHADERCACHESIZE];
GeInt32 NumShadersInCache = 0;
// The entry returned last, tried before any search. It stays NULL until ResetCache first runs.
GpD3D9VertexShaderCacheEntry *LastVertexShaderDesc = NULL;

void ResetCache(void);
GeInt32 D3D9BinaryFindVertexShader(GpD3D9VertexShaderDesc desc, BOOL *found);
GpD3D9VertexShaderCacheEntry *InsertEntry(GeInt32 position, GpD3D9VertexShaderDesc desc,
                                          IDirect3DVertexShader9 *shader,
                                          const GpD3D9VertexShaderDispatch *dispatch);
void RemoveEntry(GeInt32 position);
void VersionMessage(const GeChar *message);
} // namespace

GeUInt32 _gpD3D9GetNumConstantsUsed(const GpD3D9VertexShaderDesc *desc)
{
    const GeUInt32 nd = GpD3D9VSDescGet(*desc, GpD3D9VSField::numDirectionalLights);
    const GeUInt32 np = GpD3D9VSDescGet(*desc, GpD3D9VSField::numPointLights);
    const GeUInt32 ns = GpD3D9VSDescGet(*desc, GpD3D9VSField::numSpotLights);
    const GeUInt32 fogMode = GpD3D9VSDescGet(*desc, GpD3D9VSField::fogMode);
    const GeUInt32 effect = GpD3D9VSDescGet(*desc, GpD3D9VSField::effect);
    GEASSERT(fogMode < geD3D9VERTEXSHADERFOG_MAX);
    GEASSERT(effect < geD3D9VERTEXSHADEREFFECT_MAX);

    // The 5 covers c0-c3 and the ambient c4, and each directional light takes 2 registers.
    // Example: nd 1, np 5, linear fog and no effect give 5+2, then (5+3)/4+10 = 12 for the points,
    // then 1 for fog: 20 in all.
    GeUInt32 count = 5 + 2 * nd;
    if (np > 0)
        count += (np + 3) / 4 + 2 * np;
    if (ns > 0)
        count += (ns + 3) / 4 + 4 * ns;
    if (GpD3D9VSDescGet(*desc, GpD3D9VSField::modulateMaterial))
        count++;
    if (fogMode != 0)
        count++;
    if (effect != 0)
        count += EffectNumConstants[effect];
    if (GpD3D9VSDescGet(*desc, GpD3D9VSField::morphing))
        count++;
    return count;
}

IDirect3DVertexShader9 *_gpD3D9GetVertexShader(const GpD3D9VertexShaderDesc *desc,
                                               GpD3D9VertexShaderDispatch *dispatch)
{
    GECHECK(NULL != desc, NULL);
    GECHECK(NULL != dispatch, NULL);
    GEASSERT(D3D9UseVersion >= VERSION1);
    // When the cache was never opened, the assertion reports it, and the reset still gives
    // LastVertexShaderDesc a valid entry.
    if (!LastVertexShaderDesc)
    {
        GEASSERT(NULL != LastVertexShaderDesc);
        ResetCache();
    }
    // Read once, so the entry used, whether found, inserted or replacing another, gets this
    // frame's stamp.
    const GeUInt32 frame = GESRCGLOBAL(frameCounter);

    // The sentinel of an empty cache is never handed out, whatever is asked.
    GpD3D9VertexShaderCacheEntry *entry = LastVertexShaderDesc;
    if (NumShadersInCache == 0 || !IS_SHADERDESC_EQUAL(desc, &entry->desc))
    {
        BOOL found = FALSE;
        // On a miss, position is the sorted insertion point.
        const GeInt32 position = D3D9BinaryFindVertexShader(*desc, &found);
        if (found)
            entry = &VertexShaderCache[position];
        else
        {
            // A NULL result is still cached, so that descriptor is found on later calls and is not
            // generated or reported again.
            IDirect3DVertexShader9 *shader = _gpD3D9GenerateVertexShader(desc, dispatch);
            if (NumShadersInCache < gpD3D9VERTEXSHADERCACHESIZE)
                entry = InsertEntry(position, *desc, shader, dispatch);
            else
            {
                // The oldest stamp goes; among equal stamps the first (smallest
                // descriptor).
                GeInt32 victim = 0;
                for (GeInt32 i = 1; i < NumShadersInCache; i++)
                    if (VertexShaderCache[i].lastUsedFrame < VertexShaderCache[victim].lastUsedFrame)
                        victim = i;
                if (VertexShaderCache[victim].shader)
                    GeD3D9DeleteVertexShader(VertexShaderCache[victim].shader);
                // Removing the victim shifts every later entry down by one, so the insertion point
                // found before the removal may be off by one; the search is run again.
                RemoveEntry(victim);
                const GeInt32 newPosition = D3D9BinaryFindVertexShader(*desc, &found);
                entry = InsertEntry(newPosition, *desc, shader, dispatch);
            }
            // The miss path stores and keeps the dispatch as the generator left it; InsertEntry
            // copies it into the entry.
            LastVertexShaderDesc = entry;
            entry->lastUsedFrame = frame;
            if (!shader)
                _geDebugReport(geDEBUGMESSAGETYPEASSERT, __FILE__, __LINE__, __func__,
                               "No suitable vertex shader can be generated for this combination of lights & "
                               "materials");
            return shader;
        }
    }
    // On a hit, the caller gets the dispatch saved when the shader was generated.
    LastVertexShaderDesc = entry;
    entry->lastUsedFrame = frame;
    *dispatch = entry->dispatch;
    return entry->shader;
}

void _gpD3D9VertexShaderCacheOpen(void)
{
    ResetCache();

    std::memset(EffectNumConstants, 0, sizeof EffectNumConstants);
    EffectNumConstants[geD3D9VERTEXSHADEREFFECT_BUMPMAP] = 2;
    EffectNumConstants[geD3D9VERTEXSHADEREFFECT_ENVMAP] = 2;
    EffectNumConstants[geD3D9VERTEXSHADEREFFECT_BUMPENVMAP] = 4;
    EffectNumConstants[geD3D9VERTEXSHADEREFFECT_UVANIM] = 2;
    EffectNumConstants[geD3D9VERTEXSHADEREFFECT_DUALUVANIM] = 2;
    EffectNumConstants[geD3D9VERTEXSHADEREFFECT_NORMALENVMAP] = 2;
    EffectNumConstants[geD3D9VERTEXSHADEREFFECT_CUBEMAP] = 4;
    EffectNumConstants[geD3D9VERTEXSHADEREFFECT_BUMPCUBEMAP] = 6;

    const D3DCAPS9 *caps = GeD3D9GetCaps();
    // The low word holds the major version in its high byte and the minor version in its low byte:
    // 0x200 is 2.0 and 0x300 is 3.0.
    const GeUInt32 version = caps->VertexShaderVersion & 0xFFFF;
    // vs_3_0 devices, and vs_2_0 devices reporting dynamic flow control, are both treated as 2_x.
    if (version >= 0x300 || (version >= 0x200 && caps->VS20Caps.DynamicFlowControlDepth > 0))
    {
        D3D9UseVersion = gpD3D9VSVERSION2X;
        VersionMessage("Device supports vertex shaders version 2_x and using them.");
    }
    else if (version >= 0x200)
    {
        D3D9UseVersion = gpD3D9VSVERSION20;
        VersionMessage("Device supports vertex shaders version 2_0 and using them.");
    }
    else if (version >= 0x100)
    {
        D3D9UseVersion = gpD3D9VSVERSION11;
        VersionMessage("Device supports vertex shaders version 1_1 and using them.");
        // vs_1_1 devices do not take the normalised short and byte types.
        _geD3D9SetDeclTypesCaps(caps->DeclTypes & ~D3DDTCAPS_NORMALISEDSHORTBYTE);
    }
    else
    {
        // Returns before the budget is set, so MaxVertexShaderConstants keeps its earlier value,
        // which is 0 at start.
        D3D9UseVersion = gpD3D9VSVERSIONNONE;
        return;
    }
    // Clamped to the cache size constant: a device with 96 constants gets 96, and one with 8192
    // gets 256.
    MaxVertexShaderConstants = caps->MaxVertexShaderConst < gpD3D9VERTEXSHADERCACHESIZE
                                   ? caps->MaxVertexShaderConst
                                   : gpD3D9VERTEXSHADERCACHESIZE;
}

// Releases every non-NULL shader and then empties the cache, so the next lookup regenerates the
// shader.
void _gpD3D9VertexShaderCachePurge(void)
{
    for (GeInt32 i = 0; i < NumShadersInCache; i++)
        if (VertexShaderCache[i].shader)
        {
            GeD3D9DeleteVertexShader(VertexShaderCache[i].shader);
            VertexShaderCache[i].shader = NULL;
        }
    ResetCache();
}

// The count comes back through the pointer argument, and the pointer is not checked. Only the
// first count entries are meaningful.
const GpD3D9VertexShaderCacheEntry *_gpD3D9VertexShaderCacheEntries(GeInt32 *numShadersInCache)
{
    *numShadersInCache = NumShadersInCache;
    return VertexShaderCache;
}

// ---------------------------------------------------------------------------
// Internal helpers

namespace
{
// Entry 0 filled with 0xFF: its descriptor matches no valid one.
void ResetCache(void)
{
    NumShadersInCache = 0;
    // Pointing at entry 0 keeps the fast path's dereference valid. The NumShadersInCache test
    // keeps that sentinel from ever matching.
    LastVertexShaderDesc = &VertexShaderCache[0];
    std::memset(&VertexShaderCache[0], 0xFF, sizeof VertexShaderCache[0]);
}

// The position of desc among the entries in use, or where it would be
// inserted.
GeInt32 D3D9BinaryFindVertexShader(GpD3D9VertexShaderDesc desc, BOOL *found)
{
    *found = FALSE;
    // Searches [low, high] inclusive. mid is low plus ceil(count/2) minus 1, so for five entries
    // it is 2.
    GeInt32 low = 0, high = NumShadersInCache - 1;
    while (high - low + 1 > 1)
    {
        const GeInt32 count = high - low + 1;
        const GeInt32 mid = low + (count + 1) / 2 - 1;
        const GpD3D9VertexShaderDesc probe = VertexShaderCache[mid].desc;
        if (desc == probe)
        {
            *found = TRUE;
            return mid;
        }
        if (desc > probe)
            low = mid + 1;
        else
            high = mid - 1;
    }
    // An empty range gives the insertion point directly: an empty cache has low 0 and high -1, so
    // it returns 0.
    if (high < low)
        return low;
    // A single-element range is settled by one comparison. Example: entries {10,20,30} and desc 25
    // narrow to index 2, where 25 < 30, so 2 is returned.
    const GpD3D9VertexShaderDesc last = VertexShaderCache[low].desc;
    if (desc == last)
        *found = TRUE;
    return desc > last ? low + 1 : low;
}

GpD3D9VertexShaderCacheEntry *InsertEntry(GeInt32 position, GpD3D9VertexShaderDesc desc,
                                          IDirect3DVertexShader9 *shader,
                                          const GpD3D9VertexShaderDispatch *dispatch)
{
    // Shifts the tail up one slot. The caller ensures fewer than 256 entries are in use.
    // lastUsedFrame is left for the caller to stamp.
    std::memmove(&VertexShaderCache[position + 1], &VertexShaderCache[position],
                 (size_t)(NumShadersInCache - position) * sizeof VertexShaderCache[0]);
    GpD3D9VertexShaderCacheEntry *entry = &VertexShaderCache[position];
    entry->desc = desc;
    entry->shader = shader;
    entry->dispatch = *dispatch;
    NumShadersInCache++;
    return entry;
}

void RemoveEntry(GeInt32 position)
{
    // Shifts the tail down over the removed slot. The old last slot keeps stale data beyond the
    // count.
    std::memmove(&VertexShaderCache[position], &VertexShaderCache[position + 1],
                 (size_t)(NumShadersInCache - position - 1) * sizeof VertexShaderCache[0]);
    NumShadersInCache--;
}

void VersionMessage(const GeChar *message)
{
    _geDebugReport(geDEBUGMESSAGETYPEMESSAGE, __FILE__, __LINE__, "World plugin", message);
}
} // namespace

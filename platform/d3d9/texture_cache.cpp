// texture_cache.cpp - decoded texel cache (see texture_cache.h).
#include "texture_cache.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "convert.h"

namespace sw {

namespace {

// Cap on cached textures; once reached, a new texture evicts one entry not used in the current
// draw.
constexpr size_t kMaxEntries = 512;

// One cached texture: the storage's identity and shape when it was filled, the content version and
// palette key it was decoded under, and the decoded texels with the level table that points into
// them, or for A8R8G8B8 straight into the storage's surfaces.
struct Entry {
    TextureStorage* storage = nullptr;
    const BYTE* firstBits = nullptr;    // tells a new texture at the same address apart
    D3DFORMAT format = D3DFMT_UNKNOWN;
    UINT width = 0, height = 0, levels = 0, faces = 0;
    uint32_t version = 0;
    uint32_t paletteHash = 0;
    bool paletteAlpha = false;
    // Draw serial of the last lookup that returned this entry; eviction passes over entries whose
    // value equals the current serial, so pointers handed out during a draw stay valid.
    uint64_t lastDraw = 0;
    std::vector<uint32_t> texels;
    SampledTexture sampled;
};

struct Cache {
    std::mutex mutex;
    // Held through unique_ptr so each Entry, and with it each returned SampledTexture pointer,
    // keeps its address when the vector grows or erases other entries.
    std::vector<std::unique_ptr<Entry>> entries;
};

Cache& cache()
{
    // Function-local static built on first use; its mutex guards every lookup and refill.
    static Cache instance;
    return instance;
}

// 32-bit FNV-1a over the raw bytes of all 256 entries, flags included, so changing a colour or its
// peFlags alpha changes the key; a null palette hashes to 0.
uint32_t hashPalette(const PALETTEENTRY* palette)
{
    if (!palette) return 0;
    uint32_t h = 2166136261u;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(palette);
    for (size_t i = 0; i < 256 * sizeof(PALETTEENTRY); ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// An entry is current only if every field matches; comparing the first level's bits pointer as
// well as the storage pointer tells a new texture created at the address of a freed one apart.
bool matches(const Entry& e, TextureStorage* s, uint32_t version, uint32_t paletteHash, bool paletteAlpha)
{
    return e.storage == s && e.firstBits == s->surfaces[0][0]->bits && e.format == s->format &&
           e.width == s->width && e.height == s->height && e.levels == s->storedLevels &&
           e.faces == s->faceCount && e.version == version && e.paletteHash == paletteHash &&
           e.paletteAlpha == paletteAlpha;
}

bool fill(Entry& e, TextureStorage* s, const PALETTEENTRY* palette, bool paletteAlpha)
{
    // Only the first kMaxLevels levels are kept, whatever storedLevels says.
    UINT levels = s->storedLevels < UINT(kMaxLevels) ? s->storedLevels : UINT(kMaxLevels);
    bool direct = s->format == D3DFMT_A8R8G8B8;
    if (!direct && !canReadArgb(s->format)) return false;
    size_t total = 0;
    // Sums the texels of every face and level so one buffer holds them all: a 4x4 texture with 3
    // levels takes 16 + 4 + 1 = 21. For A8R8G8B8 the total stays 0 and the buffer is emptied.
    if (!direct)
        for (UINT f = 0; f < s->faceCount; ++f)
            for (UINT l = 0; l < levels; ++l)
                total += size_t(s->surfaces[f][l]->width) * s->surfaces[f][l]->height;
    // Resized before any level pointer is taken, so those pointers stay valid until the next fill
    // of this entry.
    e.texels.resize(total);
    e.sampled = SampledTexture();
    e.sampled.cube = s->faceCount == 6;
    e.sampled.levelCount = int(levels);
    size_t at = 0;
    for (UINT f = 0; f < s->faceCount; ++f) {
        for (UINT l = 0; l < levels; ++l) {
            const Surface* surf = s->surfaces[f][l];
            TexelLevel& level = e.sampled.levels[f][l];
            level.width = int(surf->width);
            level.height = int(surf->height);
            if (direct) {
                // No copy: the level reads the storage's own bits.
                level.texels = reinterpret_cast<const uint32_t*>(surf->bits);
                continue;
            }
            uint32_t* out = e.texels.data() + at;
            if (!imageToArgb(s->format, surf->bits, surf->pitch, surf->width, surf->height, out, palette,
                             paletteAlpha))
                return false;
            level.texels = out;
            // The next level starts right after this one; in the 4x4 example the levels start at
            // offsets 0, 16 and 20.
            at += size_t(surf->width) * surf->height;
        }
    }
    return true;
}

}  // namespace

// Finds the storage's entry by pointer and returns it when its key still matches; otherwise it
// refills that entry in place or adds a new one. Returns null for an empty storage or an
// unreadable format.
const SampledTexture* sampledTexture(TextureStorage* storage, const PALETTEENTRY* palette,
                                     bool paletteAlpha, uint64_t drawSerial)
{
    if (!storage || storage->storedLevels == 0 || !storage->surfaces[0][0]) return nullptr;
    storage->updateMips();
    bool paletted = storage->format == D3DFMT_P8 || storage->format == D3DFMT_A8P8;
    uint32_t paletteHash = paletted ? hashPalette(palette) : 0;
    // The palette only keys paletted formats; forcing paletteAlpha false elsewhere stops a
    // changing flag from refilling textures that ignore it.
    if (!paletted) paletteAlpha = false;
    uint32_t version = storage->contentVersion();

    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    Entry* slot = nullptr;
    // There is at most one entry per storage, because a stale one is refilled in place rather than
    // duplicated.
    for (auto& e : c.entries) {
        if (e->storage != storage) continue;
        slot = e.get();
        break;
    }
    if (slot && matches(*slot, storage, version, paletteHash, paletteAlpha)) {
        slot->lastDraw = drawSerial;
        return &slot->sampled;
    }
    if (!slot) {
        // Erases the earliest-added entry not used in this draw; when every entry was used in it,
        // none is erased and the list grows past kMaxEntries.
        if (c.entries.size() >= kMaxEntries) {
            for (auto it = c.entries.begin(); it != c.entries.end(); ++it)
                if ((*it)->lastDraw != drawSerial) {
                    c.entries.erase(it);
                    break;
                }
        }
        c.entries.emplace_back(new Entry());
        slot = c.entries.back().get();
    }
    slot->lastDraw = drawSerial;
    slot->storage = storage;
    slot->firstBits = storage->surfaces[0][0]->bits;
    slot->format = storage->format;
    slot->width = storage->width;
    slot->height = storage->height;
    slot->levels = storage->storedLevels;
    slot->faces = storage->faceCount;
    slot->version = version;
    slot->paletteHash = paletteHash;
    slot->paletteAlpha = paletteAlpha;
    if (!fill(*slot, storage, paletted ? palette : nullptr, paletteAlpha)) {
        // Clearing storage stops later lookups from finding this half-filled entry as the
        // storage's slot.
        slot->storage = nullptr;
        return nullptr;
    }
    return &slot->sampled;
}

}  // namespace sw

// texture_cache.h - the texels the sampler reads, per bound texture, for the
// software Direct3D 9 device. A8R8G8B8 levels are sampled where they lie;
// every other format (X8R8G8B8, 16-bit, luminance, palettised, DXT) is
// decoded to A8R8G8B8 once and decoded again only when the texture's
// contents (or, for P8, the palette) change.
#ifndef PLATFORM_D3D9_TEXTURE_CACHE_H
#define PLATFORM_D3D9_TEXTURE_CACHE_H

#include "resources.h"
#include "sampler.h"

namespace sw {

// The sampled form of `storage`; NULL when its format cannot be sampled.
// `palette` (256 entries) serves P8 textures; `paletteAlpha` takes their
// alpha from peFlags. The result stays valid until a call with another
// `drawSerial` (entries a draw uses are never evicted during that draw).
const SampledTexture* sampledTexture(TextureStorage* storage, const PALETTEENTRY* palette,
                                     bool paletteAlpha, uint64_t drawSerial);

}  // namespace sw

#endif

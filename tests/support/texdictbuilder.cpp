// texdictbuilder.cpp - texture dictionaries built byte by byte.
#include "support/texdictbuilder.h"

#include <string>

#include "geraster.h"
#include "plcore/gechunk.h"
#include "platform/d3d9.h"

namespace {

using Bytes = std::vector<GeUInt8>;

// Little-endian: the lowest byte is pushed first.
void PutWord(Bytes *bytes, GeUInt32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes->push_back((GeUInt8)(value >> shift));
}

// The header's length word is the body size, and its stamp is the current library version and
// build.
void PutChunk(Bytes *bytes, GeUInt32 type, const Bytes &body)
{
    PutWord(bytes, type);
    PutWord(bytes, (GeUInt32)body.size());
    PutWord(bytes, _geChunkLibraryStamp(geLIBRARYCURRENTVERSION, geLIBRARYCURRENTBUILD));
    bytes->insert(bytes->end(), body.begin(), body.end());
}

} // namespace

std::vector<GeUInt8> EmptyLevelDictionary(int textures, GeUInt32 side)
{
    // Counts the halvings of side until it reaches zero. For side 8: 8>>1=4, 8>>2=2, 8>>3=1,
    // 8>>4=0, so levels ends at 4. Sides 1 and 0 give 1.
    GeUInt32 levels = 1;
    while ((side >> levels) > 0)
        levels++;
    Bytes word;
    // The texture count fills the low 16 bits.
    PutWord(&word, (GeUInt32)textures | 2u << 16); // the Direct3D 9 driver's id
    Bytes body;
    PutChunk(&body, geID_STRUCT, word);
    for (int i = 0; i < textures; i++)
    {
        // Platform 9, filter and addressing, name and mask, formats, size,
        // depth, levels, type and the alpha flag, then a count per level.
        Bytes native;
        PutWord(&native, 9);
        PutWord(&native, 0x1106);
        std::string name = "big" + std::to_string(i);
        name.resize(64, '\0');
        native.insert(native.end(), name.begin(), name.end());
        PutWord(&native, geRASTERFORMAT8888 | geRASTERFORMATMIPMAP);
        PutWord(&native, D3DFMT_A8R8G8B8);
        // Width is in the low half of the word, height in the high half; both are side.
        PutWord(&native, side | side << 16);
        // Bytes from low to high are 32, levels, the raster type and 1.
        PutWord(&native, 32u | levels << 8 | geRASTERTYPETEXTURE << 16 | 1u << 24);
        // Each level gets a size word of 0, and no pixel bytes follow it.
        for (GeUInt32 level = 0; level < levels; level++)
            PutWord(&native, 0);
        Bytes texture;
        PutChunk(&texture, geID_STRUCT, native);
        // Each texture closes with an empty extension chunk. The dictionary gets its own empty
        // extension after the last texture.
        PutChunk(&texture, geID_EXTENSION, Bytes());
        PutChunk(&body, geID_TEXTURENATIVE, texture);
    }
    PutChunk(&body, geID_EXTENSION, Bytes());
    Bytes dictionary;
    // The body is wrapped once more so the result begins with the dictionary chunk's own header.
    PutChunk(&dictionary, geID_TEXDICTIONARY, body);
    return dictionary;
}

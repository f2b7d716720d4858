// levelbuilder.h - writes the bytes of a level (a world chunk) directly: a
// grid of sectors split by overlapping planes, each sector rows of
// textured, prelit quads over several materials, with every vertex array the
// format asks for. Tests read it, benchmarks draw it, and the asset
// generator can write it as the game's level.
#ifndef TESTS_SUPPORT_LEVELBUILDER_H
#define TESTS_SUPPORT_LEVELBUILDER_H

#include <vector>

#include "plcore/getypes.h"

struct GeTexture;

struct LevelLayout
{
    int columns = 2;            // sectors along x
    int rows = 2;               // sectors along z
    int quadsPerSector = 2;     // along x, two triangles each
    int quadRows = 1;           // rows of those quads along z
    int numMaterials = 3;
    float sectorSize = 100.0f;  // the grid is centred on the origin
    float overlap = 5.0f;       // how far each side of a split reaches across it
    GeUInt32 flags = 0x0000002C; // textured, prelit, lit
    int texCoordSets = 1;
    GeUInt32 sectorVersion = 0x37002;
    bool overlapBit = true;
    // Each quad's two triangles take different materials over shared
    // vertices: a sector the reader warns about.
    bool alternateMaterials = false;
    // Splits one column off at a time: a tree as deep as it has columns - 1.
    bool chain = false;
    // Given to the even-numbered materials (written by its name).
    GeTexture *texture = nullptr;
};

// The world chunk, header included.
std::vector<GeUInt8> BuildLevel(const LevelLayout &layout);

#endif

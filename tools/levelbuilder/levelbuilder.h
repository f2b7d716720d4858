// levelbuilder.h - writes the bytes of a level (a world chunk) directly, as
// the engine builds no world with triangles of its own. Two shapes: a grid of
// sectors split by overlapping planes, each sector rows of textured,
// prelit quads over several materials, with every vertex array the format
// asks for (tests read it, benchmarks draw it, fuzzing starts from it); and
// one atomic sector holding a caller's textured, prelit triangle mesh, which
// the asset generator writes as the game's level.
#ifndef TOOLS_LEVELBUILDER_LEVELBUILDER_H
#define TOOLS_LEVELBUILDER_LEVELBUILDER_H

#include <string>
#include <vector>

#include "plcore/getypes.h"
#include "plcore/gecolor.h"
#include "plcore/gevector.h"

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
    // When set, each sector holds this many triangles of material 0 instead
    // of its quads' two each, all on the sector's first vertex: a hub whose
    // edges into that vertex never pair with the edges out of it.
    int hubTriangles = 0;
};

// The world chunk, header included.
std::vector<GeUInt8> BuildLevel(const LevelLayout &layout);

struct LevelVertex
{
    GeV3d position;
    GeRGBA prelit;
    GeReal u, v;
};

struct LevelTriangle
{
    GeUInt16 index[3]; // front face counter-clockwise seen from outside
    GeUInt16 material; // into textures
};

// Unlit geometry: each material is white with the named texture (a name
// without extension, looked up among the pictures when the level is read).
struct LevelMesh
{
    std::vector<LevelVertex> vertices;
    std::vector<LevelTriangle> triangles;
    std::vector<std::string> textures;
};

// The world chunk of one atomic sector holding the mesh (at most 65535
// vertices), header included; empty when the mesh does not fit.
std::vector<GeUInt8> BuildMeshLevel(const LevelMesh &mesh);

#endif

// levelbuilder.cpp - the level's chunks, byte by byte; the material list is
// written by the engine's own writer.
#include "levelbuilder/levelbuilder.h"

#include <algorithm>
#include <cstring>

#include "plcore/gechunk.h"
#include "getexture.h"
#include "world/bamatlst.h"

namespace
{
using Bytes = std::vector<GeUInt8>;

// Writes the value little-endian, lowest byte first, so 0x11223344 becomes 44 33 22 11 whatever
// the host's byte order.
void PutU32(Bytes *bytes, GeUInt32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes->push_back((GeUInt8)(value >> shift));
}

void PutZeros(Bytes *bytes, size_t count)
{
    bytes->insert(bytes->end(), count, 0);
}

// Writes only a chunk header with the given length and no body; the builders use it with length 0
// for an empty extension chunk.
void PutHeader(Bytes *bytes, GeUInt32 type, GeUInt32 length)
{
    PutU32(bytes, type);
    PutU32(bytes, length);
    PutU32(bytes, _geChunkLibraryStamp(0x37002, 45));
}

// Copies the float's bit pattern into a word rather than casting, so 1.0f goes out as 0x3F800000,
// bytes 00 00 80 3F.
void PutF32(Bytes *bytes, float value)
{
    GeUInt32 word;
    memcpy(&word, &value, 4);
    PutU32(bytes, word);
}

void PutU16(Bytes *bytes, GeUInt16 value)
{
    bytes->push_back((GeUInt8)value);
    bytes->push_back((GeUInt8)(value >> 8));
}

// Header then body, the length taken from the body as already built, which is why every chunk here
// is assembled inside out: body first, then wrapped.
void PutChunk(Bytes *bytes, GeUInt32 type, const Bytes &body, GeUInt32 version = 0x37002)
{
    PutU32(bytes, type);
    PutU32(bytes, (GeUInt32)body.size());
    PutU32(bytes, _geChunkLibraryStamp(version, 45));
    bytes->insert(bytes->end(), body.begin(), body.end());
}

// Counted while the tree is built and read only afterwards by the world header, which needs the
// totals of every plane, sector, vertex and triangle below it.
struct Totals
{
    int planes = 0;
    int sectors = 0;
    int vertices = 0;
    int triangles = 0;
};

// Where a sector's cell begins and how much it holds.
struct SectorCell
{
    float x0, z0;
    int column, row;
    int numVertices;
    int numTriangles;
};

// With the defaults (sectorSize 100, 2 columns, 2 rows, 2 quads, 1 quad row), half is 100, so
// column 1 starts at x0 = 0, and each cell has 4*2*1 = 8 vertices and 2*2*1 = 4 triangles.
SectorCell CellOf(const LevelLayout &layout, int column, int row)
{
    float half = layout.sectorSize * (float)layout.columns / 2.0f;
    SectorCell cell;
    cell.x0 = -half + layout.sectorSize * (float)column;
    cell.z0 = -layout.sectorSize * (float)layout.rows / 2.0f + layout.sectorSize * (float)row;
    cell.column = column;
    cell.row = row;
    // Four vertices per quad, none shared, so the triangle counts and the vertex arrays below must
    // agree with this figure.
    cell.numVertices = 4 * layout.quadsPerSector * layout.quadRows;
    cell.numTriangles =
        layout.hubTriangles ? layout.hubTriangles : 2 * layout.quadsPerSector * layout.quadRows;
    return cell;
}

// The sector struct's header: counts, the cell's box and the two zero words.
void PutSectorHeader(Bytes *body, const LevelLayout &layout, const SectorCell &cell)
{
    PutU32(body, 0);
    PutU32(body, (GeUInt32)cell.numTriangles);
    PutU32(body, (GeUInt32)cell.numVertices);
    for (float value : {cell.x0, 0.0f, cell.z0, cell.x0 + layout.sectorSize, 0.0f,
                        cell.z0 + layout.sectorSize})
        PutF32(body, value);
    PutU32(body, 0);
    PutU32(body, 0);
}

// A native sector's struct holds no arrays, and its mesh extension one mesh
// without its indices.
Bytes NativeSectorChunk(const LevelLayout &layout, const SectorCell &cell, const Bytes &body)
{
    // The header alone goes into the struct; the vertex and triangle arrays are left out and only
    // the counts in the mesh extension describe them.
    Bytes chunk;
    PutChunk(&chunk, geID_STRUCT, body, layout.sectorVersion);
    Bytes mesh;
    // The two middle words are both three indices per triangle, e.g. 12 for a 4-triangle cell.
    for (GeUInt32 word : {0u, 1u, 3u * (GeUInt32)cell.numTriangles, 3u * (GeUInt32)cell.numTriangles, 0u})
        PutU32(&mesh, word);
    Bytes extension;
    PutChunk(&extension, 0x50E, mesh);
    PutChunk(&chunk, geID_EXTENSION, extension);
    Bytes sector;
    PutChunk(&sector, 9, chunk);
    return sector;
}

// Positions, normals, prelight colours and texture coordinates as the
// flags ask. Each quad has vertices of its own, so that materials never
// share any.
void PutVertexArrays(Bytes *body, const LevelLayout &layout, const SectorCell &cell)
{
    int quads = layout.quadsPerSector;
    int quadRows = layout.quadRows;
    float step = layout.sectorSize / (float)quads;
    float depth = layout.sectorSize / (float)quadRows;
    // Corner order within a quad: corner/2 steps x and corner%2 steps z, giving (k,r), (k,r+1),
    // (k+1,r), (k+1,r+1); PutQuadTriangles relies on this order.
    for (int r = 0; r < quadRows; r++)
        for (int k = 0; k < quads; k++)
            for (int corner = 0; corner < 4; corner++)
            {
                PutF32(body, cell.x0 + step * (float)(k + corner / 2));
                PutF32(body, 0.0f);
                PutF32(body, cell.z0 + depth * (float)(r + corner % 2));
            }
    if (layout.flags & 0x10)
        for (int i = 0; i < cell.numVertices; i++)
            PutU32(body, 0x00007F00u); // straight up
    if (layout.flags & 0x08)
        for (int i = 0; i < cell.numVertices; i++)
            PutU32(body, 0xFF000000u | (GeUInt32)(cell.column * 60 + 40) << 0 |
                             (GeUInt32)(cell.row * 60 + 40) << 8 | 0x800000u);
    // An explicit texCoordSets wins; otherwise bit 0x80 gives two sets and bit 0x04 one. Each
    // later set is shifted by 1 in u, so the sets differ.
    int sets = layout.texCoordSets ? layout.texCoordSets
                                 : ((layout.flags & 0x80) ? 2 : ((layout.flags & 0x04) ? 1 : 0));
    for (int set = 0; set < sets; set++)
        for (int r = 0; r < quadRows; r++)
            for (int k = 0; k < quads; k++)
                for (int corner = 0; corner < 4; corner++)
                {
                    PutF32(body, (float)(k + corner / 2) / (float)quads + (float)set);
                    PutF32(body, (float)(r + corner % 2) / (float)quadRows);
                }
}

// One triangle, its material before its indices in the oldest versions.
void PutTriangle(Bytes *body, const LevelLayout &layout, const GeUInt16 *t, GeUInt16 material)
{
    // Versions below 0x36002 put the material before the three indices, later ones after them.
    bool materialFirst = layout.sectorVersion < 0x36002;
    if (materialFirst)
        PutU16(body, material);
    for (int i = 0; i < 3; i++)
        PutU16(body, t[i]);
    if (!materialFirst)
        PutU16(body, material);
}

// A hub: each triangle runs from vertex 0 to an odd vertex and then an even
// one, so that the edges into vertex 0 (from the even vertices) never pair
// with those out of it (to the odd ones).
void PutHubTriangles(Bytes *body, const LevelLayout &layout, const SectorCell &cell)
{
    // For 8 vertices, odds = 4 and evens = 3, so triangles run {0,1,2}, {0,3,4}, {0,5,6}, {0,7,2},
    // then {0,1,6} as the even index is offset by i/odds to vary the pairs.
    const int odds = cell.numVertices / 2, evens = (cell.numVertices - 1) / 2;
    for (int i = 0; i < cell.numTriangles; i++)
    {
        GeUInt16 t[3] = {0, (GeUInt16)(1 + 2 * (i % odds)),
                         (GeUInt16)(2 + 2 * ((i + i / odds) % evens))};
        PutTriangle(body, layout, t, 0);
    }
}

// Two triangles a quad, the materials in bands across the sector (or
// alternating between a quad's two triangles).
void PutQuadTriangles(Bytes *body, const LevelLayout &layout)
{
    int quads = layout.quadsPerSector;
    for (int q = 0; q < quads * layout.quadRows; q++)
    {
        // Bands by the quad's position along x: with 4 quads and 2 materials the quads get 0, 0,
        // 1, 1.
        GeUInt16 material = (GeUInt16)((q % quads) * layout.numMaterials / quads);
        GeUInt16 a = (GeUInt16)(4 * q);
        // Using the corner order of PutVertexArrays, both triangles share the quad's diagonal a+1
        // to a+2.
        GeUInt16 tri[2][3] = {{a, (GeUInt16)(a + 1), (GeUInt16)(a + 2)},
                              {(GeUInt16)(a + 1), (GeUInt16)(a + 3), (GeUInt16)(a + 2)}};
        for (int which = 0; which < 2; which++)
        {
            if (layout.alternateMaterials)
                material = (GeUInt16)(which % layout.numMaterials);
            PutTriangle(body, layout, tri[which], material);
        }
    }
}

// One sector: a strip of quads across the cell at height 0.
Bytes SectorChunk(const LevelLayout &layout, int column, int row, Totals *totals)
{
    const SectorCell cell = CellOf(layout, column, row);
    // Counted before the native branch so native sectors also enter the world's totals.
    totals->sectors++;
    totals->vertices += cell.numVertices;
    totals->triangles += cell.numTriangles;
    Bytes body;
    PutSectorHeader(&body, layout, cell);
    if (layout.flags & 0x01000000u)
        return NativeSectorChunk(layout, cell, body);
    PutVertexArrays(&body, layout, cell);
    if (layout.hubTriangles)
        PutHubTriangles(&body, layout, cell);
    else
        PutQuadTriangles(&body, layout);
    Bytes chunk;
    PutChunk(&chunk, geID_STRUCT, body, layout.sectorVersion);
    // Every built sector ends its chunk with an empty extension after the struct.
    PutHeader(&chunk, geID_EXTENSION, 0);
    Bytes sector;
    PutChunk(&sector, 9, chunk);
    return sector;
}

// The cells [c0, c1) x [r0, r1): split along x while wider than one column,
// then along z.
Bytes TreeChunk(const LevelLayout &layout, int c0, int c1, int r0, int r1, Totals *totals,
                bool *isSector)
{
    // A single cell ends the recursion; the caller learns through isSector whether the child it
    // placed is a sector or another plane.
    if (c1 - c0 == 1 && r1 - r0 == 1)
    {
        *isSector = true;
        return SectorChunk(layout, c0, r0, totals);
    }
    *isSector = false;
    totals->planes++;
    bool alongX = c1 - c0 > 1;
    // With chain set, each plane splits off only column c0, so 4 columns give a right-leaning
    // chain; otherwise the split is halved. Rows always split in half once columns are down to
    // one.
    int middle = alongX ? (layout.chain ? c0 + 1 : (c0 + c1) / 2) : (r0 + r1) / 2;
    float origin = -layout.sectorSize * (float)(alongX ? layout.columns : layout.rows) / 2.0f;
    // For the default 2x2 grid the first split is along x at value -100 + 100*1 = 0, and each half
    // is then split along z at 0: three planes, four sectors.
    float value = origin + layout.sectorSize * (float)middle;
    bool leftSector, rightSector;
    // Both children are built before the plane's struct is written, because its struct must record
    // whether each child is a sector.
    Bytes left = alongX ? TreeChunk(layout, c0, middle, r0, r1, totals, &leftSector)
                        : TreeChunk(layout, c0, c1, r0, middle, totals, &leftSector);
    Bytes right = alongX ? TreeChunk(layout, middle, c1, r0, r1, totals, &rightSector)
                         : TreeChunk(layout, c0, c1, middle, r1, totals, &rightSector);
    Bytes info;
    // 0 marks a split along x and 8 one along z; the last two floats place the split's two sides
    // overlap apart from its value, e.g. 5 and -5 around 0.
    PutU32(&info, alongX ? 0 : 8);
    PutF32(&info, value);
    PutU32(&info, leftSector ? 1 : 0);
    PutU32(&info, rightSector ? 1 : 0);
    PutF32(&info, value + layout.overlap);
    PutF32(&info, value - layout.overlap);
    Bytes body;
    PutChunk(&body, geID_STRUCT, info);
    body.insert(body.end(), left.begin(), left.end());
    body.insert(body.end(), right.begin(), right.end());
    Bytes plane;
    PutChunk(&plane, 10, body);
    return plane;
}
// The material list chunk, by the engine's writer: one material per colour,
// textured where a texture is given (written by its name).
Bytes MaterialListChunk(const std::vector<GeRGBA> &colours, const std::vector<GeTexture *> &textures)
{
    GpMaterialList matList;
    _gpMaterialListInitialize(&matList);
    for (size_t m = 0; m < colours.size(); m++)
    {
        GpMaterial *material = GpMaterialCreate();
        GpMaterialSetColor(material, &colours[m]);
        if (m < textures.size() && textures[m])
            GpMaterialSetTexture(material, textures[m]);
        _gpMaterialListAppendMaterial(&matList, material);
        GpMaterialDestroy(material);
    }
    // The material list is streamed into memory, and the bytes are copied out before the stream's
    // buffer is freed; a null start means nothing was written and nothing is freed.
    GeStream *writer = GeStreamOpen(geSTREAMMEMORY, geSTREAMWRITE, nullptr);
    _gpMaterialListStreamWrite(&matList, writer);
    GeMemory memory = {nullptr, 0};
    GeStreamClose(writer, &memory);
    Bytes materials(memory.start, memory.start + memory.length);
    if (memory.start)
        GeFree(memory.start);
    _gpMaterialListDeinitialize(&matList);
    return materials;
}

// The world chunk around its material list and sector tree.
Bytes WorldChunk(bool rootIsSector, const Totals &totals, GeUInt32 flags, const GeV3d &sup,
                 const GeV3d &inf, const Bytes &materials, const Bytes &tree)
{
    Bytes info;
    // The world header says whether the root chunk that follows is a sector or a plane, then gives
    // the totals, the flags and the box corners, largest corner first.
    PutU32(&info, rootIsSector ? 1 : 0);
    PutZeros(&info, 12);
    PutU32(&info, (GeUInt32)totals.triangles);
    PutU32(&info, (GeUInt32)totals.vertices);
    PutU32(&info, (GeUInt32)totals.planes);
    PutU32(&info, (GeUInt32)totals.sectors);
    PutU32(&info, 0);
    PutU32(&info, flags);
    for (const GeV3d *corner : {&sup, &inf})
    {
        PutF32(&info, corner->x);
        PutF32(&info, corner->y);
        PutF32(&info, corner->z);
    }
    Bytes body;
    PutChunk(&body, geID_STRUCT, info);
    body.insert(body.end(), materials.begin(), materials.end());
    body.insert(body.end(), tree.begin(), tree.end());
    PutHeader(&body, geID_EXTENSION, 0);
    Bytes world;
    PutChunk(&world, 11, body);
    return world;
}
} // namespace

std::vector<GeUInt8> BuildLevel(const LevelLayout &layout)
{
    Totals totals;
    bool rootIsSector;
    // The tree is built first so that its totals and root kind are known when the world header is
    // written.
    Bytes tree = TreeChunk(layout, 0, layout.columns, 0, layout.rows, &totals, &rootIsSector);
    std::vector<GeRGBA> colours;
    std::vector<GeTexture *> textures;
    for (int m = 0; m < layout.numMaterials; m++)
    {
        // Material colours step by index: 0 is (80,200,90), 1 is (140,150,90), 2 is (200,100,90);
        // only even materials get the layout's texture.
        colours.push_back({(GeUInt8)(80 + 60 * m), (GeUInt8)(200 - 50 * m), 90, 255});
        textures.push_back(m % 2 == 0 ? layout.texture : nullptr);
    }
    float halfX = layout.sectorSize * (float)layout.columns / 2.0f;
    float halfZ = layout.sectorSize * (float)layout.rows / 2.0f;
    // The world flags carry the coordinate set count from bit 16 and bit 0x40000000 when
    // overlapBit is set; the box spans the grid in x and z and -1 to 1 in y.
    return WorldChunk(rootIsSector, totals,
                      layout.flags | (GeUInt32)layout.texCoordSets << 16 |
                          (layout.overlapBit ? 0x40000000u : 0u),
                      GeV3d{halfX, 1.0f, halfZ}, GeV3d{-halfX, -1.0f, -halfZ},
                      MaterialListChunk(colours, textures), tree);
}

std::vector<GeUInt8> BuildMeshLevel(const LevelMesh &mesh)
{
    // Indices are 16 bits, so more than 65535 vertices cannot be addressed; an empty mesh or an
    // overlong one gives an empty result instead of a chunk.
    if (mesh.vertices.empty() || mesh.vertices.size() > 65535 || mesh.triangles.empty())
        return {};
    GeV3d inf = mesh.vertices[0].position, sup = inf;
    for (const LevelVertex &vertex : mesh.vertices)
    {
        const GeV3d &p = vertex.position;
        inf = {std::min(inf.x, p.x), std::min(inf.y, p.y), std::min(inf.z, p.z)};
        sup = {std::max(sup.x, p.x), std::max(sup.y, p.y), std::max(sup.z, p.z)};
    }
    // Textured and prelit, unlit, one coordinate set.
    const GeUInt32 flags = 0x0000000C;
    Bytes body;
    PutU32(&body, 0);
    PutU32(&body, (GeUInt32)mesh.triangles.size());
    PutU32(&body, (GeUInt32)mesh.vertices.size());
    // The sector header stores its box smallest corner first, the reverse of the world header's
    // order below.
    for (const GeV3d *corner : {&inf, &sup})
    {
        PutF32(&body, corner->x);
        PutF32(&body, corner->y);
        PutF32(&body, corner->z);
    }
    PutU32(&body, 0);
    PutU32(&body, 0);
    for (const LevelVertex &vertex : mesh.vertices)
    {
        PutF32(&body, vertex.position.x);
        PutF32(&body, vertex.position.y);
        PutF32(&body, vertex.position.z);
    }
    // Each prelight colour is packed with red in the lowest byte, as in the grid builder.
    for (const LevelVertex &vertex : mesh.vertices)
        PutU32(&body, (GeUInt32)vertex.prelit.red | (GeUInt32)vertex.prelit.green << 8 |
                          (GeUInt32)vertex.prelit.blue << 16 | (GeUInt32)vertex.prelit.alpha << 24);
    for (const LevelVertex &vertex : mesh.vertices)
    {
        PutF32(&body, vertex.u);
        PutF32(&body, vertex.v);
    }
    // Indices before the material, the order PutTriangle uses for versions from 0x36002 on.
    for (const LevelTriangle &triangle : mesh.triangles)
    {
        for (GeUInt16 index : triangle.index)
            PutU16(&body, index);
        PutU16(&body, triangle.material);
    }
    Bytes chunk;
    // Written with PutChunk's default version, which is at least 0x36002 and so matches the
    // index-then-material order above.
    PutChunk(&chunk, geID_STRUCT, body);
    PutHeader(&chunk, geID_EXTENSION, 0);
    Bytes sector;
    PutChunk(&sector, 9, chunk);

    Totals totals;
    totals.sectors = 1;
    totals.vertices = (int)mesh.vertices.size();
    totals.triangles = (int)mesh.triangles.size();
    std::vector<GeRGBA> white(mesh.textures.size(), GeRGBA{255, 255, 255, 255});
    std::vector<GeTexture *> textures;
    for (const std::string &name : mesh.textures)
    {
        // These textures exist only to carry names into the material list, and are destroyed once
        // WorldChunk has written it.
        textures.push_back(GeTextureCreate(nullptr));
        GeTextureSetName(textures.back(), name.c_str());
    }
    // The root is the one sector, so no plane is counted, and bit 16 declares the single
    // coordinate set written above.
    Bytes world = WorldChunk(true, totals, flags | 1u << 16, sup, inf, MaterialListChunk(white, textures), sector);
    for (GeTexture *texture : textures)
        GeTextureDestroy(texture);
    return world;
}

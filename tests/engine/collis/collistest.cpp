// collistest.cpp - the collision tests' engine set-up and scenery.
#include "collistest.h"

#include <cmath>

#include "plugin/userdata/gpusrdat.h"
#include "levelbuilder/levelbuilder.h"
#include "world/babinwor.h"
#include "world/bageostream.h"
#include "world/baworldplugin.h"

namespace
{
// Returns height · sin(0.7x) · cos(0.45z). The result always lies in [-height, height], and it is
// 0 wherever x = 0. For example, the sheet's height of 1.5 keeps every vertex's y within ±1.5.
GeReal Bump(GeReal x, GeReal z, GeReal height)
{
    return height * sinf(0.7f * x) * cosf(0.45f * z);
}
} // namespace

// A failed ASSERT_TRUE returns from this method at once, so a plugin whose attach fails leaves
// every plugin after it unattached.
void CollisionTest::RegisterPlugins()
{
    ASSERT_TRUE(GpWorldPluginAttach());
    ASSERT_TRUE(GpCollisionPluginAttach());
    ASSERT_TRUE(GpUserDataPluginAttach());
}

// Lays out a grid of (size+1)² vertices and 2·size² triangles. Vertex indices are stored as
// GeUInt16, so (size+1)² must stay at or below 65536. A negative numTriangles means the whole
// sheet.
GpGeometry *BuildBumpyGeometry(int size, int numTriangles)
{
    const int side = size + 1;
    if (numTriangles < 0)
        numTriangles = 2 * size * size;
    GpGeometry *geometry = GpGeometryCreate(side * side, numTriangles, 0);
    GeV3d *vertices = GpMorphTargetGetVertices(GpGeometryGetMorphTarget(geometry, 0));
    for (int row = 0; row < side; row++)
        for (int column = 0; column < side; column++)
        {
            // Steps of 2 run from -size at column 0 to +size at column size. For example, with
            // size 2 the x values are -2, 0 and 2.
            const GeReal x = 2.0f * (GeReal)column - (GeReal)size;
            const GeReal z = 2.0f * (GeReal)row - (GeReal)size;
            vertices[row * side + column] = {x, Bump(x, z, 1.5f), z};
        }
    GpTriangle *triangles = GpGeometryGetTriangles(geometry);
    for (int row = 0; row < size; row++)
        for (int column = 0; column < size; column++)
        {
            // a is the quad's corner at (row, column), b is the next column, c is the next row,
            // and d is diagonally opposite a.
            const GeUInt16 a = (GeUInt16)(row * side + column);
            const GeUInt16 b = (GeUInt16)(a + 1), c = (GeUInt16)(a + side),
                           d = (GeUInt16)(a + side + 1);
            // Both face up: (c - a) x (b - a) points along +y.
            const int first = 2 * (row * size + column);
            // Quad (row, column) owns triangles 2·(row·size+column) and the one after it, so a
            // smaller numTriangles keeps whole quads in row order. For example, with size 2 and
            // numTriangles 3, quad 0 gets both triangles and quad 1 gets only its first.
            if (first < numTriangles)
                GpGeometryTriangleSetVertexIndices(geometry, &triangles[first], a, c, b);
            if (first + 1 < numTriangles)
                GpGeometryTriangleSetVertexIndices(geometry, &triangles[first + 1], b, c, d);
        }
    // Only the first numTriangles triangles are given the material. The local handle is destroyed
    // once they are set.
    GpMaterial *material = GpMaterialCreate();
    for (int i = 0; i < numTriangles; i++)
        GpGeometryTriangleSetMaterial(geometry, &triangles[i], material);
    GpMaterialDestroy(material);
    GeSphere sphere;
    // The bounding sphere is computed from the bumped vertices and stored on morph target 0,
    // before the geometry is unlocked.
    GpMorphTargetCalcBoundingSphere(GpGeometryGetMorphTarget(geometry, 0), &sphere);
    GpMorphTargetSetBoundingSphere(GpGeometryGetMorphTarget(geometry, 0), &sphere);
    GpGeometryUnlock(geometry);
    return geometry;
}

// Builds the level's stream bytes from the layout and reads them back as a world. Returns nullptr
// when no world chunk is found.
GpWorld *BuildBumpyLevel(int columns, int rows, int quadsPerSector)
{
    LevelLayout layout;
    layout.columns = columns;
    layout.rows = rows;
    layout.quadsPerSector = quadsPerSector;
    GpWorld *world = ReadWorld(BuildLevel(layout));
    if (!world)
        return nullptr;
    // The world's box reaches from y = -1 to 1: the bumps stay inside it.
    for (GpWorldSector *sector : WorldSectors(world))
        for (int i = 0; i < sector->numVertices; i++)
        {
            GeV3d *v = &sector->vertices[i];
            // Halving x stretches the bumps along x. A height of 0.9 keeps |y| at or below 0.9.
            v->y = Bump(v->x * 0.5f, v->z, 0.9f);
        }
    return world;
}


// A failed write is recorded as a test failure, but whatever bytes the writer holds are still
// returned.
Bytes WriteGeometry(const GpGeometry *geometry)
{
    GeStream *stream = OpenWriter();
    EXPECT_TRUE(GpGeometryStreamWrite(geometry, stream));
    return TakeWritten(stream);
}

GpGeometry *ReadGeometry(const Bytes &bytes)
{
    MemoryReader reader(bytes);
    // The reader is positioned past the geometry chunk's header before the body is read. Bytes
    // without such a chunk yield nullptr.
    if (!GeStreamFindChunk(reader.stream(), gpID_GEOMETRY, nullptr, nullptr))
        return nullptr;
    return GpGeometryStreamRead(reader.stream());
}

Bytes WriteWorld(const GpWorld *world)
{
    GeStream *stream = OpenWriter();
    EXPECT_TRUE(GpWorldStreamWrite(world, stream));
    return TakeWritten(stream);
}

GpWorld *ReadWorld(const Bytes &bytes)
{
    MemoryReader reader(bytes);
    if (!GeStreamFindChunk(reader.stream(), gpID_WORLD, nullptr, nullptr))
        return nullptr;
    return GpWorldStreamRead(reader.stream());
}

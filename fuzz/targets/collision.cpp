// Collision trees in a geometry's extension chunk, in the current and the
// old layout: a geometry read from the bytes is written back and read again,
// and both must carry the same tree (or none). A kept tree must find what
// testing every triangle finds. The starting inputs hold a tree written by
// the engine and two old-layout trees.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>

#include "plcore/gechunk.h"
#include "plugin/collis/colldata.h"
#include "plugin/collis/collquery.h"
#include "support/colltreebuilder.h"
#include "support/fuzzgeometry.h"
#include "support/fuzztarget.h"
#include "world/bageostream.h"

// The most triangles whose boxes are queried per geometry.
constexpr GeInt32 queriedTrianglesMax = 64;

static GpCollisionTriangle *CollectIndex(GpIntersection *, GpCollisionTriangle *triangle,
                                         GeReal, void *data)
{
    ((std::set<GeInt32> *)data)->insert(triangle->index);
    return triangle;
}

// The triangles a box around one triangle touches, through the tree and with
// the tree taken away (every triangle tested), must be the same.
static void CheckTreeFindsEveryTriangle(GpGeometry *geometry)
{
    GpCollTree *tree = GpCollisionGeometryGetCollTree(geometry);
    if (!tree || geometry->numMorphTargets == 0 || !geometry->morphTargets[0].verts)
        return;
    const GeV3d *vertices = geometry->morphTargets[0].verts;
    for (GeInt32 t = 0; t < geometry->numTriangles && t < queriedTrianglesMax; t++)
    {
        GpIntersection box;
        box.type = gpINTSECBOX;
        bool finite = true;
        for (int k = 0; k < 3; k++)
        {
            const GeV3d &v = vertices[geometry->triangles[t].vertIndex[k]];
            finite = finite && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
            box.t.box.sup = k ? GeV3d{std::fmax(box.t.box.sup.x, v.x), std::fmax(box.t.box.sup.y, v.y),
                                      std::fmax(box.t.box.sup.z, v.z)}
                              : v;
            box.t.box.inf = k ? GeV3d{std::fmin(box.t.box.inf.x, v.x), std::fmin(box.t.box.inf.y, v.y),
                                      std::fmin(box.t.box.inf.z, v.z)}
                              : v;
        }
        if (!finite)
            continue;
        std::set<GeInt32> throughTree, everyTriangle;
        GpIntersection query = box;
        GpCollisionGeometryForAllIntersections(geometry, &query, CollectIndex, &throughTree);
        _gpCollisionGeometrySetCollTree(geometry, nullptr);
        query = box;
        GpCollisionGeometryForAllIntersections(geometry, &query, CollectIndex, &everyTriangle);
        _gpCollisionGeometrySetCollTree(geometry, tree);
        if (throughTree != everyTriangle)
        {
            fprintf(stderr, "the tree finds %zu triangles around triangle %d, testing every "
                            "triangle %zu\n",
                    throughTree.size(), t, everyTriangle.size());
            abort();
        }
    }
}

static std::string Describe(const GpGeometry *geometry)
{
    // Queries leave the geometry as it is.
    CheckTreeFindsEveryTriangle(const_cast<GpGeometry *>(geometry));
    const GpCollTree *tree = GpCollisionGeometryGetCollTree(geometry);
    if (!tree)
        return "no tree";
    std::ostringstream text;
    text << tree->flags << " " << tree->numEntries << " " << tree->numSplits;
    for (GeInt32 s = 0; s < tree->numSplits; s++)
    {
        const GpCollTreeSplit &split = tree->splits[s];
        for (const GpCollTreeNode *node : {&split.leftNode, &split.rightNode})
        {
            GeUInt32 value;
            memcpy(&value, &node->value, 4);
            text << " " << (int)node->type << "/" << (int)node->count << "/" << node->index << "/"
                 << value;
        }
    }
    for (GeInt32 e = 0; tree->map && e < tree->numEntries; e++)
        text << " " << tree->map[e];
    return text.str();
}

static std::string ReadTree(GeStream *stream)
{
    return FuzzGeometryRoundTrip(stream, Describe);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    FuzzReadBothStreams(data, size, ReadTree);
    return 0;
}

// A strip of 20 triangles facing up.
static GpGeometry *BuildStrip(void)
{
    GpGeometry *strip = GpGeometryCreate(22, 20, 0);
    GeV3d *vertices = GpMorphTargetGetVertices(GpGeometryGetMorphTarget(strip, 0));
    for (int i = 0; i < 22; i++)
        vertices[i] = {(GeReal)(i / 2), 0.1f * (GeReal)(i % 3), (GeReal)(i % 2)};
    GpTriangle *triangles = GpGeometryGetTriangles(strip);
    GpMaterial *material = GpMaterialCreate();
    for (int t = 0; t < 20; t++)
    {
        GeUInt16 a = (GeUInt16)t;
        GpGeometryTriangleSetVertexIndices(strip, &triangles[t], a, (GeUInt16)(a + 1),
                                           (GeUInt16)(a + 2));
        GpGeometryTriangleSetMaterial(strip, &triangles[t], material);
    }
    GpMaterialDestroy(material);
    GeSphere sphere;
    GpMorphTargetCalcBoundingSphere(GpGeometryGetMorphTarget(strip, 0), &sphere);
    GpMorphTargetSetBoundingSphere(GpGeometryGetMorphTarget(strip, 0), &sphere);
    GpGeometryUnlock(strip);
    return strip;
}

static void PutWord(FuzzBytes *bytes, GeUInt32 word)
{
    for (int i = 0; i < 4; i++)
        bytes->push_back((uint8_t)(word >> (8 * i)));
}

static GeUInt32 WordAt(const FuzzBytes &bytes, size_t offset)
{
    GeUInt32 word;
    memcpy(&word, &bytes[offset], 4);
    return word;
}

// The strip written without a tree, with old-layout collision data added at
// the end of its extension (its last chunk).
static FuzzBytes WithOldLayout(const FuzzBytes &plain, const std::vector<GeUInt32> &words)
{
    size_t extension = 12;
    while (extension + 12 <= plain.size() && WordAt(plain, extension) != geID_EXTENSION)
        extension += 12 + WordAt(plain, extension + 4);
    FuzzBytes bytes = plain;
    const GeUInt32 added = 12 + 4 * (GeUInt32)words.size();
    PutWord(&bytes, gpCOLLISPLUGINID);
    PutWord(&bytes, 4 * (GeUInt32)words.size());
    PutWord(&bytes, _geChunkLibraryStamp(0x37002, 45));
    for (GeUInt32 word : words)
        PutWord(&bytes, word);
    const GeUInt32 extensionLength = WordAt(plain, extension + 4) + added;
    const GeUInt32 geometryLength = WordAt(plain, 4) + added;
    memcpy(&bytes[extension + 4], &extensionLength, 4);
    memcpy(&bytes[4], &geometryLength, 4);
    return bytes;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    GpGeometry *strip = BuildStrip();
    GeStream *stream = FuzzOpenWriter();
    GpGeometryStreamWrite(strip, stream);
    const FuzzBytes plain = FuzzTakeWritten(stream);

    // One leaf over every entry, then two leaves under a split on x.
    std::vector<GeUInt32> oneLeaf = {1, 20, 20u << 16};
    std::vector<GeUInt32> twoLeaves = {2, 20, (0u << 16) | (1u << 8) | 1u, 1u, 0x40A00000u,
                                       0x40800000u, 10u << 16, (10u << 16) | 10u};
    for (GeUInt32 e = 0; e < 20; e++)
    {
        oneLeaf.push_back(19 - e);
        twoLeaves.push_back(e);
    }
    seeds->push_back(WithOldLayout(plain, oneLeaf));
    seeds->push_back(WithOldLayout(plain, twoLeaves));

    BuildGeometryCollisionTree(strip, 3);
    stream = FuzzOpenWriter();
    GpGeometryStreamWrite(strip, stream);
    seeds->push_back(FuzzTakeWritten(stream));
    GpGeometryDestroy(strip);
}

// colltreebuilder.cpp - top-down tree building: each node's entries are
// ordered by their centres on the widest axis and cut at the median, so the
// entries of every subtree form one run and the depth stays near
// log2(entries / leaf size).
#include "support/colltreebuilder.h"

#include <algorithm>
#include <vector>

namespace
{
// Holds the state shared by the recursion: the input arrays, the leaf limit, the entry order being
// rearranged, and the splits made so far.
struct Builder
{
    const GeV3d *vertices;
    const GpTriangle *triangles;
    int maxLeafEntries;
    std::vector<GeUInt16> entries; // triangle of each entry, reordered in place
    std::vector<GpCollTreeSplit> splits;
};

GeReal Coordinate(const GeV3d &v, int axis)
{
    // axis is 0, 4 or 8, and dividing by 4 picks x, y or z, which relies on the three being
    // adjacent members.
    return (&v.x)[axis / 4];
}

const GeV3d &Corner(const Builder &b, GeUInt16 triangle, int k)
{
    return b.vertices[b.triangles[triangle].vertIndex[k]];
}

GeReal Centre(const Builder &b, GeUInt16 triangle, int axis)
{
    // Returns the sum of the three corners, three times the centroid; only comparisons use it, so
    // the factor of three does not matter.
    return Coordinate(Corner(b, triangle, 0), axis) + Coordinate(Corner(b, triangle, 1), axis) +
           Coordinate(Corner(b, triangle, 2), axis);
}

// The node over entries [first, last): a leaf, or a new split.
GpCollTreeNode BuildNode(Builder *b, int first, int last)
{
    GpCollTreeNode node = {0, 0, (GeUInt16)first, 0.0f};
    const int count = last - first;
    // A leaf names count entries starting at first in the entry order; the caller has already
    // capped maxLeafEntries.
    if (count <= b->maxLeafEntries)
    {
        node.count = (GeUInt8)count;
        return node;
    }
    int axis = 0;
    // Starting at -1 lets the x axis win even when every centre coincides; on a tie the earlier
    // axis is kept.
    GeReal widest = -1.0f;
    for (int a = 0; a <= 8; a += 4)
    {
        GeReal lo = Centre(*b, b->entries[first], a), hi = lo;
        for (int e = first + 1; e < last; e++)
        {
            lo = std::min(lo, Centre(*b, b->entries[e], a));
            hi = std::max(hi, Centre(*b, b->entries[e], a));
        }
        if (hi - lo > widest)
        {
            widest = hi - lo;
            axis = a;
        }
    }
    // For 5 entries starting at 0, middle is 2, so 2 go left and 3 go right; nth_element only
    // places the median and leaves each side unsorted, but wholly on its own side.
    const int middle = first + count / 2;
    std::nth_element(b->entries.begin() + first, b->entries.begin() + middle,
                     b->entries.begin() + last, [&](GeUInt16 p, GeUInt16 q) {
                         return Centre(*b, p, axis) < Centre(*b, q, axis);
                     });
    // Splits are numbered parent first, so every child comes after its parent.
    const GeUInt16 index = (GeUInt16)b->splits.size();
    // The slot is pushed before recursing and the split is built in a local, because the
    // children's push_backs may reallocate splits; it is stored by index afterwards.
    b->splits.push_back({});
    GpCollTreeSplit split;
    split.leftNode = BuildNode(b, first, middle);
    split.rightNode = BuildNode(b, middle, last);
    // Each child node records the axis its parent cut on, as 0, 4 or 8.
    split.leftNode.type = (GeUInt8)axis;
    split.rightNode.type = (GeUInt8)axis;
    // leftValue is the largest coordinate of any left-hand corner and rightValue the smallest of
    // any right-hand corner, so the two ranges may overlap.
    GeReal leftValue = Coordinate(Corner(*b, b->entries[first], 0), axis);
    for (int e = first; e < middle; e++)
        for (int k = 0; k < 3; k++)
            leftValue = std::max(leftValue, Coordinate(Corner(*b, b->entries[e], k), axis));
    GeReal rightValue = Coordinate(Corner(*b, b->entries[middle], 0), axis);
    for (int e = middle; e < last; e++)
        for (int k = 0; k < 3; k++)
            rightValue = std::min(rightValue, Coordinate(Corner(*b, b->entries[e], k), axis));
    split.leftNode.value = leftValue;
    split.rightNode.value = rightValue;
    b->splits[index] = split;
    node.count = gpCOLLTREENODESPLIT;
    node.index = index;
    return node;
}
} // namespace

GpCollTree *BuildCollisionTree(const GeV3d *vertices, const GpTriangle *triangles,
                               GeInt32 numTriangles, int maxLeafEntries)
{
    // Entries are 16-bit, so only 1 to 65535 triangles are accepted.
    if (numTriangles < 1 || numTriangles > 0xFFFF)
        return nullptr;
    Builder b = {vertices, triangles, std::min(maxLeafEntries, gpCOLLSECTOR_CONTENTS_MAXCOUNT),
                 {}, {}};
    // The box starts at the first vertex and grows to cover every corner of every triangle.
    GeBBox box = {vertices[triangles[0].vertIndex[0]], vertices[triangles[0].vertIndex[0]]};
    for (GeInt32 t = 0; t < numTriangles; t++)
    {
        b.entries.push_back((GeUInt16)t);
        for (int k = 0; k < 3; k++)
        {
            const GeV3d &v = vertices[triangles[t].vertIndex[k]];
            box.inf = {std::min(box.inf.x, v.x), std::min(box.inf.y, v.y),
                       std::min(box.inf.z, v.z)};
            box.sup = {std::max(box.sup.x, v.x), std::max(box.sup.y, v.y),
                       std::max(box.sup.z, v.z)};
        }
    }
    BuildNode(&b, 0, numTriangles);
    GpCollTree *tree = _gpCollTreeCreate((GeUInt16)numTriangles, (GeUInt16)b.splits.size(), &box,
                                         gpCOLLTREEFLAGMAP);
    if (!tree)
        return nullptr;
    std::copy(b.splits.begin(), b.splits.end(), tree->splits);
    // The entry order becomes the tree's map from tree position to triangle number.
    std::copy(b.entries.begin(), b.entries.end(), tree->map);
    return tree;
}

bool BuildGeometryCollisionTree(GpGeometry *geometry, int maxLeafEntries)
{
    if (geometry->numTriangles < 1 || geometry->numMorphTargets < 1)
        return false;
    // Only the vertices of the first morph target are used.
    GpCollTree *tree = BuildCollisionTree(geometry->morphTargets[0].verts, geometry->triangles,
                                          geometry->numTriangles, maxLeafEntries);
    if (!tree)
        return false;
    // The old data is destroyed only after the new tree exists, so a failure leaves the geometry
    // as it was.
    GpCollisionGeometryDestroyData(geometry);
    _gpCollisionGeometrySetCollTree(geometry, tree);
    return true;
}

int BuildWorldCollisionTrees(GpWorld *world, int maxLeafEntries)
{
    struct Context
    {
        int maxLeafEntries;
        int made;
    } context = {maxLeafEntries, 0};
    // The callback captures nothing, so it can be passed as a plain function; its state travels
    // through the data pointer.
    GpWorldForAllWorldSectors(
        world,
        [](GpWorldSector *sector, void *data) -> GpWorldSector * {
            Context *c = (Context *)data;
            // Sectors with no triangles or no arrays, and sectors whose tree could not be built,
            // are left untouched and are not counted.
            if (sector->numTriangles < 1 || !sector->triangles || !sector->vertices)
                return sector;
            GpCollTree *tree = BuildCollisionTree(sector->vertices, sector->triangles,
                                                  sector->numTriangles, c->maxLeafEntries);
            if (!tree)
                return sector;
            GpCollisionWorldSectorDestroyData(sector);
            _gpCollisionWorldSectorSetCollTree(sector, tree);
            c->made++;
            return sector;
        },
        &context);
    return context.made;
}

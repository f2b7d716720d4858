// ctbounds.cpp - checks a collision tree read from a file against the
// triangles of its owner: the tree's box and its split values must hold the
// triangles they sort, or line, sphere and box queries would clip them away.
#include <cmath>

#include "plugin/collis/ctdata.h"
#include "world/baworld.h"

// The triangles' positions and the box of what a subtree holds.
struct BoundsCheck
{
    const GpCollTree *tree;
    const GeV3d *vertices;
    GeInt32 numVertices;
    const GpTriangle *triangles;
};

static BOOL NodeBox(const BoundsCheck *check, const GpCollTreeNode *node, GeBBox *box,
                    BOOL *empty);
static BOOL LeafBox(const BoundsCheck *check, GeUInt32 first, GeUInt32 count, GeBBox *box,
                    BOOL *empty);
static void AddBox(GeBBox *box, BOOL *empty, const GeBBox *add);

BOOL _gpCollTreeBoundsHold(const GpCollTree *tree, const GeV3d *vertices, GeInt32 numVertices,
                           const GpTriangle *triangles)
{
    const BoundsCheck check = {tree, vertices, numVertices, triangles};
    GeBBox box;
    BOOL empty = TRUE;
    // The root is split 0, or one leaf of every entry in a tree without splits.
    const GpCollTreeNode root = {0, gpCOLLTREENODESPLIT, 0, 0.0f};
    BOOL held = tree->numSplits == 0 ? LeafBox(&check, 0, tree->numEntries, &box, &empty)
                                     : NodeBox(&check, &root, &box, &empty);
    if (!held)
        return FALSE;
    for (GeInt32 axis = 0; !empty && axis <= 8; axis += 4)
        if (!(GpSectorAxis(&tree->bbox.inf, axis) <= GpSectorAxis(&box.inf, axis)) ||
            !(GpSectorAxis(&box.sup, axis) <= GpSectorAxis(&tree->bbox.sup, axis)))
            return FALSE;
    return TRUE;
}

// The box of what the node holds (the tree is sound: the recursion is no
// deeper than the tree's depth limit); FALSE when a split value cuts
// through its side's triangles.
static BOOL NodeBox(const BoundsCheck *check, const GpCollTreeNode *node, GeBBox *box, BOOL *empty)
{
    if (node->count != gpCOLLTREENODESPLIT)
        return LeafBox(check, node->index, node->count, box, empty);
    const GpCollTreeSplit *split = &check->tree->splits[node->index];
    const GeInt32 axis = split->leftNode.type & gpCOLLTREEAXISMASK;
    GeBBox left, right;
    BOOL leftEmpty = TRUE, rightEmpty = TRUE;
    if (!NodeBox(check, &split->leftNode, &left, &leftEmpty) ||
        !NodeBox(check, &split->rightNode, &right, &rightEmpty))
        return FALSE;
    if ((!leftEmpty && !(GpSectorAxis(&left.sup, axis) <= split->leftNode.value)) ||
        (!rightEmpty && !(split->rightNode.value <= GpSectorAxis(&right.inf, axis))))
        return FALSE;
    if (!leftEmpty)
        AddBox(box, empty, &left);
    if (!rightEmpty)
        AddBox(box, empty, &right);
    return TRUE;
}

static BOOL LeafBox(const BoundsCheck *check, GeUInt32 first, GeUInt32 count, GeBBox *box,
                    BOOL *empty)
{
    const GeUInt16 *map = check->tree->map;
    for (GeUInt32 e = first; e < first + count; e++)
    {
        const GpTriangle *triangle = &check->triangles[map ? map[e] : e];
        for (int k = 0; k < 3; k++)
        {
            const GeUInt16 vertex = triangle->vertIndex[k];
            if (vertex >= check->numVertices)
                return FALSE;
            // Boxes cannot sort a coordinate that is not a finite number,
            // while testing each triangle may still report its triangle.
            const GeV3d *v = &check->vertices[vertex];
            if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z))
                return FALSE;
            const GeBBox point = {*v, *v};
            AddBox(box, empty, &point);
        }
    }
    return TRUE;
}

static void AddBox(GeBBox *box, BOOL *empty, const GeBBox *add)
{
    if (*empty)
    {
        *box = *add;
        *empty = FALSE;
        return;
    }
    box->inf.x = std::fmin(box->inf.x, add->inf.x);
    box->inf.y = std::fmin(box->inf.y, add->inf.y);
    box->inf.z = std::fmin(box->inf.z, add->inf.z);
    box->sup.x = std::fmax(box->sup.x, add->sup.x);
    box->sup.y = std::fmax(box->sup.y, add->sup.y);
    box->sup.z = std::fmax(box->sup.z, add->sup.z);
}

// ctquery.cpp - the sector and collision-tree iterators. Every find step
// takes the top pending slot and descends from it, leaving the other child of
// a split that both sides reach pending, until it holds a world sector or a
// leaf; the line steps narrow each side's part of the line with precomputed
// reciprocals, the tree box step tracks which sides of the inner box a node
// may reach past.
#include "plugin/collis/ctquery.h"

#include <cmath>

// Default line padding: this much of the larger end coordinate per axis.
#define LINEPADDINGSCALE 1e-6f

// Which sides of a split a line's part [t0, t1] reaches, and their parts.
struct LineSplit
{
    // TRUE when the line's part reaches the left side of the split.
    BOOL left;
    BOOL right;
    BOOL leftFirst; // when both: the near side comes first
    // Each side's part of the line, as fractions along it. Both start as the whole [t0, t1] and
    // are narrowed where the line crosses the other side's value.
    GeReal leftT0, leftT1, rightT0, rightT1;
};

// Fills the line fields the iterators share: start, delta as end minus start, per-axis reciprocals
// (0 where delta is 0) and the padding, either given or derived.
static void LineSetUp(const GeLine *line, const GeV3d *padding, GeV3d *start, GeV3d *delta,
                      GeV3d *recipDelta, GeV3d *paddingOut);
// Splits a line part at a split whose sides may overlap. The left side holds coordinates up to
// leftValue and the right side from rightValue, each widened by the padding.
static LineSplit SplitLine(const GeV3d *start, const GeV3d *delta, const GeV3d *recipDelta,
                           const GeV3d *padding, GeInt32 axis, GeReal leftValue,
                           GeReal rightValue, GeReal t0, GeReal t1);
static const GpCollTreeNode *SplitChild(const GpCollTree *tree, const GpCollTreeNode *node,
                                        BOOL left);
static void TreeRootNode(const GpCollTree *tree, GpCollTreeNode *root);

// Pending sectors are kept in stack, with curr one past the top; the root starts as the only one.
void GpSectorBBoxItInit(GpSectorBBoxIt *it, const GpWorld *world, const GeBBox *bbox)
{
    it->bbox = *bbox;
    it->stack[0] = world->rootSector;
    it->curr = it->stack + 1;
}

GpWorldSector *GpSectorBBoxItFindNextWorldSector(GpSectorBBoxIt *it)
{
    // Returns NULL when nothing is pending, so callers test GpSectorBBoxItFinished first.
    GECHECK(it->curr > it->stack, NULL);
    GpSector *sector = *--it->curr;
    while (!GpSectorIsWorldSector(sector))
    {
        const GpPlaneSector *plane = (const GpPlaneSector *)sector;
        // The box ends below where the right side begins, so only the left side can hold it.
        if (GpSectorAxis(&it->bbox.sup, plane->type) < plane->rightValue)
        {
            sector = plane->leftSubTree;
            continue;
        }
        // The box reaches both sides: with leftValue 10 and rightValue 8, a box from 9 to 12 on
        // that axis overlaps both.
        if (GpSectorAxis(&it->bbox.inf, plane->type) <= plane->leftValue)
        {
            // The right side waits below; the left is visited first.
            GECHECK(it->curr < it->stack + gpSECTORITSTACKSIZE, NULL);
            *it->curr++ = plane->rightSubTree;
            sector = plane->leftSubTree;
            continue;
        }
        // The box starts above leftValue, so only the right side can hold it.
        sector = plane->rightSubTree;
    }
    return (GpWorldSector *)sector;
}

BOOL GpSectorBBoxItFinished(const GpSectorBBoxIt *it)
{
    GEASSERT(it->curr >= it->stack);
    return it->curr == it->stack;
}

// Starts with the root over the whole line, t from 0 to 1.
void GpSectorLineItInit(GpSectorLineIt *it, const GpWorld *world, const GeLine *line,
                        const GeV3d *padding)
{
    LineSetUp(line, padding, &it->start, &it->delta, &it->recipDelta, &it->padding);
    it->stack[0] = {world->rootSector, 0.0f, 1.0f};
    it->curr = it->stack + 1;
}

GpWorldSector *GpSectorLineItFindNextWorldSector(GpSectorLineIt *it)
{
    GECHECK(it->curr > it->stack, NULL);
    // Each slot carries the part of the line, [t0, t1], still to test in its sector.
    GpSectorLineItEntry slot = *--it->curr;
    while (!GpSectorIsWorldSector(slot.sector))
    {
        const GpPlaneSector *plane = (const GpPlaneSector *)slot.sector;
        LineSplit split = SplitLine(&it->start, &it->delta, &it->recipDelta, &it->padding,
                                    plane->type, plane->leftValue, plane->rightValue, slot.t0,
                                    slot.t1);
        GpSectorLineItEntry left = {plane->leftSubTree, split.leftT0, split.leftT1};
        GpSectorLineItEntry right = {plane->rightSubTree, split.rightT0, split.rightT1};
        if (split.left && split.right)
        {
            // One slot stays free above the pending ones for the result.
            GECHECK(it->curr + 1 < it->stack + gpSECTORITSTACKSIZE, NULL);
            *it->curr++ = split.leftFirst ? right : left;
            // The side the line reaches first is descended now and the other waits, so sectors
            // come out in order along the line.
            slot = split.leftFirst ? left : right;
        }
        else
        {
            slot = split.left ? left : right;
        }
    }
    *it->curr = slot;
    // The found slot is stored just above the pending ones but not counted, so
    // GpCollSectorLineItInitFromSectorIt can take this sector's part of the line.
    return (GpWorldSector *)slot.sector;
}

// Drops pending parts that begin beyond farClip and cuts the rest to end there, keeping their
// order. With farClip 0.5, [0.6, 0.9] is dropped and [0.3, 0.8] becomes [0.3, 0.5].
void GpSectorLineItSetFarClip(GpSectorLineIt *it, GeReal farClip)
{
    GpSectorLineItEntry *kept = it->stack;
    for (GpSectorLineItEntry *slot = it->stack; slot < it->curr; slot++)
    {
        if (slot->t0 > farClip)
            continue;
        *kept = *slot;
        if (kept->t1 > farClip)
            kept->t1 = farClip;
        kept++;
    }
    it->curr = kept;
}

BOOL GpSectorLineItFinished(const GpSectorLineIt *it)
{
    GEASSERT(it->curr >= it->stack);
    return it->curr == it->stack;
}

// When the tree's box misses the outer box the stack stays empty, so the iterator is finished at
// once.
void GpCollSectorBBoxItInit(GpCollSectorBBoxIt *it, const GpCollTree *tree,
                            const GeBBox *outerBBox, const GeBBox *innerBBox)
{
    it->curr = it->stack;
    const GeBBox *box = &tree->bbox;
    if (box->inf.x > outerBBox->sup.x || outerBBox->inf.x > box->sup.x ||
        box->inf.y > outerBBox->sup.y || outerBBox->inf.y > box->sup.y ||
        box->inf.z > outerBBox->sup.z || outerBBox->inf.z > box->sup.z)
        return;
    it->tree = tree;
    TreeRootNode(tree, &it->rootNode);
    it->outerBBox = *outerBBox;
    it->innerBBox = *innerBBox;
    // One flag for each side where the tree's box reaches past the inner box; no flags means every
    // triangle lies inside the inner box.
    GeUInt32 clipFlags = 0;
    for (GeInt32 axis = 0; axis <= 8; axis += 4)
    {
        if (GpSectorAxis(&box->inf, axis) < GpSectorAxis(&innerBBox->inf, axis))
            clipFlags |= gpCOLLTREECLIPLOWER(axis);
        if (GpSectorAxis(&box->sup, axis) > GpSectorAxis(&innerBBox->sup, axis))
            clipFlags |= gpCOLLTREECLIPUPPER(axis);
    }
    *it->curr++ = {&it->rootNode, clipFlags};
}

// Returns the next run of entries that may meet the outer box, with flags for the inner box's
// sides the run may cross. Call it only while the iterator is not finished.
void GpCollSectorBBoxItFindNextEntries(GpCollSectorBBoxIt *it, GeUInt16 *start,
                                       GeUInt16 *count, GeUInt32 *clipFlags)
{
    GECHECK(it->curr > it->stack, );
    GpCollSectorBBoxItEntry slot = *--it->curr;
    while (slot.node->count == gpCOLLTREENODESPLIT)
    {
        if (slot.clipFlags == 0)
        {
            // The whole subtree lies inside the inner box: one run from its
            // leftmost leaf to its rightmost.
            const GpCollTreeNode *first = slot.node;
            // Leaves run in order over consecutive entries, as _gpCollTreeIsSound requires, so the
            // first and last leaf bound the run. Leaves starting at 5 and at 20 with 4 entries
            // give 19 entries from 5.
            while (first->count == gpCOLLTREENODESPLIT)
                first = SplitChild(it->tree, first, TRUE);
            const GpCollTreeNode *last = slot.node;
            while (last->count == gpCOLLTREENODESPLIT)
                last = SplitChild(it->tree, last, FALSE);
            *start = first->index;
            *count = (GeUInt16)(last->index + last->count - first->index);
            *clipFlags = 0;
            return;
        }
        const GpCollTreeSplit *split = &it->tree->splits[slot.node->index];
        const GeInt32 axis = split->leftNode.type & gpCOLLTREEAXISMASK;
        const GeReal leftValue = split->leftNode.value;
        const GeReal rightValue = split->rightNode.value;
        // The right side's triangles are at or above rightValue, so none of them reach an outer
        // box that ends below it.
        if (rightValue > GpSectorAxis(&it->outerBBox.sup, axis))
        {
            slot.node = &split->leftNode;
            continue;
        }
        GpCollSectorBBoxItEntry right = {&split->rightNode, slot.clipFlags};
        // The left side's triangles are at or below leftValue, so an outer box starting at or
        // below leftValue may meet them.
        if (GpSectorAxis(&it->outerBBox.inf, axis) <= leftValue)
        {
            GpCollSectorBBoxItEntry left = {&split->leftNode, slot.clipFlags};
            // Left triangles end at leftValue, so when that is within the inner box's top, the
            // left subtree can no longer cross that side.
            if (leftValue <= GpSectorAxis(&it->innerBBox.sup, axis))
                left.clipFlags &= ~gpCOLLTREECLIPUPPER(axis);
            // Right triangles start at rightValue, so when the inner box's bottom is at or below
            // it, the lower flag is cleared for the right subtree.
            if (GpSectorAxis(&it->innerBBox.inf, axis) <= rightValue)
                right.clipFlags &= ~gpCOLLTREECLIPLOWER(axis);
            // Returns with the outputs untouched when the stack is full.
            GECHECK(it->curr < it->stack + gpCOLLTREEITSTACKSIZE, );
            *it->curr++ = right;
            slot = left;
            continue;
        }
        // The outer box starts above leftValue, so only the right side remains.
        slot = right;
    }
    *start = slot.node->index;
    *count = slot.node->count;
    *clipFlags = slot.clipFlags;
}

BOOL GpCollSectorBBoxItFinished(const GpCollSectorBBoxIt *it)
{
    GEASSERT(it->curr >= it->stack);
    return it->curr == it->stack;
}

// Clips the line to the tree's padded box first; a line that misses the box leaves the stack
// empty.
void GpCollSectorLineItInit(GpCollSectorLineIt *it, const GpCollTree *tree, const GeLine *line,
                            const GeV3d *padding)
{
    // The root of a leaf-only tree stores the entry count in a byte, so the count must fit a leaf.
    GEASSERT(tree->numSplits > 0 || tree->numEntries <= gpCOLLSECTOR_CONTENTS_MAXCOUNT);
    it->tree = tree;
    TreeRootNode(tree, &it->rootNode);
    LineSetUp(line, padding, &it->start, &it->delta, &it->recipDelta, &it->padding);
    GeReal t0 = 0.0f, t1 = 1.0f;
    it->curr = it->stack;
    // Only the part of the line inside the tree's padded box.
    for (GeInt32 axis = 0; axis <= 8; axis += 4)
    {
        const GeReal p = GpSectorAxis(&it->padding, axis);
        const GeReal lo = GpSectorAxis(&tree->bbox.inf, axis) - p;
        const GeReal hi = GpSectorAxis(&tree->bbox.sup, axis) + p;
        const GeReal s = GpSectorAxis(&it->start, axis);
        const GeReal r = GpSectorAxis(&it->recipDelta, axis);
        // A line parallel to this axis keeps its whole part if its start lies inside the slab, and
        // misses the tree otherwise.
        if (r == 0.0f)
        {
            if (s < lo || s > hi)
                return;
            continue;
        }
        // Where the line enters and leaves the slab: start 0, a slab from 2 to 4 and delta 10 give
        // 0.2 and 0.4.
        GeReal ta = (lo - s) * r, tb = (hi - s) * r;
        const GeReal tmin = ta < tb ? ta : tb;
        const GeReal tmax = ta < tb ? tb : ta;
        if (t0 > tmax || t1 < tmin)
            return;
        t0 = t0 > tmin ? t0 : tmin;
        t1 = t1 < tmax ? t1 : tmax;
    }
    *it->curr++ = {&it->rootNode, t0, t1};
}

// Takes the line set-up and the current part of the line from a sector iterator. It reads the slot
// at sectorIt->curr, which GpSectorLineItFindNextWorldSector fills for the sector it returned.
void GpCollSectorLineItInitFromSectorIt(GpCollSectorLineIt *it, const GpCollTree *tree,
                                        const GpSectorLineIt *sectorIt)
{
    GEASSERT(tree->numSplits > 0 || tree->numEntries <= gpCOLLSECTOR_CONTENTS_MAXCOUNT);
    it->tree = tree;
    TreeRootNode(tree, &it->rootNode);
    it->start = sectorIt->start;
    it->delta = sectorIt->delta;
    it->recipDelta = sectorIt->recipDelta;
    it->padding = sectorIt->padding;
    it->stack[0] = {&it->rootNode, sectorIt->curr->t0, sectorIt->curr->t1};
    it->curr = it->stack + 1;
}

// Returns the next leaf the line may cross, in order along the line. The leaf's slot is left just
// above the pending ones, as in the sector iterator.
void GpCollSectorLineItFindNextEntries(GpCollSectorLineIt *it, GeUInt16 *start, GeUInt16 *count)
{
    GECHECK(it->curr > it->stack, );
    GpCollSectorLineItEntry slot = *--it->curr;
    while (slot.node->count == gpCOLLTREENODESPLIT)
    {
        const GpCollTreeSplit *split = &it->tree->splits[slot.node->index];
        // The split's axis and values come from its two nodes: the axis from the left node's type.
        LineSplit part = SplitLine(&it->start, &it->delta, &it->recipDelta, &it->padding,
                                   split->leftNode.type & gpCOLLTREEAXISMASK,
                                   split->leftNode.value, split->rightNode.value, slot.t0,
                                   slot.t1);
        GpCollSectorLineItEntry left = {&split->leftNode, part.leftT0, part.leftT1};
        GpCollSectorLineItEntry right = {&split->rightNode, part.rightT0, part.rightT1};
        if (part.left && part.right)
        {
            // Leaves room for the pushed side and for the leaf's slot stored above it.
            GECHECK(it->curr + 1 < it->stack + gpCOLLTREEITSTACKSIZE, );
            *it->curr++ = part.leftFirst ? right : left;
            slot = part.leftFirst ? left : right;
        }
        else
        {
            slot = part.left ? left : right;
        }
    }
    *it->curr = slot;
    *start = slot.node->index;
    *count = slot.node->count;
}

// Same clipping as GpSectorLineItSetFarClip, applied to the tree's pending nodes.
void GpCollSectorLineItSetFarClip(GpCollSectorLineIt *it, GeReal farClip)
{
    GpCollSectorLineItEntry *kept = it->stack;
    for (GpCollSectorLineItEntry *slot = it->stack; slot < it->curr; slot++)
    {
        if (slot->t0 > farClip)
            continue;
        *kept = *slot;
        if (kept->t1 > farClip)
            kept->t1 = farClip;
        kept++;
    }
    it->curr = kept;
}

BOOL GpCollSectorLineItFinished(const GpCollSectorLineIt *it)
{
    GEASSERT(it->curr >= it->stack);
    return it->curr == it->stack;
}

// ---------------------------------------------------------------------------
// Internal helpers

static void LineSetUp(const GeLine *line, const GeV3d *padding, GeV3d *start, GeV3d *delta,
                      GeV3d *recipDelta, GeV3d *paddingOut)
{
    *start = line->start;
    *delta = {line->end.x - line->start.x, line->end.y - line->start.y,
              line->end.z - line->start.z};
    // Axes are byte offsets 0, 4 and 8 into a GeV3d.
    for (GeInt32 axis = 0; axis <= 8; axis += 4)
    {
        // The reciprocal is 0 for a zero delta; the walks read 0 as a line parallel to that axis.
        const GeReal d = GpSectorAxis(delta, axis);
        *GpSectorAxisRef(recipDelta, axis) = d != 0.0f ? 1.0f / d : 0.0f;
        if (padding)
        {
            GEASSERT(GpSectorAxis(padding, axis) >= 0.0f);
            *GpSectorAxisRef(paddingOut, axis) = GpSectorAxis(padding, axis);
            continue;
        }
        // Default padding: x running from 1000 to -3000 gives 1e-6 * 3000 = 0.003.
        const GeReal a = fabsf(GpSectorAxis(&line->start, axis));
        const GeReal b = fabsf(GpSectorAxis(&line->end, axis));
        *GpSectorAxisRef(paddingOut, axis) = LINEPADDINGSCALE * (a > b ? a : b);
    }
}

// Decides which sides of a split the part [t0, t1] reaches and narrows each side's part to where
// the line can be on that side.
static LineSplit SplitLine(const GeV3d *start, const GeV3d *delta, const GeV3d *recipDelta,
                           const GeV3d *padding, GeInt32 axis, GeReal leftValue,
                           GeReal rightValue, GeReal t0, GeReal t1)
{
    const GeReal d = GpSectorAxis(delta, axis);
    const GeReal s = GpSectorAxis(start, axis);
    const GeReal r = GpSectorAxis(recipDelta, axis);
    const GeReal p = GpSectorAxis(padding, axis);
    // The line's coordinates on the axis at the two ends of the part.
    const GeReal c0 = s + d * t0;
    const GeReal c1 = s + d * t1;
    // lo is where the right side starts and hi where the left side ends, each widened by the
    // padding so that points near a value count on both sides.
    const GeReal lo = rightValue - p;
    const GeReal hi = leftValue + p;
    LineSplit split = {FALSE, FALSE, FALSE, t0, t1, t0, t1};
    // A zero delta also lands here; r is 0, so both parts stay whole and only the tests choose the
    // sides.
    if (d <= 0.0f)
    {
        // Running towards smaller coordinates: the right side comes first.
        if (c1 > hi)
            split.right = TRUE;
        else if (c0 < lo)
            split.left = TRUE;
        else
        {
            split.left = split.right = TRUE;
            // The right part ends where the line falls below lo, and the left part starts where it
            // falls below hi.
            if (c1 < lo)
                split.rightT1 += (lo - c1) * r;
            if (hi < c0)
                split.leftT0 += (hi - c0) * r;
        }
        return split;
    }
    split.leftFirst = TRUE;
    // Moving up: a part ending below lo touches only the left side, and a part starting above hi
    // touches only the right side.
    if (c1 < lo)
        split.left = TRUE;
    else if (c0 > hi)
        split.right = TRUE;
    else
    {
        split.left = split.right = TRUE;
        // Example: start 0, delta 10, t from 0 to 1, leftValue 4, rightValue 6 and no padding give
        // the left side 0 to 0.4 and the right side 0.6 to 1.
        if (hi < c1)
            split.leftT1 += (hi - c1) * r;
        if (c0 < lo)
            split.rightT0 += (lo - c0) * r;
    }
    return split;
}

// Returns the child node on one side of the split that a split node names.
static const GpCollTreeNode *SplitChild(const GpCollTree *tree, const GpCollTreeNode *node,
                                        BOOL left)
{
    const GpCollTreeSplit *split = &tree->splits[node->index];
    return left ? &split->leftNode : &split->rightNode;
}

// The root is split 0, or a single leaf over every entry.
static void TreeRootNode(const GpCollTree *tree, GpCollTreeNode *root)
{
    root->type = 0;
    root->value = 0.0f;
    root->index = 0;
    // A sound tree without splits has at most 239 entries, so the count fits a byte and differs
    // from gpCOLLTREENODESPLIT.
    root->count = tree->numSplits > 0 ? gpCOLLTREENODESPLIT : (GeUInt8)tree->numEntries;
}

// gepalquant.cpp - the palette quantiser. Pixels are added to the leaves of
// a 16-way colour tree as weighted residuals within their cell; resolving
// completes the statistics bottom up (each leaf's sum then stands for full
// colours) and either gives every occupied cell an entry or cuts colour
// space into boxes, always cutting the box of largest error where the two
// halves' summed error is least. Box statistics come from whole subtrees.
#include "gepalquant.h"

#include <cstring>

#include "geimage.h"
#include "plcore/geerror.h"
#include "plcore/gememory.h"

// Module state: the depth for the next Init, and the bit-spreading table
// built for it.
static GeInt32 palQuantMaxDepth = 6;
// Maps a channel value of d bits to bits four apart: bit b goes to bit 4*(d-1-b), so the channel's
// top bit lands in nibble 0, the root level. For d=3, 5 (101) becomes 0x101. The table is shared
// by the module and rebuilt by every Init.
static GeUInt32 palQuantSpread[256];

#define gePALQUANTNODESPERBLOCK 1024
#define gePALQUANTHINT (geMEMHINTTEMPORARY | geID_IMAGEMODULE)

// Match-space scales, fixed by their bit patterns: red by 0.299 / 0.587,
// blue by 0.114 / 0.587, and back.
static GeReal RealFromBits(GeUInt32 bits)
{
    // memcpy gives the float with these bits without breaking aliasing rules.
    GeReal value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}
static const GeReal matchRed = RealFromBits(0x3F02660Du);
static const GeReal matchBlue = RealFromBits(0x3E46DE6Bu);
static const GeReal unmatchRed = RealFromBits(0x3FFB4A7Du);
static const GeReal unmatchBlue = RealFromBits(0x40A4C59Du);

static void ToMatchSpace(GeReal out[4], GeUInt32 r, GeUInt32 g, GeUInt32 b, GeUInt32 a);
static GeUInt32 CellAddress(const GePalQuant *pq, const GeRGBA *colour);
static GePalQuantNode *NewNode(GePalQuant *pq);
static GePalQuantNode *FindLeaf(GePalQuant *pq, const GeRGBA *colour);
static void CompleteStats(GePalQuant *pq, GePalQuantNode *node, GeInt32 level,
                          const GeInt32 origin[4]);
static void Combine(GePalQuantStats *combined, const GePalQuantStats *set1,
                    const GePalQuantStats *set2);
static GeInt32 CountLeaves(const GePalQuantNode *node, GeInt32 level);
static void NumberLeaves(GePalQuantNode *node, GeInt32 level, GeRGBA *palette, GeInt32 *next);
static void GatherBox(const GePalQuantNode *node, GeInt32 level, const GeInt32 origin[4],
                      const GePalQuantBox *box, GePalQuantStats *stats);
static void LabelBox(GePalQuantNode *node, GeInt32 level, const GeInt32 origin[4],
                     const GePalQuantBox *box, GeUInt8 index);
static GeInt32 CutBoxes(GePalQuant *pq, GeInt32 maxcols);
static GeReal BestCut(const GePalQuant *pq, GeInt32 boxIndex, GeInt32 channel,
                      GeInt32 *position);
static void Representative(GeRGBA *colour, const GePalQuantStats *stats);
static GeUInt8 NearestEntry(const GePalQuant *pq, const GeRGBA *colour);
static void FreeNodes(GePalQuant *pq, GePalQuantNode *node, GeInt32 level);
static const GeRGBA *PixelColour(const GeImage *img, const GeUInt8 *row, GeInt32 x);

BOOL GePalQuantSetMaxDepth(GeInt32 depth)
{
    GEASSERT((depth > 0) && (depth <= 8));
    if (depth < 1 || depth > 8)
        return FALSE;
    // Only quantisers initialised after this call use the new depth; each keeps its own in
    // pq->depth.
    palQuantMaxDepth = depth & 0xFF;
    return TRUE;
}

GeInt32 GePalQuantGetMaxDepth(void)
{
    return palQuantMaxDepth;
}

BOOL GePalQuantInit(GePalQuant *pq)
{
    GEASSERT(pq);
    GeInt32 d = palQuantMaxDepth;
    pq->depth = d;
    pq->numColors = 0;
    // Only the first 2^d entries are rebuilt. CellAddress never indexes past them, since it shifts
    // each channel right by 8-d.
    for (GeUInt32 v = 0; v < (1u << d); v++)
    {
        GeUInt32 spread = 0;
        for (GeInt32 b = 0; b < d; b++)
            if (v & (1u << b))
                spread |= 1u << (4 * (d - 1 - b));
        palQuantSpread[v] = spread;
    }
    pq->nodeFreeList = GeFreeListCreate((GeInt32)sizeof(GePalQuantNode), gePALQUANTNODESPERBLOCK,
                                        (GeInt32)alignof(GePalQuantNode), gePALQUANTHINT);
    // The free list is made first because NewNode takes the root from it.
    pq->root = pq->nodeFreeList ? NewNode(pq) : NULL;
    // Without nodes nothing is gathered, resolved or matched; a failed Init
    // leaves nothing to terminate.
    if (!pq->root && pq->nodeFreeList)
    {
        GeFreeListDestroy(pq->nodeFreeList);
        pq->nodeFreeList = NULL;
    }
    return pq->root != NULL;
}

void GePalQuantAddImage(GePalQuant *pq, const GeImage *img, GeReal weight)
{
    GEASSERT(pq);
    GEASSERT(img);
    if (!pq || !pq->root || !img)
        return;
    if (pq->depth < 8)
        GEMESSAGE("Palettising image with only %i bits of color precision. Use "
                  "GePalQuantSetMaxDepth to improve color quality.",
                  pq->depth);
    else
        GEMESSAGE("Palettising image for maximum color quality.");
    // Images without colours to read, or of an unsupported depth, are skipped silently once the
    // message has been printed.
    if (!img->cpPixels || (img->depth != 32 && ((img->depth != 4 && img->depth != 8) ||
                                                !img->palette)))
        return;

    // The low 8-depth bits of each channel, which the tree does not resolve. Depth 6 gives a mask
    // of 3. The residual is the colour's offset inside its leaf cell, and CompleteStats adds the
    // cell's corner later.
    GeUInt32 cellMask = (1u << (8 - pq->depth)) - 1;
    for (GeInt32 y = 0; y < img->height; y++)
    {
        const GeUInt8 *row = img->cpPixels + (size_t)y * img->stride;
        for (GeInt32 x = 0; x < img->width; x++)
        {
            const GeRGBA *c = PixelColour(img, row, x);
            GePalQuantNode *leaf = FindLeaf(pq, c);
            GEASSERT(leaf);
            if (!leaf)
                return;
            GeReal residual[4];
            ToMatchSpace(residual, c->red & cellMask, c->green & cellMask, c->blue & cellMask,
                         c->alpha & cellMask);
            GePalQuantStats *s = &leaf->stats;
            // Weight, weighted sum of squared residuals and weighted residual sum are enough to
            // get a leaf's mean and spread.
            s->weight += weight;
            s->error += weight * (residual[0] * residual[0] + residual[1] * residual[1] +
                                  residual[2] * residual[2] + residual[3] * residual[3]);
            for (int k = 0; k < 4; k++)
                s->sum[k] += weight * residual[k];
        }
    }
}

// Every AddImage call must come before this. CompleteStats rewrites the leaf sums in place (it
// adds corners), so a second resolve or a later add mixes residual sums with full-colour sums.
GeInt32 GePalQuantResolvePalette(GeRGBA *palette, GeInt32 maxcols, GePalQuant *pq)
{
    GEASSERT(palette);
    GEASSERT(maxcols <= GEPALQUANT_MAXCOLOR);
    GEASSERT(pq);
    if (!palette || !pq || !pq->root || maxcols < 1)
        return 0;
    if (maxcols > GEPALQUANT_MAXCOLOR)
        maxcols = GEPALQUANT_MAXCOLOR;

    const GeInt32 origin[4] = {0, 0, 0, 0};
    CompleteStats(pq, pq->root, pq->depth, origin);
    // Entries past the returned count stay zero.
    memset(palette, 0, sizeof(GeRGBA) * (size_t)maxcols);

    GeInt32 count;
    // When there are no more occupied cells than colours allowed, each leaf gets its own entry, in
    // child-index order.
    if (CountLeaves(pq->root, pq->depth) <= maxcols)
    {
        count = 0;
        NumberLeaves(pq->root, pq->depth, palette, &count);
    }
    else
    {
        // Only the boxes the cutting made are described.
        count = CutBoxes(pq, maxcols);
        for (GeInt32 i = 0; i < count; i++)
        {
            LabelBox(pq->root, pq->depth, origin, &pq->boxes[i], (GeUInt8)i);
            Representative(&palette[i], &pq->boxStats[i]);
        }
    }
    // This copy is what NearestEntry searches when a matched colour has no leaf.
    memcpy(pq->palette, palette, sizeof(GeRGBA) * (size_t)count);
    pq->numColors = count;
    return count;
}

// Needs a resolved palette. It walks the same addresses AddImage made and reads the paletteIndex
// that NumberLeaves or LabelBox stored in the leaf.
void GePalQuantMatchImage(GeUInt8 *dstpixels, GeInt32 dststride, GeInt32 dstdepth,
                          BOOL dstpacked, const GePalQuant *pq, const GeImage *img)
{
    GEASSERT(dstpixels);
    GEASSERT(pq);
    GEASSERT(img);
    if (!dstpixels || !pq || !pq->root || !img || !img->cpPixels ||
        (img->depth != 32 && ((img->depth != 4 && img->depth != 8) || !img->palette)))
        return;
    // 2^dstdepth, capped at 256; dstdepth 4 gives 16.
    GeInt32 maxcol = 1 << (dstdepth < 8 ? dstdepth : 8);
    // Packing applies only at depth 4. Even x goes to the low nibble, odd x to the high nibble,
    // and the other nibble of the byte is kept.
    BOOL packed = dstpacked && dstdepth == 4;
    for (GeInt32 y = 0; y < img->height; y++)
    {
        const GeUInt8 *row = img->cpPixels + (size_t)y * img->stride;
        GeUInt8 *out = dstpixels + (size_t)y * dststride;
        for (GeInt32 x = 0; x < img->width; x++)
        {
            const GeRGBA *c = PixelColour(img, row, x);
            GeUInt32 address = CellAddress(pq, c);
            const GePalQuantNode *node = pq->root;
            // node becomes NULL as soon as the path leaves the tree.
            for (GeInt32 level = 0; node && level < pq->depth; level++, address >>= 4)
                node = node->child[address & 15];
            // A colour never added has no leaf: it takes the nearest entry.
            GeInt32 nodeIndex = node ? node->stats.paletteIndex : NearestEntry(pq, c);
            GEASSERT(nodeIndex < maxcol);
            // Keeps the index within what the destination depth can hold.
            nodeIndex &= maxcol - 1;
            if (packed)
            {
                if (x & 1)
                    out[x >> 1] = (GeUInt8)((out[x >> 1] & 0x0F) | (nodeIndex << 4));
                else
                    out[x >> 1] = (GeUInt8)((out[x >> 1] & 0xF0) | nodeIndex);
            }
            else
                out[x] = (GeUInt8)nodeIndex;
        }
    }
}

// Returns TRUE even after a failed Init, because root and the free list are then both NULL.
BOOL GePalQuantTerm(GePalQuant *pq)
{
    GEASSERT(pq);
    if (!pq)
        return FALSE;
    if (pq->root)
        FreeNodes(pq, pq->root, pq->depth);
    pq->root = NULL;
    if (pq->nodeFreeList)
        GeFreeListDestroy(pq->nodeFreeList);
    pq->nodeFreeList = NULL;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Internal helpers

static void ToMatchSpace(GeReal out[4], GeUInt32 r, GeUInt32 g, GeUInt32 b, GeUInt32 a)
{
    // Channels go to 0..1. Red and blue are scaled by the match constants, so distances in this
    // space weight the channels unequally.
    const GeReal scale = 1.0f / 255.0f;
    out[0] = (GeReal)r * scale * matchRed;
    out[1] = (GeReal)g * scale;
    out[2] = (GeReal)b * scale * matchBlue;
    out[3] = (GeReal)a * scale;
}

// Nibble k of the address is the child index at tree level k.
static GeUInt32 CellAddress(const GePalQuant *pq, const GeRGBA *colour)
{
    // Drops the bits below the tree's resolution: at depth 6, red 200 becomes 50.
    GeInt32 s = 8 - pq->depth;
    // Shifting by 3, 2, 1 and 0 puts red in bit 3 of every nibble and alpha in bit 0. ChildOrigin
    // and CompleteStats assume this same order.
    return palQuantSpread[colour->red >> s] << 3 | palQuantSpread[colour->green >> s] << 2 |
           palQuantSpread[colour->blue >> s] << 1 | palQuantSpread[colour->alpha >> s];
}

static GePalQuantNode *NewNode(GePalQuant *pq)
{
    // A zeroed node has no children, empty stats and palette index 0.
    GePalQuantNode *node = (GePalQuantNode *)GeFreeListAlloc(pq->nodeFreeList, gePALQUANTHINT);
    if (node)
        memset(node, 0, sizeof(*node));
    return node;
}

static GePalQuantNode *FindLeaf(GePalQuant *pq, const GeRGBA *colour)
{
    GeUInt32 address = CellAddress(pq, colour);
    GePalQuantNode *node = pq->root;
    // Missing nodes are created on the way down. On an allocation failure the nodes already made
    // stay in the tree.
    for (GeInt32 level = 0; level < pq->depth; level++, address >>= 4)
    {
        GePalQuantNode **child = &node->child[address & 15];
        if (!*child && !(*child = NewNode(pq)))
            return NULL;
        node = *child;
    }
    return node;
}

// Branches gather their children; a leaf turns its residual error into the
// deviation from its mean and adds its cell's corner to its sum.
static void CompleteStats(GePalQuant *pq, GePalQuantNode *node, GeInt32 level,
                          const GeInt32 origin[4])
{
    GePalQuantStats *s = &node->stats;
    if (level == 0)
    {
        // error - |sum|^2 / weight turns the sum of weighted squared residuals into the weighted
        // squared deviation from the leaf mean. Rounding can make it slightly negative, so it is
        // clamped at zero.
        if (s->weight > 0.0f)
        {
            GeReal squared = s->sum[0] * s->sum[0] + s->sum[1] * s->sum[1] +
                             s->sum[2] * s->sum[2] + s->sum[3] * s->sum[3];
            s->error -= squared / s->weight;
            if (s->error < 0.0f)
                s->error = 0.0f;
        }
        GeReal corner[4];
        // origin is in 0..255 channel units here. Adding corner times weight turns the residual
        // sum into a sum of full colours; the deviation, and so the error, does not change.
        ToMatchSpace(corner, (GeUInt32)origin[0], (GeUInt32)origin[1], (GeUInt32)origin[2],
                     (GeUInt32)origin[3]);
        for (int k = 0; k < 4; k++)
            s->sum[k] += corner[k] * s->weight;
        return;
    }
    // A branch's stats are rebuilt from its children alone.
    memset(s, 0, sizeof(*s));
    // The half-size of the node's cell in channel units: (8-depth) + (level-1). At depth 6 the
    // root uses 7 (128) and level 1 uses 2, the leaf cell side.
    GeInt32 shift = level - pq->depth + 7;
    for (GeInt32 i = 0; i < 16; i++)
    {
        GePalQuantNode *child = node->child[i];
        if (!child)
            continue;
        GeInt32 childOrigin[4] = {origin[0] + (((i >> 3) & 1) << shift),
                                  origin[1] + (((i >> 2) & 1) << shift),
                                  origin[2] + (((i >> 1) & 1) << shift),
                                  origin[3] + ((i & 1) << shift)};
        CompleteStats(pq, child, level - 1, childOrigin);
        GePalQuantStats combined;
        // Combine(s, child) folds each child into the running total, starting from the zeroed s.
        Combine(&combined, s, &child->stats);
        *s = combined;
    }
}

// Merges two sets. The added term d2/(1/w1 + 1/w2) is the spread between their means. Two sets of
// weight 1 with error 0 and means 0 and 1 combine to error 0.5: each point is 0.5 from the mean
// 0.5. Other fields, such as paletteIndex, come from set1.
static void Combine(GePalQuantStats *combined, const GePalQuantStats *set1,
                    const GePalQuantStats *set2)
{
    GePalQuantStats result = *set1;
    result.error = set1->error + set2->error;
    if (set1->weight > 0.0f && set2->weight > 0.0f)
    {
        GeReal d2 = 0.0f;
        for (int k = 0; k < 4; k++)
        {
            GeReal d = set1->sum[k] / set1->weight - set2->sum[k] / set2->weight;
            d2 += d * d;
        }
        result.error += d2 / (1.0f / set2->weight + 1.0f / set1->weight);
    }
    for (int k = 0; k < 4; k++)
        result.sum[k] = set1->sum[k] + set2->sum[k];
    result.weight = set1->weight + set2->weight;
    *combined = result;
}

// Counts leaves, which exist only for cells FindLeaf reached.
static GeInt32 CountLeaves(const GePalQuantNode *node, GeInt32 level)
{
    if (!node)
        return 0;
    if (level == 0)
        return 1;
    GeInt32 count = 0;
    for (GeInt32 i = 0; i < 16; i++)
        count += CountLeaves(node->child[i], level - 1);
    return count;
}

static void NumberLeaves(GePalQuantNode *node, GeInt32 level, GeRGBA *palette, GeInt32 *next)
{
    if (!node)
        return;
    if (level == 0)
    {
        node->stats.paletteIndex = (GeUInt8)*next;
        Representative(&palette[*next], &node->stats);
        (*next)++;
        return;
    }
    for (GeInt32 i = 0; i < 16; i++)
        NumberLeaves(node->child[i], level - 1, palette, next);
}

// Where a node's cells [origin, origin + 2^level) lie against a box.
static BOOL NodeOverlapsBox(const GeInt32 origin[4], GeInt32 size, const GePalQuantBox *box)
{
    for (int k = 0; k < 4; k++)
        if (origin[k] >= box->maximum[k] || origin[k] + size <= box->minimum[k])
            return FALSE;
    return TRUE;
}

static BOOL NodeInsideBox(const GeInt32 origin[4], GeInt32 size, const GePalQuantBox *box)
{
    for (int k = 0; k < 4; k++)
        if (origin[k] < box->minimum[k] || origin[k] + size > box->maximum[k])
            return FALSE;
    return TRUE;
}

// Unlike CompleteStats, shift is level-1 in cell units, so at level 1 the child offset is one
// cell.
static void ChildOrigin(GeInt32 out[4], const GeInt32 origin[4], GeInt32 i, GeInt32 shift)
{
    out[0] = origin[0] + (((i >> 3) & 1) << shift);
    out[1] = origin[1] + (((i >> 2) & 1) << shift);
    out[2] = origin[2] + (((i >> 1) & 1) << shift);
    out[3] = origin[3] + ((i & 1) << shift);
}

// A node wholly inside the box adds its subtree's stats at once; one cut by the box descends.
// Leaves have size 1 and so are always inside or outside, which ends the recursion.
static void GatherBox(const GePalQuantNode *node, GeInt32 level, const GeInt32 origin[4],
                      const GePalQuantBox *box, GePalQuantStats *stats)
{
    GeInt32 size = 1 << level;
    if (!node || !NodeOverlapsBox(origin, size, box))
        return;
    if (NodeInsideBox(origin, size, box))
    {
        GePalQuantStats combined;
        Combine(&combined, stats, &node->stats);
        *stats = combined;
        return;
    }
    for (GeInt32 i = 0; i < 16; i++)
    {
        GeInt32 childOrigin[4];
        ChildOrigin(childOrigin, origin, i, level - 1);
        GatherBox(node->child[i], level - 1, childOrigin, box, stats);
    }
}

// Each cut splits one box into two disjoint halves, and the boxes together cover the whole space,
// so every leaf lies in exactly one box and gets exactly one label.
static void LabelBox(GePalQuantNode *node, GeInt32 level, const GeInt32 origin[4],
                     const GePalQuantBox *box, GeUInt8 index)
{
    if (!node || !NodeOverlapsBox(origin, 1 << level, box))
        return;
    if (level == 0)
    {
        node->stats.paletteIndex = index;
        return;
    }
    for (GeInt32 i = 0; i < 16; i++)
    {
        GeInt32 childOrigin[4];
        ChildOrigin(childOrigin, origin, i, level - 1);
        LabelBox(node->child[i], level - 1, childOrigin, box, index);
    }
}

// Keeps a box's stats, and its error separately, because CutBoxes zeroes boxErrors to retire a
// box.
static void GatherBoxStats(GePalQuant *pq, GeInt32 boxIndex)
{
    const GeInt32 origin[4] = {0, 0, 0, 0};
    GePalQuantStats *stats = &pq->boxStats[boxIndex];
    memset(stats, 0, sizeof(*stats));
    GatherBox(pq->root, pq->depth, origin, &pq->boxes[boxIndex], stats);
    pq->boxErrors[boxIndex] = stats->error;
}

// Cuts the box of largest error until there are maxcols boxes or no box can
// be cut with less error; returns the number of boxes made.
static GeInt32 CutBoxes(GePalQuant *pq, GeInt32 maxcols)
{
    // Box 0 is the whole cell space, [0, 2^depth) in every channel.
    for (int k = 0; k < 4; k++)
    {
        pq->boxes[0].minimum[k] = 0;
        pq->boxes[0].maximum[k] = 1 << pq->depth;
    }
    GatherBoxStats(pq, 0);
    GeInt32 numBoxes = 1;
    while (numBoxes < maxcols)
    {
        // Takes the box with the greatest positive error; on a tie the lower index wins. When no
        // error is left the cutting stops.
        GeInt32 whole = -1;
        for (GeInt32 i = 0; i < numBoxes; i++)
            if (pq->boxErrors[i] > 0.0f && (whole < 0 || pq->boxErrors[i] > pq->boxErrors[whole]))
                whole = i;
        if (whole < 0)
            break;
        GEASSERT(pq->boxStats[whole].weight > 0);

        GeInt32 bestChannel = -1, bestPosition = 0;
        GeReal bestError = 0.0f;
        for (GeInt32 channel = 0; channel < 4; channel++)
        {
            GeInt32 position = -1;
            GeReal error = BestCut(pq, whole, channel, &position);
            if (position >= 0 && (bestChannel < 0 || error < bestError))
            {
                bestChannel = channel;
                bestPosition = position;
                bestError = error;
            }
        }
        // A box no cut improves gets error 0 and is not chosen again. Each pass either adds a box
        // or retires one, so the loop ends.
        if (bestChannel < 0 || !(bestError < pq->boxErrors[whole]))
        {
            pq->boxErrors[whole] = 0.0f;
            continue;
        }
        // The new box takes the upper part, from the cut up; the old box keeps the part below it.
        pq->boxes[numBoxes] = pq->boxes[whole];
        pq->boxes[numBoxes].minimum[bestChannel] = bestPosition;
        pq->boxes[whole].maximum[bestChannel] = bestPosition;
        GatherBoxStats(pq, whole);
        GatherBoxStats(pq, numBoxes);
        numBoxes++;
    }
    return numBoxes;
}

// Binary search for the cut of one channel of a box whose two halves have
// the least summed error; that error, or the box's own when no cut is
// better (position then stays as it was).
static GeReal BestCut(const GePalQuant *pq, GeInt32 boxIndex, GeInt32 channel,
                      GeInt32 *position)
{
    // Gathers only the lower half and derives the upper one from the whole. Upper error is the
    // whole's error, minus the lower's, minus the between-means term Combine would add.
    const GePalQuantStats *whole = &pq->boxStats[boxIndex];
    GeReal best = whole->error;
    GePalQuantBox lower = pq->boxes[boxIndex];
    GeInt32 lo = lower.minimum[channel], hi = lower.maximum[channel];
    const GeInt32 origin[4] = {0, 0, 0, 0};
    while (hi - lo > 1)
    {
        GeInt32 mid = lo + (hi - lo) / 2;
        lower.maximum[channel] = mid;
        GePalQuantStats s1;
        memset(&s1, 0, sizeof(s1));
        GatherBox(pq->root, pq->depth, origin, &lower, &s1);
        GeReal w2 = whole->weight - s1.weight;
        GeReal e2 = whole->error - s1.error;
        if (s1.weight > 0.0f && w2 > 0.0f)
        {
            GeReal d2 = 0.0f;
            for (int k = 0; k < 4; k++)
            {
                GeReal d = s1.sum[k] / s1.weight - (whole->sum[k] - s1.sum[k]) / w2;
                d2 += d * d;
            }
            e2 -= d2 / (1.0f / w2 + 1.0f / s1.weight);
        }
        // An empty half moves the cut toward the other side; otherwise it moves toward the half
        // with more error. This is a search for a balance point, not a test of every cut.
        if (s1.weight <= 0.0f)
            lo = mid;
        else if (w2 <= 0.0f)
            hi = mid;
        else
        {
            if (s1.error + e2 < best)
            {
                best = s1.error + e2;
                *position = mid;
            }
            if (s1.error < e2)
                lo = mid;
            else
                hi = mid;
        }
    }
    return best;
}

// Scaling by 255.99 lets 1.0 reach 255 while 0.5 truncates to 127. Values out of range are clamped
// to 0..255.
static GeUInt8 RepresentativeChannel(GeReal value)
{
    GeReal scaled = value * 255.99f;
    if (scaled >= 255.0f)
        return 255;
    return scaled > 0.0f ? (GeUInt8)scaled : 0;
}

static void Representative(GeRGBA *colour, const GePalQuantStats *stats)
{
    GEASSERT(stats->weight > 0);
    if (!(stats->weight > 0.0f))
    {
        colour->red = colour->green = colour->blue = colour->alpha = 0;
        return;
    }
    // The unmatch constants undo the red and blue scaling of ToMatchSpace.
    colour->red = RepresentativeChannel(stats->sum[0] / stats->weight * unmatchRed);
    colour->green = RepresentativeChannel(stats->sum[1] / stats->weight);
    colour->blue = RepresentativeChannel(stats->sum[2] / stats->weight * unmatchBlue);
    colour->alpha = RepresentativeChannel(stats->sum[3] / stats->weight);
}

// Linear search by squared distance in match space; the first entry wins ties. With no colours it
// returns 0.
static GeUInt8 NearestEntry(const GePalQuant *pq, const GeRGBA *colour)
{
    GeReal target[4];
    ToMatchSpace(target, colour->red, colour->green, colour->blue, colour->alpha);
    GeInt32 best = 0;
    GeReal bestDistance = 0.0f;
    for (GeInt32 i = 0; i < pq->numColors; i++)
    {
        GeReal entry[4];
        const GeRGBA *e = &pq->palette[i];
        ToMatchSpace(entry, e->red, e->green, e->blue, e->alpha);
        GeReal distance = 0.0f;
        for (int k = 0; k < 4; k++)
            distance += (entry[k] - target[k]) * (entry[k] - target[k]);
        if (i == 0 || distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }
    return (GeUInt8)best;
}

// Children are freed before their parent. Leaves, at level 0, have no children to visit.
static void FreeNodes(GePalQuant *pq, GePalQuantNode *node, GeInt32 level)
{
    if (level > 0)
        for (GeInt32 i = 0; i < 16; i++)
            if (node->child[i])
                FreeNodes(pq, node->child[i], level - 1);
    GeFreeListFree(pq->nodeFreeList, node);
}

// A 32-bit pixel is read in place. Otherwise the byte at x is a palette index, masked to the depth
// (15 at depth 4), one index per byte.
static const GeRGBA *PixelColour(const GeImage *img, const GeUInt8 *row, GeInt32 x)
{
    if (img->depth == 32)
        return (const GeRGBA *)row + x;
    return &img->palette[row[x] & ((1 << img->depth) - 1)];
}

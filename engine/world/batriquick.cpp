// batriquick.cpp - greedy strips on a strip graph: each strip starts at the
// polygon with the fewest free neighbours and runs in the best of six
// directions tried, turning around a pivot vertex while it can.
#include "world/batrigraph.h"

// Bins of polygons by the number of their neighbours still in bins.
struct QuickBins
{
    GeLinkList bin[4];
};

static GeUInt32 NeighboursInBins(const GpTriStripPolygon *polygon);
static void BinInsert(QuickBins *bins, GpTriStripPolygon *polygon, GeUInt32 k);
static void BinRemove(GpTriStripPolygon *polygon);
static BOOL InBin(const GpTriStripPolygon *polygon);
static GeUInt16 SharedVertex(const GpTriStripEdge *e, const GpTriStripEdge *next);
static GeUInt32 TrialLength(GpTriStripPolygon *start, GeUInt32 s, GeUInt32 stamp);
static void BuildStrip(GpTriStripPolygon *start, GeUInt32 s);
static void RebinAlongStrip(QuickBins *bins, GpTriStripPolygon *start, GeUInt32 numPolygons);

GpTriStripMesh *GpTriStripMeshQuick(GpTriStripMesh *mesh, void *data)
{
    (void)data;
    GECHECK(mesh, NULL);
    QuickBins bins;
    for (GeLinkList &bin : bins.bin)
        GeLinkListInitialize(&bin);
    GeLink *end = GeLinkListGetTerminator(&mesh->polygonList);
    for (GeLink *link = GeLinkListGetFirstLLLink(&mesh->polygonList); link != end;
         link = link->next)
    {
        GpTriStripPolygon *polygon = GELLLINKGETDATA(link, GpTriStripPolygon, inPolygonLink);
        GeUInt32 neighbours = 0;
        for (GpTriStripEdge *e : polygon->edges)
            neighbours += _gpTriStripEdgeFarPolygon(e, polygon) ? 1 : 0;
        BinInsert(&bins, polygon, neighbours);
    }

    GeUInt32 stamp = 0;
    for (;;)
    {
        GpTriStripPolygon *start = NULL;
        for (GeLinkList &bin : bins.bin)
            if (!start && !GeLinkListEmpty(&bin))
                start = GELLLINKGETDATA(GeLinkListGetFirstLLLink(&bin), GpTriStripPolygon,
                                        binLink);
        if (!start)
            break;
        GeUInt32 best = 0, bestS = 0;
        for (GeUInt32 s = 0; s < 6; s++)
        {
            // Trial walks are numbered from 1 in every call; 0 marks taken.
            if (++stamp == 0)
                stamp = 1;
            GeUInt32 length = TrialLength(start, s, stamp);
            if (length > best)
            {
                best = length;
                bestS = s;
            }
        }
        BinRemove(start);
        BuildStrip(start, bestS);
        RebinAlongStrip(&bins, start, mesh->numPolygons);
    }
    return mesh;
}

// ---------------------------------------------------------------------------
// Internal helpers

static GeUInt32 NeighboursInBins(const GpTriStripPolygon *polygon)
{
    GeUInt32 count = 0;
    for (const GpTriStripEdge *e : polygon->edges)
    {
        const GpTriStripPolygon *other = _gpTriStripEdgeFarPolygon(e, polygon);
        count += other && InBin(other) ? 1 : 0;
    }
    return count;
}

static void BinInsert(QuickBins *bins, GpTriStripPolygon *polygon, GeUInt32 k)
{
    GeLinkListAddLLLink(&bins->bin[k > 3 ? 3 : k], &polygon->binLink);
}

static void BinRemove(GpTriStripPolygon *polygon)
{
    if (!InBin(polygon))
        return;
    GeLLLinkRemove(&polygon->binLink);
    polygon->binLink.next = polygon->binLink.prev = NULL;
}

static BOOL InBin(const GpTriStripPolygon *polygon)
{
    return polygon->binLink.next != NULL;
}

// The vertex the two edges share: e's first when next has it, else its second.
static GeUInt16 SharedVertex(const GpTriStripEdge *e, const GpTriStripEdge *next)
{
    if (next->vert1 == e->vert1 || next->vert2 == e->vert1)
        return e->vert1;
    GEASSERT(next->vert1 == e->vert2 || next->vert2 == e->vert2);
    return e->vert2;
}

// The number of polygons a strip from start in direction s would take:
// edge s mod 3 first, turning around its first vertex (s < 3) or its second.
static GeUInt32 TrialLength(GpTriStripPolygon *start, GeUInt32 s, GeUInt32 stamp)
{
    GpTriStripEdge *e = start->edges[s % 3];
    GpTriStripPolygon *next = _gpTriStripEdgeFarPolygon(e, start);
    GeUInt32 length = 1;
    if (!next || !InBin(next))
        return length;
    GeUInt16 pivot = s < 3 ? e->vert1 : e->vert2;
    start->mark = stamp;
    while (next && next->mark != stamp)
    {
        length++;
        next->mark = stamp;
        GpTriStripEdge *following = _gpTriStripEdgeFindNext(e, next, pivot, stamp);
        if (!following)
            break;
        pivot = SharedVertex(e, following);
        next = _gpTriStripEdgeFarPolygon(following, next);
        e = following;
    }
    return length;
}

// Makes the strip of direction s: its edges become strip edges, its
// polygons are taken (mark 0, out of the bins), and those inside it leave
// polygonEndList.
static void BuildStrip(GpTriStripPolygon *start, GeUInt32 s)
{
    GpTriStripEdge *e = start->edges[s % 3];
    GpTriStripPolygon *next = _gpTriStripEdgeFarPolygon(e, start);
    if (!next || !InBin(next))
        return;
    GeUInt16 pivot = s < 3 ? e->vert1 : e->vert2;
    while (next && next->mark != 0)
    {
        GEASSERT(!e->strip);
        e->strip = 1;
        next->mark = 0;
        BinRemove(next);
        GpTriStripEdge *following = _gpTriStripEdgeFindNext(e, next, pivot, 0);
        if (!following)
            break;
        pivot = SharedVertex(e, following);
        GEASSERT(_gpTriStripPolygonIsEnd(next));
        if (_gpTriStripPolygonIsEnd(next))
        {
            GeLLLinkRemove(&next->inEndLink);
            next->inEndLink.next = next->inEndLink.prev = NULL;
        }
        next = _gpTriStripEdgeFarPolygon(following, next);
        e = following;
    }
}

// Walks from the strip's far end back to its start and re-bins every
// neighbour still in a bin by its neighbours still in bins.
static void RebinAlongStrip(QuickBins *bins, GpTriStripPolygon *start, GeUInt32 numPolygons)
{
    GpTriStripPolygon *previous = NULL, *far = start;
    for (GeUInt32 steps = 0; steps <= numPolygons; steps++)
    {
        GpTriStripPolygon *next = GpTriStripPolygonFollowStrip(far, previous);
        if (!next)
            break;
        previous = far;
        far = next;
    }
    previous = NULL;
    GpTriStripPolygon *polygon = far;
    for (GeUInt32 steps = 0; polygon && steps <= numPolygons; steps++)
    {
        for (GpTriStripEdge *e : polygon->edges)
        {
            GpTriStripPolygon *other = _gpTriStripEdgeFarPolygon(e, polygon);
            if (other && InBin(other))
            {
                BinRemove(other);
                BinInsert(bins, other, NeighboursInBins(other));
            }
        }
        if (polygon == start)
            break;
        GpTriStripPolygon *next = GpTriStripPolygonFollowStrip(polygon, previous);
        previous = polygon;
        polygon = next;
    }
}

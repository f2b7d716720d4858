// batritunnel.cpp - improving a strip graph by tunnelling: alternating paths
// of free and strip edges that start at a strip end are flipped when the
// flip makes no cycle and lowers the total strip cost; and the default cost
// of a strip.
#include "world/batrigraph.h"

#include <cmath>

#include "world/baworldplugin.h"

// Hint for the search buffers below, all freed before GpTriStripMeshTunnel returns.
#define gpTUNNELHINT (geMEMHINTTEMPORARY | gpID_MESHMODULE)

// The cost stamp: shared by every call, never reset.
static GeUInt32 costStamp = 1;

// A pending step of the depth-first search: the edge to cross, the polygon beyond it, and the
// tunnel length once it is taken, so it fills edges[depth - 1] and polygons[depth].
struct TunnelStackEntry
{
    GpTriStripEdge *edge;
    GpTriStripPolygon *polygon;
    GeUInt32 depth;
};

static void TunnelFlip(const GpTriStripTunnel *tunnel);
static void TunnelApply(GpTriStripTunnel *tunnel);
static GeUInt32 TunnelCost(const GpTriStripTunnel *tunnel, const GpTriStripTunnelData *data);
static BOOL InPath(const GpTriStripTunnel *tunnel, const GpTriStripPolygon *polygon);
static void AttachEnd(GpTriStripMesh *graph, GpTriStripPolygon *polygon);
static void DetachEnd(GpTriStripPolygon *polygon);

// Sweeps the end list, searching each end polygon's tunnels depth first up to tunnel.limit edges;
// after each sweep the limit grows by one until the flip rate falls below the threshold or the
// limit reaches lengthLimit. A lengthLimit of 0 leaves the graph untouched.
GpTriStripMesh *GpTriStripMeshTunnel(GpTriStripMesh *mesh, void *data)
{
    GECHECK(mesh && data, mesh);
    const GpTriStripTunnelData *tunnelData = (const GpTriStripTunnelData *)data;
    GeUInt32 lengthLimit = tunnelData->lengthLimit;
    if (lengthLimit == 0)
        return mesh;
    size_t edgeBytes = sizeof(GpTriStripEdge *) * (size_t)lengthLimit;
    // A path of n edges passes n + 1 polygons.
    size_t polygonBytes = sizeof(GpTriStripPolygon *) * ((size_t)lengthLimit + 1);
    size_t stackBytes = sizeof(TunnelStackEntry) * 3 * (size_t)lengthLimit;
    GpTriStripTunnel tunnel = {0, 1, (GpTriStripEdge **)GeMalloc(edgeBytes, gpTUNNELHINT),
                     (GpTriStripPolygon **)GeMalloc(polygonBytes, gpTUNNELHINT),
                     mesh->numPolygons, mesh};
    // Pushes past stackCapacity are dropped, which cuts the search short instead of overrunning
    // the stack.
    TunnelStackEntry *stack = (TunnelStackEntry *)GeMalloc(stackBytes, gpTUNNELHINT);
    GeUInt32 stackCapacity = 3 * lengthLimit;
    // Without its working memory the graph stays as it is.
    if (tunnel.edges && tunnel.polygons && stack)
    {
        GeUInt32 found = 0;
        double rate = 0.0;
        // 0.001 raised to quality: quality 1 gives 0.001, quality 2 gives 0.000001, so a higher
        // quality needs a lower flip rate to stop.
        double threshold = pow((double)0.001f, (double)tunnelData->quality);
        GeLink *end = GeLinkListGetTerminator(&mesh->polygonEndList);
        for (;;)
        {
            GeLink *currLink = GeLinkListGetFirstLLLink(&mesh->polygonEndList);
            GEASSERT(currLink != end);
            while (currLink != end)
            {
                GpTriStripPolygon *curr =
                    GELLLINKGETDATA(currLink, GpTriStripPolygon, inEndLink);
                tunnel.polygons[0] = curr;
                GeUInt32 top = 0;
                // Seeds the search with the end's free edges that lead to a neighbour, each a
                // tunnel of one edge.
                for (GpTriStripEdge *e : curr->edges)
                {
                    GpTriStripPolygon *other = _gpTriStripEdgeFarPolygon(e, curr);
                    if (!e->strip && other && top < stackCapacity)
                        stack[top++] = {e, other, 1};
                }
                BOOL applied = FALSE;
                while (top > 0 && !applied)
                {
                    // Popping overwrites only positions from depth on; entries below this one on
                    // the stack have smaller depths, so the path up to depth - 1 is still this
                    // entry's own prefix.
                    TunnelStackEntry entry = stack[--top];
                    tunnel.length = entry.depth;
                    tunnel.edges[entry.depth - 1] = entry.edge;
                    tunnel.polygons[entry.depth] = entry.polygon;
                    // The check leaves every edge as it was, so TunnelApply flips them for good.
                    if (_gpTriStripTunnelValid(&tunnel, tunnelData))
                    {
                        TunnelApply(&tunnel);
                        found++;
                        applied = TRUE;
                    }
                    else if (tunnel.length < tunnel.limit)
                    {
                        GpTriStripPolygon *p = entry.polygon;
                        for (GpTriStripEdge *e : p->edges)
                        {
                            GpTriStripPolygon *next = _gpTriStripEdgeFarPolygon(e, p);
                            // The edge at position length must be free when length is even and a
                            // strip edge when odd, so the path alternates free, strip, free, and
                            // so on.
                            if (e->strip == tunnel.length % 2 &&
                                e != tunnel.edges[tunnel.length - 1] && next &&
                                !InPath(&tunnel, next) && top < stackCapacity)
                                stack[top++] = {e, next, tunnel.length + 1};
                        }
                    }
                }
                // After a flip the sweep starts again from the list's head.
                currLink = applied ? GeLinkListGetFirstLLLink(&mesh->polygonEndList)
                                   : currLink->next;
            }
            // Halves the old rate and adds this sweep's flips per polygon: 5 flips on 1000
            // polygons then none gives 0.005, then 0.0025.
            rate = rate * 0.5 + (double)found / (double)mesh->numPolygons;
            found = 0;
            tunnel.limit++;
            if (rate < threshold || tunnel.limit >= lengthLimit)
                break;
        }
    }
    if (stack)
        GeFree(stack);
    if (tunnel.polygons)
        GeFree(tunnel.polygons);
    if (tunnel.edges)
        GeFree(tunnel.edges);
    return mesh;
}

// Walks the strip from stripEnd four polygons at a time, marking each with stamp so TunnelCost
// counts the strip once. Fewer than four polygons cost 40000 flat; each window of four around one
// vertex adds 10000, plus the smaller of the windows before the first such window and those from
// the last one on. Example: four polygons with one fan window give 40000 + 10000 + min(1, 1) =
// 50001.
GeUInt32 GpTriStripDefaultCost(GpTriStripPolygon *stripEnd, GeUInt32 stamp, void *data)
{
    (void)data;
    GeUInt32 cost = 40000, headRun = 1, tailRun = 0;
    stripEnd->mark = stamp;
    GpTriStripPolygon *q[4] = {stripEnd, NULL, NULL, NULL};
    for (int i = 1; i < 4; i++)
    {
        q[i] = GpTriStripPolygonFollowStrip(q[i - 1], i >= 2 ? q[i - 2] : NULL);
        if (!q[i])
            return 40000;
        q[i]->mark = stamp;
    }
    for (;;)
    {
        // Four consecutive triangles around one vertex of the first.
        BOOL fan = FALSE;
        for (GeUInt16 v : q[0]->vertIndex)
        {
            BOOL all = TRUE;
            for (int i = 1; i < 4; i++)
                all = all && (q[i]->vertIndex[0] == v || q[i]->vertIndex[1] == v ||
                              q[i]->vertIndex[2] == v);
            fan = fan || all;
        }
        if (fan)
        {
            tailRun = 1;
            cost += 10000;
        }
        else if (tailRun)
            tailRun++;
        else
            headRun++;
        GpTriStripPolygon *next = GpTriStripPolygonFollowStrip(q[3], q[2]);
        // Stopping at stripEnd ends the walk on a strip that closes on itself.
        if (!next || next == stripEnd)
            break;
        next->mark = stamp;
        q[0] = q[1];
        q[1] = q[2];
        q[2] = q[3];
        q[3] = next;
    }
    return cost + (headRun < tailRun ? headRun : tailRun);
}

// TRUE when flipping the tunnel's edges makes no strip cycle and lowers the cost of the strips
// through it; on return every edge holds its old state.
BOOL _gpTriStripTunnelValid(GpTriStripTunnel *tunnel, const GpTriStripTunnelData *data)
{
    GECHECK(tunnel, FALSE);
    GECHECK(data, FALSE);
    GeUInt32 length = tunnel->length;
    // With odd length the last edge is free and becomes a strip edge, so its far polygon must be
    // an end to take one more.
    if (length % 2 == 1 && !_gpTriStripPolygonIsEnd(tunnel->polygons[length]))
        return FALSE;
    TunnelFlip(tunnel);
    for (GeUInt32 i = 0; i < length; i += 2)
    {
        GpTriStripPolygon *previous = tunnel->polygons[i];
        GpTriStripPolygon *current = tunnel->polygons[i + 1];
        // Follows the strip from polygons[i + 1] away from polygons[i]; meeting polygons[i] again
        // means the flip closed a cycle. The step bound stops walks around other cycles.
        for (GeUInt32 steps = 0; current && steps <= tunnel->numPolygons; steps++)
        {
            GpTriStripPolygon *next = GpTriStripPolygonFollowStrip(current, previous);
            if (next == tunnel->polygons[i])
            {
                TunnelFlip(tunnel);
                return FALSE;
            }
            previous = current;
            current = next;
        }
    }
    // A tunnel of one edge is accepted without comparing costs.
    if (length < 2)
    {
        TunnelFlip(tunnel);
        return TRUE;
    }
    // Each TunnelCost call takes a fresh stamp, so the second sees every strip as unmarked again.
    GeUInt32 after = TunnelCost(tunnel, data);
    TunnelFlip(tunnel);
    GeUInt32 before = TunnelCost(tunnel, data);
    return after < before;
}

// ---------------------------------------------------------------------------
// Internal helpers

static void TunnelFlip(const GpTriStripTunnel *tunnel)
{
    for (GeUInt32 i = 0; i < tunnel->length; i++)
        tunnel->edges[i]->strip = !tunnel->edges[i]->strip;
}

// Flips the tunnel and brings the polygons on it in or out of the end list.
static void TunnelApply(GpTriStripTunnel *tunnel)
{
    TunnelFlip(tunnel);
    for (GeUInt32 i = 0; i <= tunnel->length; i++)
    {
        GpTriStripPolygon *polygon = tunnel->polygons[i];
        GeUInt32 n = _gpTriStripPolygonNumStripEdges(polygon);
        // A polygon with fewer than two strip edges ends a strip and belongs in the end list; one
        // that gained a second strip edge leaves it.
        if (!_gpTriStripPolygonIsEnd(polygon) && n < 2)
            AttachEnd(tunnel->graph, polygon);
        else if (_gpTriStripPolygonIsEnd(polygon) && n >= 2)
            DetachEnd(polygon);
    }
}

// The cost of every strip through the tunnel's polygons, each strip once,
// under a new stamp.
static GeUInt32 TunnelCost(const GpTriStripTunnel *tunnel, const GpTriStripTunnelData *data)
{
    // Marks from earlier calls never equal the current stamp, so it needs no reset; a polygon
    // already marked lies on a strip costed in this call.
    GeUInt32 stamp = costStamp;
    GeUInt32 cost = 0;
    for (GeUInt32 i = 0; i <= tunnel->length; i++)
    {
        GpTriStripPolygon *polygon = tunnel->polygons[i];
        if (polygon->mark == stamp)
            continue;
        GpTriStripPolygon *previous = NULL;
        GpTriStripPolygon *current = polygon;
        // Walks to one end of the strip so the callback starts there; the bound stops on a cyclic
        // strip.
        for (GeUInt32 steps = 0; steps <= tunnel->numPolygons; steps++)
        {
            GpTriStripPolygon *next = GpTriStripPolygonFollowStrip(current, previous);
            if (!next)
                break;
            previous = current;
            current = next;
        }
        cost += data->costCB(current, stamp, data->costData);
    }
    costStamp++;
    return cost;
}

static BOOL InPath(const GpTriStripTunnel *tunnel, const GpTriStripPolygon *polygon)
{
    // Keeps the tunnel a simple path; the cost is linear in its length.
    for (GeUInt32 i = 0; i <= tunnel->length; i++)
        if (tunnel->polygons[i] == polygon)
            return TRUE;
    return FALSE;
}

static void AttachEnd(GpTriStripMesh *graph, GpTriStripPolygon *polygon)
{
    GeLinkListAddLLLink(&graph->polygonEndList, &polygon->inEndLink);
}

static void DetachEnd(GpTriStripPolygon *polygon)
{
    GeLLLinkRemove(&polygon->inEndLink);
    polygon->inEndLink.next = polygon->inEndLink.prev = NULL;
}

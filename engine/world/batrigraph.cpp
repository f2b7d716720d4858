// batrigraph.cpp - the strip-graph method and its graph: polygons paired
// across shared edges whatever their direction, and the walks and queries
// that the strip callbacks and the output walk use.
#include "world/batrigraph.h"

#include <cstring>

#include "world/baworlderr.h"
#include "world/baworldplugin.h"

// Every block allocated here is temporary and tagged with the mesh module's id.
#define gpTRIGRAPHHINT (geMEMHINTTEMPORARY | gpID_MESHMODULE)
// The output walk writes at most six indices per triangle.
#define gpTRIGRAPHINDICESPERTRIANGLE 6

static void GraphDestroyAll(GpTriStripMesh **graphs, GeUInt32 numRuns);
static GeUInt32 SharedVertexCount(const GpTriStripPolygon *a, const GeUInt16 *v);
static BOOL PolygonHasVertex(const GpTriStripPolygon *polygon, GeUInt16 vertex);

GpMeshHeader *GpBuildMeshGenerateTriStrip(GpBuildMesh *buildMesh, void *data)
{
    GECHECK(buildMesh, NULL);
    const GpTriStripData *stripData = (const GpTriStripData *)data;
    GECHECK(stripData, NULL);
    GECHECK(stripData->stripCB, NULL);
    GeUInt32 count;
    // Each run of consecutive sorted triangles, as measured by _gpSortedRunLength, becomes one
    // mesh, and that mesh takes its material from the run's first triangle.
    GpBuildMeshTriangle **sorted = _gpBuildMeshSortTriangles(buildMesh, TRUE, &count);
    if (!sorted)
        return NULL;
    // Only degenerate triangles: nothing to strip, and the unlock fails.
    if (count == 0)
    {
        GEASSERT(count > 0);
        GeFree(sorted);
        return NULL;
    }
    GeUInt32 numRuns = 0;
    // Counts the runs; for example, run lengths 2 and 3 over 5 triangles give numRuns 2.
    for (GeUInt32 start = 0; start < count; start += _gpSortedRunLength(sorted, count, start))
        numRuns++;
    // Beyond 0xFFFF runs no graph array is made. The header then stays NULL and the call ends by
    // reporting E_GE_NOMEM.
    GpTriStripMesh **graphs = numRuns <= 0xFFFF ? (GpTriStripMesh **)GeCalloc(
                                                      numRuns, sizeof(GpTriStripMesh *),
                                                      gpTRIGRAPHHINT)
                                                : NULL;
    // Sized for six indices per triangle; for example, 10 triangles in 2 runs reserve room for 2
    // meshes and 60 indices.
    size_t worstBytes = _gpMeshHeaderBlockSize(numRuns, gpTRIGRAPHINDICESPERTRIANGLE * count);
    GpMeshHeader *header = graphs ? _gpMeshHeaderCreateLaidOut(gpMESHHEADERTRISTRIP, numRuns,
                                                               0, 0)
                                  : NULL;
    // The header block is made for the worst case and shrunk at the end.
    if (header)
    {
        // If growing the block fails, the original header is destroyed and header becomes NULL,
        // which fails the rest of the build.
        GpMeshHeader *worst = (GpMeshHeader *)GeRealloc(header, worstBytes, gpTRIGRAPHHINT);
        if (!worst)
            _gpMeshHeaderDestroy(header);
        header = worst;
    }
    BOOL ok = header != NULL;
    GeUInt32 run = 0;
    // Builds each run's graph and lets the strip callback mark its strip edges. The loop stops at
    // the first graph that cannot be built; runs not reached keep the NULL they got from GeCalloc.
    for (GeUInt32 start = 0; ok && start < count; run++)
    {
        GeUInt32 length = _gpSortedRunLength(sorted, count, start);
        graphs[run] = _gpTriStripMeshCreate(sorted + start, length);
        ok = graphs[run] != NULL;
        if (ok)
            stripData->stripCB(graphs[run], stripData->stripData);
        start += length;
    }
    if (ok)
    {
        GpMesh *mesh = GpMeshHeaderGetMeshes(header);
        // Each run's indices are packed right after the mesh array, in run order, inside the same
        // block.
        GeUInt16 *next = (GeUInt16 *)(mesh + numRuns);
        run = 0;
        for (GeUInt32 start = 0; start < count; run++)
        {
            mesh[run].indices = next;
            mesh[run].numIndices = 0;
            mesh[run].material = sorted[start]->material;
            // The output walk fills indices starting at next and sets numIndices, and the next
            // run's indices begin where this run's end.
            _gpTriStripMeshCreateOutput(graphs[run], &mesh[run], stripData);
            next += mesh[run].numIndices;
            header->totalIndices += mesh[run].numIndices;
            start += _gpSortedRunLength(sorted, count, start);
        }
        // Shrinks the block to the indices actually written. If the shrink fails, the larger block
        // is kept, which is still valid.
        GpMeshHeader *shrunk = (GpMeshHeader *)GeRealloc(
            header, _gpMeshHeaderBlockSize(numRuns, header->totalIndices), gpTRIGRAPHHINT);
        header = shrunk ? shrunk : header;
        // The block may have moved: the meshes point into it again.
        mesh = GpMeshHeaderGetMeshes(header);
        next = (GeUInt16 *)(mesh + numRuns);
        // Every mesh's index pointer is rebuilt from the counts, because a moved block would leave
        // the old pointers aiming at freed memory.
        for (GeUInt32 r = 0; r < numRuns; r++)
        {
            mesh[r].indices = next;
            next += mesh[r].numIndices;
        }
    }
    else if (header)
    {
        _gpMeshHeaderDestroy(header);
        header = NULL;
    }
    // Any failure arrives here with header NULL. The size reported is always the worst-case block,
    // even when a graph allocation is what failed.
    if (!header)
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)worstBytes);
    if (graphs)
    {
        // Each graph is a single block, so one free per graph releases its polygons and edges too.
        GraphDestroyAll(graphs, numRuns);
        GeFree(graphs);
    }
    GeFree(sorted);
    return header;
}

GpTriStripMesh *_gpTriStripMeshCreate(GpBuildMeshTriangle *const *triangles, GeUInt32 count)
{
    GECHECK(triangles, NULL);
    GECHECK(count > 0, NULL);
    // The largest vertex index sizes the edge lookup table; for example, a largest index of 7
    // gives 8 chain heads.
    GeUInt32 maxVertex = 0;
    for (GeUInt32 i = 0; i < count; i++)
        for (GeUInt16 v : triangles[i]->vertIndex)
            maxVertex = v > maxVertex ? v : maxVertex;

    // Edges keyed by their smaller vertex, newest first; next links beside
    // the edges.
    size_t lookupBytes = sizeof(GpTriStripEdge *) * ((size_t)maxVertex + 1);
    // One next link per possible edge (three per triangle), indexed by the edge's position in the
    // edges array.
    size_t linkBytes = sizeof(GpTriStripEdge *) * 3 * (size_t)count;
    // One zeroed block holds the heads and the links, so every chain starts empty. Links are
    // written before they are ever read.
    GpTriStripEdge **lookup = (GpTriStripEdge **)GeCalloc(1, lookupBytes + linkBytes,
                                                          gpTRIGRAPHHINT);
    // The graph header, its polygons and its edges share one block, laid out in that order.
    size_t graphBytes = sizeof(GpTriStripMesh) + sizeof(GpTriStripPolygon) * (size_t)count +
                        sizeof(GpTriStripEdge) * 3 * (size_t)count;
    GpTriStripMesh *graph = (GpTriStripMesh *)GeMalloc(graphBytes, gpTRIGRAPHHINT);
    if (!lookup || !graph)
    {
        if (lookup)
            GeFree(lookup);
        if (graph)
            GeFree(graph);
        // The size reported is the graph's, even when it was the lookup block that could not be
        // allocated.
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)graphBytes);
        return NULL;
    }
    GpTriStripEdge **lookupNext = lookup + maxVertex + 1;
    GpTriStripPolygon *polygons = (GpTriStripPolygon *)(graph + 1);
    GpTriStripEdge *edges = (GpTriStripEdge *)(polygons + count);
    GeUInt32 numEdges = 0;
    graph->numPolygons = count;
    GeLinkListInitialize(&graph->polygonEndList);
    GeLinkListInitialize(&graph->polygonList);
    GeLinkListInitialize(&graph->edgeList);

    for (GeUInt32 i = 0; i < count; i++)
    {
        GpTriStripPolygon *polygon = &polygons[i];
        const GeUInt16 *v = triangles[i]->vertIndex;
        GEASSERT(v[0] != v[1] && v[1] != v[2] && v[2] != v[0]);
        memcpy(polygon->vertIndex, v, sizeof(polygon->vertIndex));
        polygon->numEdges = 3;
        polygon->mark = 0;
        // Null bin links mark the polygon as being in no bin; _gpTriStripEdgeFindNext tests
        // binLink.next for that.
        polygon->binLink.next = polygon->binLink.prev = NULL;
        GeLinkListAddLLLink(&graph->polygonList, &polygon->inPolygonLink);
        // Every polygon starts in polygonEndList because it has no strip edges yet.
        GeLinkListAddLLLink(&graph->polygonEndList, &polygon->inEndLink);
        for (int k = 0; k < 3; k++)
        {
            GeUInt16 a = v[k], b = v[(k + 1) % 3];
            // Edges are keyed without direction; for example, (5,2) and (2,5) both become lo 2, hi
            // 5, so neighbours of either winding pair up.
            GeUInt16 lo = a < b ? a : b, hi = a < b ? b : a;
            GpTriStripEdge *found = NULL;
            for (GpTriStripEdge *e = lookup[lo]; e && !found; e = lookupNext[e - edges])
            {
                // An edge is shared only if it has no second polygon yet and its first polygon has
                // exactly two vertices in common with this triangle. A third triangle on the same
                // edge, or a triangle that repeats all three vertices, therefore gets a new edge
                // of its own.
                if (e->vert2 == hi && !e->poly2 && SharedVertexCount(e->poly1, v) == 2)
                    found = e;
            }
            if (found)
            {
                found->poly2 = polygon;
            }
            else
            {
                // At most three edges are made per triangle, so numEdges stays within the edges
                // array.
                found = &edges[numEdges++];
                found->poly1 = polygon;
                found->poly2 = NULL;
                found->vert1 = lo;
                found->vert2 = hi;
                found->strip = 0;
                GeLinkListAddLLLink(&graph->edgeList, &found->inEdgeLink);
                // New edges go to the front of their chain, so lookups meet the newest edge first.
                lookupNext[found - edges] = lookup[lo];
                lookup[lo] = found;
            }
            polygon->edges[k] = found;
        }
    }
    // The lookup table is needed only while the edges are paired, so it is freed before the graph
    // is returned.
    GeFree(lookup);
    return graph;
}

// ---------------------------------------------------------------------------
// Queries

GpTriStripPolygon *_gpTriStripEdgeFarPolygon(const GpTriStripEdge *edge,
                                             const GpTriStripPolygon *polygon)
{
    // If polygon is poly1, the answer is poly2, which is NULL on a border edge; in every other
    // case the answer is poly1.
    return edge->poly1 == polygon ? edge->poly2 : edge->poly1;
}

GpTriStripPolygon *GpTriStripPolygonFollowStrip(GpTriStripPolygon *polygon,
                                                GpTriStripPolygon *previous)
{
    GECHECK(polygon, NULL);
    for (GeUInt32 k = 0; k < polygon->numEdges; k++)
    {
        const GpTriStripEdge *edge = polygon->edges[k];
        // Returns the first strip edge that does not touch previous. With previous NULL, a border
        // edge is also passed over, since its poly2 equals previous.
        if (edge->strip && edge->poly1 != previous && edge->poly2 != previous)
            return _gpTriStripEdgeFarPolygon(edge, polygon);
    }
    return NULL;
}

GeUInt32 _gpTriStripPolygonNumStripEdges(const GpTriStripPolygon *polygon)
{
    GECHECK(polygon, 0);
    GeUInt32 count = 0;
    for (GeUInt32 k = 0; k < polygon->numEdges; k++)
        count += polygon->edges[k]->strip ? 1 : 0;
    // A triangle inside a strip has at most two strip neighbours, one on each side.
    GEASSERT(count < 3);
    return count;
}

BOOL _gpTriStripPolygonWindingCorrect(const GpTriStripPolygon *polygon, GeUInt16 a, GeUInt16 b,
                                      GeUInt32 winding)
{
    GECHECK(polygon, FALSE);
    for (GeUInt32 i = 0; i < polygon->numEdges; i++)
    {
        if (polygon->vertIndex[i] == a)
        {
            BOOL follows = polygon->vertIndex[(i + 1) % polygon->numEdges] == b;
            // Winding 1 wants b to follow a in the polygon's stored order, and winding 2 wants it
            // not to; any other value gives FALSE. For example, with vertIndex {4,7,9} and a 7, b
            // 9 follows a.
            return (follows && winding == 1) || (!follows && winding == 2);
        }
    }
    // Reached only when a is not one of the polygon's vertices.
    GEASSERT(!"vertex of the polygon");
    return FALSE;
}

BOOL _gpTriStripPolygonStripIndex(const GpTriStripPolygon *polygon, GeUInt16 index1,
                                  GeUInt16 index2, GeUInt16 index3, GeUInt16 *outIndex)
{
    GECHECK(polygon, FALSE);
    GECHECK(outIndex, FALSE);
    *outIndex = index1;
    for (GeUInt16 v : polygon->vertIndex)
    {
        if (v != index1 && v != index2 && v != index3)
        {
            *outIndex = v;
            break;
        }
    }
    // The answer depends only on whether index2 is in the polygon, whether or not a fourth vertex
    // was found. When none is found, outIndex keeps index1.
    return PolygonHasVertex(polygon, index2);
}

void _gpTriStripGetStrip(GpTriStripPolygon *start, GpTriStripPolygon **polygon1,
                         GpTriStripPolygon **polygon2, GpTriStripPolygon **polygon3,
                         GeUInt16 *index1, GeUInt16 *index2, GeUInt16 *index3)
{
    *polygon1 = start;
    *polygon2 = GpTriStripPolygonFollowStrip(start, NULL);
    // A triangle with no strip neighbour is written in its stored vertex order.
    if (!*polygon2)
    {
        *index1 = start->vertIndex[0];
        *index2 = start->vertIndex[1];
        *index3 = start->vertIndex[2];
        *polygon3 = NULL;
        return;
    }
    *polygon3 = GpTriStripPolygonFollowStrip(*polygon2, start);
    const GeUInt16 *v = start->vertIndex;
    int i3 = 0;
    // index3 is the first vertex shared with polygon2 (and with polygon3 when there is one); it
    // falls back to slot 2. For example, start {1,2,3}, polygon2 {2,3,4} and polygon3 {3,4,5} give
    // i3 2 (vertex 3), i2 1 (vertex 2) and i1 0, so the strip reads 1,2,3 and can go on with 4 and
    // 5.
    while (i3 < 2 && !(PolygonHasVertex(*polygon2, v[i3]) &&
                       (!*polygon3 || PolygonHasVertex(*polygon3, v[i3]))))
        i3++;
    int i2 = 0;
    while (i2 < 2 && (i2 == i3 || !PolygonHasVertex(*polygon2, v[i2])))
        i2++;
    int i1 = 0;
    // index1 takes the one slot left over.
    while (i1 == i2 || i1 == i3)
        i1++;
    *index1 = v[i1];
    *index2 = v[i2];
    *index3 = v[i3];
}

GpTriStripEdge *_gpTriStripEdgeFindNext(GpTriStripEdge *edge, GpTriStripPolygon *polygon,
                                        GeUInt16 pivot, GeUInt32 mark)
{
    GECHECK(polygon && polygon->numEdges == 3, NULL);
    // The first pass passes over edges that touch the pivot and the second accepts them. Either
    // way, the polygon across the edge must not carry mark and must still be in a bin.
    for (int pass = 0; pass < 2; pass++)
    {
        for (GpTriStripEdge *candidate : polygon->edges)
        {
            if (candidate == edge)
                continue;
            if (pass == 0 && (candidate->vert1 == pivot || candidate->vert2 == pivot))
                continue;
            const GpTriStripPolygon *other = _gpTriStripEdgeFarPolygon(candidate, polygon);
            if (other && other->mark != mark && other->binLink.next)
                return candidate;
        }
    }
    return NULL;
}

// ---------------------------------------------------------------------------
// Internal helpers

static void GraphDestroyAll(GpTriStripMesh **graphs, GeUInt32 numRuns)
{
    // NULL entries, from runs whose graph failed or was never reached, are skipped.
    for (GeUInt32 r = 0; r < numRuns; r++)
        if (graphs[r])
            GeFree(graphs[r]);
}

// How many of the three vertices v are among the polygon's.
static GeUInt32 SharedVertexCount(const GpTriStripPolygon *a, const GeUInt16 *v)
{
    GeUInt32 count = 0;
    // Used to pair two triangles only when they share exactly two vertices.
    for (int k = 0; k < 3; k++)
        count += PolygonHasVertex(a, v[k]) ? 1 : 0;
    return count;
}

static BOOL PolygonHasVertex(const GpTriStripPolygon *polygon, GeUInt16 vertex)
{
    return polygon->vertIndex[0] == vertex || polygon->vertIndex[1] == vertex ||
           polygon->vertIndex[2] == vertex;
}

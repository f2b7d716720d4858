// batrigraph.h - the strip-graph method: for each material run a graph of
// polygons (triangles) and the undirected edges between them, a strip
// callback that marks strip edges (tunnelling or greedy, or the
// application's own), and an output walk that writes the marked strips as
// one joined index strip per material, inserting repeated indices where
// strips meet and, unless told otherwise, where a triangle would come out
// reversed.
//
//   GpTriStripTunnelData tunnel = {1.0f, 10, GpTriStripDefaultCost, NULL};
//   GpTriStripData data = {FALSE, GpTriStripMeshTunnel, &tunnel};
//   GpMeshSetTriStripMethod(GpBuildMeshGenerateTriStrip, &data);
#ifndef BATRIGRAPH_H
#define BATRIGRAPH_H

#include "plcore/gelinklist.h"
#include "world/bameshop.h"

struct GpTriStripEdge;

struct GpTriStripPolygon
{
    GeLink inEndLink;     // in polygonEndList while it has fewer than 2 strip edges
    GeLink inPolygonLink;
    GeLink binLink;       // in a bin of GpTriStripMeshQuick; NULL links: in none
    GeUInt32 numEdges;    // always 3
    GpTriStripEdge *edges[3]; // edge k joins vertIndex[k] and vertIndex[k + 1]
    GeUInt16 vertIndex[3];
    GeUInt32 mark;        // visit stamp of strip walks and cost passes
};

struct GpTriStripEdge
{
    GeLink inEdgeLink;
    GpTriStripPolygon *poly1;
    GpTriStripPolygon *poly2; // NULL on a border edge
    GeUInt16 vert1;           // the smaller vertex index
    GeUInt16 vert2;           // the larger
    GeUInt32 strip;           // joins two consecutive triangles of a strip
};

struct GpTriStripMesh
{
    GeUInt32 numPolygons;
    GeLinkList polygonEndList;
    GeLinkList polygonList;
    GeLinkList edgeList;
};

typedef GpTriStripMesh *(*GpTriStripMeshStripCallBack)(GpTriStripMesh *mesh, void *data);

struct GpTriStripData
{
    GeBool ignoreWinding;
    GpTriStripMeshStripCallBack stripCB;
    void *stripData;
};

typedef GeUInt32 (*GpTriStripCostCallBack)(GpTriStripPolygon *stripEnd, GeUInt32 stamp,
                                           void *data);

struct GpTriStripTunnelData
{
    GeReal quality;       // search effort
    GeUInt32 lengthLimit; // longest tunnel; 0 switches tunnelling off
    GpTriStripCostCallBack costCB;
    void *costData;
};

// The working record of one tunnelling call: edges[i] joins polygons[i] and
// polygons[i + 1]; polygons[0] is the strip end the tunnel starts at.
struct GpTriStripTunnel
{
    GeUInt32 length;               // edges in the current path
    GeUInt32 limit;                // the current sweep's longest path
    GpTriStripEdge **edges;        // lengthLimit entries
    GpTriStripPolygon **polygons;  // lengthLimit + 1 entries
    GeUInt32 numPolygons;          // of the graph, to bound strip walks
    GpTriStripMesh *graph;
};

// The method; data is a GpTriStripData.
GpMeshHeader *GpBuildMeshGenerateTriStrip(GpBuildMesh *buildMesh, void *data);

GpTriStripMesh *_gpTriStripMeshCreate(GpBuildMeshTriangle *const *triangles, GeUInt32 count);
void _gpTriStripMeshCreateOutput(GpTriStripMesh *graph, GpMesh *mesh, const GpTriStripData *data);

GpTriStripPolygon *GpTriStripPolygonFollowStrip(GpTriStripPolygon *polygon,
                                                GpTriStripPolygon *previous);
GeUInt32 _gpTriStripPolygonNumStripEdges(const GpTriStripPolygon *polygon);
BOOL _gpTriStripPolygonWindingCorrect(const GpTriStripPolygon *polygon, GeUInt16 a, GeUInt16 b,
                                      GeUInt32 winding);
BOOL _gpTriStripPolygonStripIndex(const GpTriStripPolygon *polygon, GeUInt16 index1,
                                  GeUInt16 index2, GeUInt16 index3, GeUInt16 *outIndex);
void _gpTriStripGetStrip(GpTriStripPolygon *start, GpTriStripPolygon **polygon1,
                         GpTriStripPolygon **polygon2, GpTriStripPolygon **polygon3,
                         GeUInt16 *index1, GeUInt16 *index2, GeUInt16 *index3);
GpTriStripEdge *_gpTriStripEdgeFindNext(GpTriStripEdge *edge, GpTriStripPolygon *polygon,
                                        GeUInt16 pivot, GeUInt32 mark);
// The polygon on the other side of the edge, or NULL.
GpTriStripPolygon *_gpTriStripEdgeFarPolygon(const GpTriStripEdge *edge,
                                             const GpTriStripPolygon *polygon);

// Strip callbacks and the tunnelling cost.
GpTriStripMesh *GpTriStripMeshTunnel(GpTriStripMesh *mesh, void *data);
GpTriStripMesh *GpTriStripMeshQuick(GpTriStripMesh *mesh, void *data);
GeUInt32 GpTriStripDefaultCost(GpTriStripPolygon *stripEnd, GeUInt32 stamp, void *data);
// Whether flipping the tunnel's edges makes no cycle and, beyond length 1,
// lowers the total strip cost; the graph is left as it was.
BOOL _gpTriStripTunnelValid(GpTriStripTunnel *tunnel, const GpTriStripTunnelData *data);

// Whether a polygon is in polygonEndList.
inline BOOL _gpTriStripPolygonIsEnd(const GpTriStripPolygon *polygon)
{
    return polygon->inEndLink.next != NULL;
}

#endif

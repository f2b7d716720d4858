// trigraph_test.cpp - the strip-graph method: the graph, its output walk,
// the greedy and tunnelling strip callbacks, the tunnel check and the
// default strip cost.
#include <gtest/gtest.h>

#include "meshcheck.h"
#include "worldtest.h"
#include "world/batrigraph.h"

namespace {

class StripGraphTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // The material is shared by every mesh built in a test and destroyed in TearDown only
        // after the graphs and the build mesh.
        material = MakeMaterial(255, 255, 255);
    }
    void TearDown() override
    {
        // Every graph returned by Graph is freed here with GeFree, so a test never frees its own
        // graphs.
        for (GpTriStripMesh *graph : graphs)
            GeFree(graph);
        if (buildMesh)
            _gpBuildMeshDestroy(buildMesh);
        GpMaterialDestroy(material);
        WorldTest::TearDown();
    }

    // A graph of the triangles, in the given order.
    GpTriStripMesh *Graph(const std::vector<Tri> &tris)
    {
        // Only the latest build mesh is kept, so each test uses a graph only until its next Graph
        // call.
        if (buildMesh)
            _gpBuildMeshDestroy(buildMesh);
        buildMesh = MakeBuildMesh(tris, material);
        // Pointers are collected in the build mesh's triangle order; Polygon(graph, i) relies on
        // polygon i being triangle i.
        std::vector<GpBuildMeshTriangle *> pointers;
        for (GeUInt32 i = 0; i < buildMesh->numTriangles; i++)
            pointers.push_back(&buildMesh->meshTriangles[i]);
        GpTriStripMesh *graph = _gpTriStripMeshCreate(pointers.data(), (GeUInt32)pointers.size());
        // The graph is recorded so that TearDown frees it.
        graphs.push_back(graph);
        return graph;
    }

    // The method's single strip for the triangles.
    std::vector<GeUInt16> Strip(const std::vector<Tri> &tris, GpTriStripData data)
    {
        // Strip builds its own mesh, apart from buildMesh, and destroys it as soon as the header
        // is generated.
        GpBuildMesh *mesh = MakeBuildMesh(tris, material);
        GpMeshHeader *header = GpBuildMeshGenerateTriStrip(mesh, &data);
        _gpBuildMeshDestroy(mesh);
        // A null header means generation produced nothing, as with only degenerate triangles; the
        // caller gets an empty strip.
        if (!header)
            return {};
        // The triangles all share one material, so exactly one strip mesh is expected, with serial
        // number 0 and the tristrip flag.
        EXPECT_EQ(header->serialNumber, 0);
        EXPECT_EQ(header->flags, (GeUInt32)gpMESHHEADERTRISTRIP);
        EXPECT_EQ(header->meshCount, 1);
        std::vector<GeUInt16> indices = MeshIndices(GpMeshHeaderGetMeshes(header)[0]);
        // The header's index total must match the count read back from its single mesh.
        EXPECT_EQ(header->totalIndices, indices.size());
        _gpMeshDestroy(header);
        return indices;
    }

    static GpTriStripPolygon *Polygon(GpTriStripMesh *graph, GeUInt32 i)
    {
        // The polygons sit directly after the GpTriStripMesh header in the same block, so polygon
        // i starts at (graph + 1), cast to a polygon pointer, plus i.
        return (GpTriStripPolygon *)(graph + 1) + i;
    }
    // This sums the strip field over every edge in the graph's edge list; the sum is the number of
    // joined edges while the flag is 0 or 1, as MarkPath sets it.
    static GeUInt32 StripEdges(GpTriStripMesh *graph)
    {
        GeUInt32 count = 0;
        GeLink *end = GeLinkListGetTerminator(&graph->edgeList);
        for (GeLink *l = GeLinkListGetFirstLLLink(&graph->edgeList); l != end; l = l->next)
            count += GELLLINKGETDATA(l, GpTriStripEdge, inEdgeLink)->strip;
        return count;
    }
    // Joins polygons i and i + 1 of the graph by their shared edge.
    static void MarkPath(GpTriStripMesh *graph, GeUInt32 n)
    {
        // For n of 0 or 1 the loop body never runs. For the six-triangle ring with n = 6 it joins
        // 0-1 through 4-5 but leaves 5-0 unjoined.
        for (GeUInt32 i = 0; i + 1 < n; i++)
            for (GpTriStripEdge *e : Polygon(graph, i)->edges)
                if (_gpTriStripEdgeFarPolygon(e, Polygon(graph, i)) == Polygon(graph, i + 1))
                    e->strip = 1;
    }

    GpMaterial *material = nullptr;
    GpBuildMesh *buildMesh = nullptr;
    std::vector<GpTriStripMesh *> graphs;
};

// This strip callback joins nothing and returns the graph unchanged, so the output walk gets every
// triangle as a piece of its own.
GpTriStripMesh *NoStripEdges(GpTriStripMesh *mesh, void *) { return mesh; }

TEST_F(StripGraphTest, GreedyStripsKeepOrIgnoreWinding)
{
    // The triangles (0,1,2) and (2,1,3) share the edge 1-2. With FALSE the strip needs a repeated
    // 3 and takes five indices; with TRUE the same pair takes four.
    EXPECT_EQ(Strip({{0, 1, 2}, {2, 1, 3}}, {FALSE, GpTriStripMeshQuick, nullptr}),
              (std::vector<GeUInt16>{3, 3, 1, 2, 0}));
    EXPECT_EQ(Strip({{0, 1, 2}, {2, 1, 3}}, {TRUE, GpTriStripMeshQuick, nullptr}),
              (std::vector<GeUInt16>{3, 1, 2, 0}));
}

TEST_F(StripGraphTest, WithoutStripEdgesEveryTriangleIsWrittenOnceFromTheLastOn)
{
    // The three triangles share no vertex. The walk writes the last one first, and the drawn
    // triangles, put in canonical form, must equal the input set.
    std::vector<GeUInt16> strip =
        Strip({{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}, {TRUE, NoStripEdges, nullptr});
    ASSERT_GE(strip.size(), 3u);
    EXPECT_EQ(std::vector<GeUInt16>(strip.begin(), strip.begin() + 3),
              (std::vector<GeUInt16>{6, 7, 8}));
    GpMesh mesh = {strip.data(), (GeUInt32)strip.size(), material};
    EXPECT_EQ(Canonical(DrawnTriangles(mesh, true), false),
              Canonical({{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}, false));
}

TEST_F(StripGraphTest, IgnoringWindingAStripStartingAtTheLastIndexRepeatsItOnce)
{
    // (2, 3, 4) starts where (0, 1, 2) ends: one repeated index joins them.
    std::vector<GeUInt16> strip = Strip({{2, 3, 4}, {0, 1, 2}}, {TRUE, NoStripEdges, nullptr});
    // The output starts with the last triangle, 0 1 2. Because (2, 3, 4) begins at index 2, a
    // single repeated 2 then bridges to 3 4: six indices in all.
    EXPECT_EQ(strip, (std::vector<GeUInt16>{0, 1, 2, 2, 3, 4}));
}

TEST_F(StripGraphTest, OnlyDegenerateTrianglesGiveNoHeader)
{
    // Both triangles are degenerate: (0,0,1) repeats a vertex and (2,2,2) is a single point.
    // Generation returns null and raises the "count > 0" assert.
    GpBuildMesh *mesh = MakeBuildMesh({{0, 0, 1}, {2, 2, 2}}, material);
    GpTriStripData data = {FALSE, GpTriStripMeshQuick, nullptr};
    EXPECT_EQ(GpBuildMeshGenerateTriStrip(mesh, &data), nullptr);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GpBuildMeshGenerateTriStrip",
                            "count > 0"));
    _gpBuildMeshDestroy(mesh);
}

TEST_F(StripGraphTest, PairingIgnoresDirectionButNotTripledEdgesOrTwins)
{
    // The shared edge runs 1 to 2 in both triangles, yet the two polygons still pair.
    GpTriStripMesh *graph = Graph({{0, 1, 2}, {1, 2, 3}});
    EXPECT_EQ(_gpTriStripEdgeFarPolygon(Polygon(graph, 0)->edges[1], Polygon(graph, 0)),
              Polygon(graph, 1))
        << "same-direction edges pair";
    // The edge 0-1 belongs to three triangles. The first two pair, and the third's edge is left
    // with no second polygon.
    graph = Graph({{0, 1, 2}, {1, 0, 3}, {0, 1, 4}});
    EXPECT_EQ(Polygon(graph, 0)->edges[0]->poly2, Polygon(graph, 1));
    EXPECT_EQ(Polygon(graph, 2)->edges[0]->poly2, nullptr) << "a third triangle gets its own";
    // This triangle has the same vertices as the first with the winding reversed, and none of its
    // edges finds a partner.
    graph = Graph({{0, 1, 2}, {2, 1, 0}});
    for (GpTriStripEdge *e : Polygon(graph, 1)->edges)
        EXPECT_EQ(e->poly2, nullptr) << "two triangles over one vertex set never pair";
}

TEST_F(StripGraphTest, GreedyStripsOnTwoTrianglesMakeOneStripEdgeWithBothEnds)
{
    GpTriStripMesh *graph = Graph({{0, 1, 2}, {2, 1, 3}});
    // The greedy pass on two adjacent triangles joins their one shared edge, which leaves both
    // polygons as strip ends.
    GpTriStripMeshQuick(graph, nullptr);
    EXPECT_EQ(StripEdges(graph), 1u);
    EXPECT_TRUE(_gpTriStripPolygonIsEnd(Polygon(graph, 0)));
    EXPECT_TRUE(_gpTriStripPolygonIsEnd(Polygon(graph, 1)));
}

TEST_F(StripGraphTest, TunnellingWithLengthLimitZeroChangesNothing)
{
    GpTriStripMesh *graph = Graph({{0, 1, 2}, {2, 1, 3}, {2, 3, 4}});
    // With quality 1.0 and a length limit of 0, the three adjacent triangles stay unjoined.
    GpTriStripTunnelData data = {1.0f, 0, GpTriStripDefaultCost, nullptr};
    GpTriStripMeshTunnel(graph, &data);
    EXPECT_EQ(StripEdges(graph), 0u);
}

TEST_F(StripGraphTest, TunnelsOfLengthOneJoinStripEnds)
{
    GpTriStripMesh *graph = Graph({{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {4, 3, 5}});
    // With a limit of 2, the four-triangle zigzag becomes a single strip: three joined edges and
    // exactly two end polygons.
    GpTriStripTunnelData data = {1.0f, 2, GpTriStripDefaultCost, nullptr};
    GpTriStripMeshTunnel(graph, &data);
    EXPECT_EQ(StripEdges(graph), 3u) << "the four triangles form one strip";
    GeUInt32 ends = 0;
    for (GeUInt32 i = 0; i < 4; i++)
        ends += _gpTriStripPolygonIsEnd(Polygon(graph, i)) ? 1 : 0;
    EXPECT_EQ(ends, 2u);
}

// costCalls is a global count of cost callbacks and is reset before each case.
int costCalls = 0;
// CountingCost forwards to GpTriStripDefaultCost, so tunnelling behaves exactly as with the
// default cost.
GeUInt32 CountingCost(GpTriStripPolygon *end, GeUInt32 stamp, void *data)
{
    costCalls++;
    return GpTriStripDefaultCost(end, stamp, data);
}

TEST_F(StripGraphTest, SweepsGrowTheTunnelLengthUntilTheLimitOrTheRateStopsThem)
{
    std::vector<Tri> grid;
    for (GeUInt16 y = 0; y < 4; y++)
        for (GeUInt16 x = 0; x < 4; x++)
        {
            // Each cell of the 5 x 5 vertex grid becomes two triangles, 32 in all. For the cell at
            // x 0, y 0: a=0, b=1, c=5, d=6, giving (0,5,1) and (1,5,6).
            GeUInt16 a = y * 5 + x, b = a + 1, c = a + 5, d = c + 1;
            grid.push_back({a, c, b});
            grid.push_back({b, c, d});
        }
    struct Case
    {
        GeReal quality;
        GeUInt32 lengthLimit;
        bool costed; // a sweep allowed tunnels longer than 1, which are costed
    };
    // Quality 4 with limits 1 and 2 never calls the cost, while limit 4 does. Quality 0 stops the
    // sweeps before any costed tunnel, even with a limit of 8.
    const Case cases[] = {{4.0f, 1, false}, {4.0f, 2, false}, {4.0f, 4, true}, {0.0f, 8, false}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.lengthLimit);
        GpTriStripMesh *graph = Graph(grid);
        GpTriStripTunnelData data = {c.quality, c.lengthLimit, CountingCost, nullptr};
        costCalls = 0;
        GpTriStripMeshTunnel(graph, &data);
        EXPECT_EQ(costCalls > 0, c.costed);
        // Every case must still end with at least one strip edge.
        EXPECT_GT(StripEdges(graph), 0u);
    }
}

// The check of one tunnel: a table of graphs with their strips and the path
// the tunnel takes; the graph's strip flags are left as they were.
TEST_F(StripGraphTest, TheTunnelCheckRefusesCyclesAndPathsEndingInsideAStrip)
{
    // Each case gives the triangles, how strips are first made, the polygon indices of the
    // tunnel's path, and the expected validity.
    struct Case
    {
        const char *what;
        std::vector<Tri> tris;
        bool greedy;           // strips by GpTriStripMeshQuick, else none
        GeUInt32 markedPath;   // else the first n polygons joined in a row
        std::vector<GeUInt32> path;
        BOOL valid;
    } cases[] = {
        {"two strip ends joined", {{0, 1, 2}, {2, 1, 3}}, false, 0, {0, 1}, TRUE},
        {"a path ending inside a strip",
         {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {4, 3, 5}}, true, 0, {0, 1}, FALSE},
        {"a flip that closes a ring",
         {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {0, 5, 6}, {0, 6, 1}}, false, 6, {5, 0},
         FALSE},
    };
    // One set of tunnel data, with limit 4 and the default cost, serves every case.
    GpTriStripTunnelData data = {1.0f, 4, GpTriStripDefaultCost, nullptr};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        GpTriStripMesh *graph = Graph(c.tris);
        // The greedy pass must first turn the zigzag into a single strip of three edges; the path
        // 0-1 then ends on polygon 1, which lies inside that strip.
        if (c.greedy)
        {
            GpTriStripMeshQuick(graph, nullptr);
            ASSERT_EQ(StripEdges(graph), (GeUInt32)c.tris.size() - 1) << "one strip";
        }
        // For the ring, polygons 0 to 5 are joined in a row, so the path 5 to 0 would link both
        // ends of the same strip.
        MarkPath(graph, c.markedPath);
        std::vector<GpTriStripPolygon *> polygons;
        std::vector<GpTriStripEdge *> edges;
        // For each step, the edge of the previous polygon that leads to the next one is found; the
        // assert then requires every step of the path to be an adjacency.
        for (size_t i = 0; i < c.path.size(); i++)
        {
            polygons.push_back(Polygon(graph, c.path[i]));
            if (i == 0)
                continue;
            for (GpTriStripEdge *e : polygons[i - 1]->edges)
                if (_gpTriStripEdgeFarPolygon(e, polygons[i - 1]) == polygons[i])
                    edges.push_back(e);
        }
        ASSERT_EQ(edges.size(), c.path.size() - 1);
        const GeUInt32 length = (GeUInt32)edges.size();
        // The tunnel is built over the two vectors' storage, which lives until the check returns.
        GpTriStripTunnel tunnel = {length, length, edges.data(), polygons.data(),
                                   graph->numPolygons, graph};
        const GeUInt32 stripsBefore = StripEdges(graph);
        // Both the total strip count and the first edge's flag are compared afterwards, so the
        // check must leave every flag as it found it.
        const GeUInt32 flagBefore = edges[0]->strip;
        EXPECT_EQ(_gpTriStripTunnelValid(&tunnel, &data), c.valid);
        EXPECT_EQ(StripEdges(graph), stripsBefore);
        EXPECT_EQ(edges[0]->strip, flagBefore);
    }
    // A null tunnel gives FALSE. The single assert report counted below must come from this call,
    // so the valid cases raise none.
    EXPECT_EQ(_gpTriStripTunnelValid(nullptr, &data), FALSE);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT).size(), 1u);
}

TEST_F(StripGraphTest, DefaultCostCountsStripsAndFanWindows)
{
    // A zigzag strip of six triangles: no four share a vertex.
    GpTriStripMesh *zigzag =
        Graph({{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {4, 3, 5}, {4, 5, 6}, {6, 5, 7}});
    MarkPath(zigzag, 6);
    // Six triangles with no vertex shared by four cost 40000 for the strip, and the walk stamps 77
    // into every polygon, up to polygon 5.
    EXPECT_EQ(GpTriStripDefaultCost(Polygon(zigzag, 0), 77, nullptr), 40000u);
    EXPECT_EQ(Polygon(zigzag, 5)->mark, 77u) << "the whole strip is stamped";

    GpTriStripMesh *three = Graph({{0, 1, 2}, {2, 1, 3}, {2, 3, 4}});
    MarkPath(three, 3);
    // A strip of three triangles costs the same 40000, so the strip's length does not change the
    // cost.
    EXPECT_EQ(GpTriStripDefaultCost(Polygon(three, 0), 78, nullptr), 40000u);

    // Five triangles around vertex 0: two windows of four around it.
    GpTriStripMesh *fan = Graph({{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {0, 5, 6}});
    MarkPath(fan, 5);
    // Around vertex 0, the runs of four consecutive triangles are 0-3 and 1-4: two windows at
    // 10000 each, on top of the strip's 40000, plus 1.
    EXPECT_EQ(GpTriStripDefaultCost(Polygon(fan, 0), 79, nullptr), 40000u + 2 * 10000u + 1u);
}

} // namespace

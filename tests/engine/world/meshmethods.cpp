// meshmethods.cpp - the optimiser's methods and the meshes of the tables.
#include "meshmethods.h"

#include <random>

#include "world/batrigraph.h"
#include "world/batristrip.h"

namespace {

// A strip-graph callback that returns the mesh it is given untouched.
GpTriStripMesh *NoStripEdges(GpTriStripMesh *mesh, void *) { return mesh; }

// Shared by both tunnel entries of kMethods.
GpTriStripTunnelData tunnelData = {1.0f, 8, GpTriStripDefaultCost, nullptr};
// The first field is TRUE exactly in the entries that kMethods marks as not keeping orientation.
GpTriStripData graphQuick = {FALSE, GpTriStripMeshQuick, nullptr};
GpTriStripData graphQuickLoose = {TRUE, GpTriStripMeshQuick, nullptr};
GpTriStripData graphTunnel = {FALSE, GpTriStripMeshTunnel, &tunnelData};
GpTriStripData graphTunnelLoose = {TRUE, GpTriStripMeshTunnel, &tunnelData};
GpTriStripData graphNone = {FALSE, NoStripEdges, nullptr};

// Triangles over a few vertices, seeded so that every run is the same:
// shared edges of either direction, repeats and degenerate ones.
std::vector<TestTriangle> Soup(unsigned seed, int count, int vertices)
{
    // A fixed seed gives the same sequence on every run. Vertices fall in 0 to vertices - 1 and
    // slots in 0 to 2. Drawing three vertices independently gives repeated vertices (degenerate
    // triangles) and repeated triangles.
    std::mt19937 random(seed);
    std::vector<TestTriangle> tris;
    for (int i = 0; i < count; i++)
    {
        TestTriangle t;
        for (GeUInt16 &v : t.v)
            v = (GeUInt16)(random() % (unsigned)vertices);
        t.slot = (int)(random() % 3);
        tris.push_back(t);
    }
    return tris;
}

// Every triangle on vertex 0, the others from a rim of 13, either way
// round: repeated edges, paired and unpaired, all at one vertex.
std::vector<TestTriangle> Hub(int count)
{
    std::vector<TestTriangle> tris;
    for (int i = 0; i < count; i++)
    {
        // a cycles through 1 to 13, and b = 1 + (3i + 5) mod 13. At i = 4 both are 5, so b moves
        // to the next rim vertex, 6, and no triangle repeats a vertex.
        GeUInt16 a = (GeUInt16)(1 + i % 13), b = (GeUInt16)(1 + (3 * i + 5) % 13);
        if (a == b)
            b = (GeUInt16)(1 + a % 13);
        // One triangle in five (i mod 5 == 2) is wound the other way.
        tris.push_back(i % 5 == 2 ? TestTriangle{{0, b, a}, 0} : TestTriangle{{0, a, b}, 0});
    }
    return tris;
}

// Triangles on both vertex 0 and vertex 1, one of them (vertex 0 twice)
// the 64th, then one more on each: list passes past one word of 64.
std::vector<TestTriangle> TwoHubs()
{
    std::vector<TestTriangle> tris;
    // Every triangle but the 64th is on both hubs, with a new third vertex 2 + i.
    for (GeUInt16 i = 0; i < 127; i++)
        tris.push_back(i == 63 ? TestTriangle{{0, 0, 1}, 0} : TestTriangle{{0, 1, (GeUInt16)(2 + i)}, 0});
    // Vertex 200 is shared by these two last triangles, one on each hub.
    tris.push_back({{0, 200, 201}, 0});
    tris.push_back({{1, 200, 202}, 0});
    return tris;
}

// The triangles with their vertices spread over the whole index range.
std::vector<TestTriangle> Spread(std::vector<TestTriangle> tris)
{
    // The product wraps modulo 65536 in GeUInt16. Because 2111 is odd, distinct vertices stay
    // distinct; for example 0 becomes 17 and 29 becomes 61236.
    for (TestTriangle &t : tris)
        for (GeUInt16 &v : t.v)
            v = (GeUInt16)(v * 2111 + 17);
    return tris;
}

} // namespace

// Vertices are numbered row by row, w + 1 to a row. Quad (x, y) has corners a and b on its upper
// row and c and d below. With w = 5, quad (1, 0) is 1, 2, 7, 8. The default split along b-c gives
// (a, c, b) and (b, c, d), which share that edge in opposite directions. A turned quad, where (x*y
// + x + 2y) mod 3 is 0 (quad (0, 0), for one), splits along a-d instead.
std::vector<TestTriangle> Grid(int w, int h, bool turned)
{
    std::vector<TestTriangle> tris;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
        {
            GeUInt16 a = (GeUInt16)(y * (w + 1) + x), b = a + 1, c = a + (GeUInt16)(w + 1),
                     d = c + 1;
            if (turned && (x * y + x + 2 * y) % 3 == 0)
            {
                tris.push_back({{a, c, d}, 0});
                tris.push_back({{a, d, b}, 0});
            }
            else
            {
                tris.push_back({{a, c, b}, 0});
                tris.push_back({{b, c, d}, 0});
            }
        }
    return tris;
}

// Fields: name, callback, its data, strip, oriented and perTriangle. The List entry is run without
// the strip flag, so its callback is installed but the optimiser does not call it. Only Trivial
// makes a mesh per triangle. The five graph entries share one callback and differ only in their
// data.
const std::vector<Method> kMethods = {
    {"List", _gpTriListMeshGenerate, nullptr, false, true, false},
    {"Trivial", GpBuildMeshGenerateTrivialTriStrip, nullptr, true, true, true},
    {"Default", GpBuildMeshGenerateDefaultTriStrip, nullptr, true, true, false},
    {"DefaultIgnoreWinding", GpBuildMeshGenerateDefaultIgnoreWindingTriStrip, nullptr, true,
     false, false},
    {"Preprocess", GpBuildMeshGeneratePreprocessTriStrip, nullptr, true, true, false},
    {"PreprocessIgnoreWinding", GpBuildMeshGeneratePreprocessIgnoreWindingTriStrip, nullptr,
     true, false, false},
    {"Exhaustive", GpBuildMeshGenerateExhaustiveTriStrip, nullptr, true, true, false},
    {"ExhaustiveIgnoreWinding", GpBuildMeshGenerateExhaustiveIgnoreWindingTriStrip, nullptr,
     true, false, false},
    {"GraphQuick", GpBuildMeshGenerateTriStrip, &graphQuick, true, true, false},
    {"GraphQuickIgnoreWinding", GpBuildMeshGenerateTriStrip, &graphQuickLoose, true, false,
     false},
    {"GraphTunnel", GpBuildMeshGenerateTriStrip, &graphTunnel, true, true, false},
    {"GraphTunnelIgnoreWinding", GpBuildMeshGenerateTriStrip, &graphTunnelLoose, true, false,
     false},
    {"GraphNoStripEdges", GpBuildMeshGenerateTriStrip, &graphNone, true, true, false},
};

// The fan is 8 triangles (0, i, i + 1) for i = 1 to 8.
std::vector<Shape> Shapes()
{
    std::vector<TestTriangle> fan;
    for (GeUInt16 i = 1; i < 9; i++)
        fan.push_back({{0, i, (GeUInt16)(i + 1)}, 0});
    // Grid(7, 6) has 84 triangles. Runs of ten alternate between slot 0 and slot 2, so both opaque
    // materials appear in turn.
    std::vector<TestTriangle> twoMaterialGrid = Grid(7, 6, true);
    for (size_t i = 0; i < twoMaterialGrid.size(); i++)
        twoMaterialGrid[i].slot = (i / 10) % 2 ? 2 : 0;
    return {
        {"grid", Grid(5, 4)},
        {"turned grid", Grid(9, 7, true)},
        {"grid of two materials", twoMaterialGrid},
        {"fan", fan},
        {"hub", Hub(60)},
        {"wide hub", Hub(230)},
        {"two hubs", TwoHubs()},
        {"cube",
         {{{0, 2, 1}, 0}, {{1, 2, 3}, 0}, {{4, 5, 6}, 0}, {{5, 7, 6}, 0}, {{0, 1, 4}, 0},
          {{1, 5, 4}, 0}, {{2, 6, 3}, 0}, {{3, 6, 7}, 0}, {{0, 4, 2}, 0}, {{2, 4, 6}, 0},
          {{1, 3, 5}, 0}, {{3, 7, 5}, 0}}},
        {"non-manifold edge", {{{0, 1, 2}, 0}, {{1, 0, 3}, 0}, {{1, 0, 4}, 0}, {{0, 1, 5}, 0}}},
        {"mixed winding", {{{0, 1, 2}, 0}, {{1, 2, 3}, 0}, {{3, 2, 4}, 0}, {{4, 3, 5}, 0}}},
        {"degenerate", {{{0, 1, 2}, 0}, {{2, 1, 1}, 0}, {{2, 1, 3}, 0}, {{4, 4, 4}, 0}}},
        {"duplicate", {{{0, 1, 2}, 0}, {{0, 1, 2}, 0}, {{2, 1, 3}, 0}, {{2, 1, 3}, 0}}},
        {"soup", Soup(1, 120, 16)},
        {"dense soup", Soup(2, 200, 8)},
        {"sparse soup", Soup(3, 160, 40)},
        {"crowded soup", Soup(4, 600, 10)},
        {"spread soup", Spread(Soup(5, 150, 30))},
        {"three materials one translucent",
         {{{0, 1, 2}, 2}, {{2, 1, 3}, 1}, {{2, 3, 4}, 0}, {{4, 3, 5}, 2}, {{5, 3, 6}, 1},
          {{6, 7, 5}, 0}}},
    };
}

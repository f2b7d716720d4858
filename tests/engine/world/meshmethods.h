// meshmethods.h - the mesh optimiser's methods (lists, the trivial method,
// every stripper and the strip-graph callbacks), and the table of meshes
// the optimiser tests run each of them on.
#ifndef TESTS_ENGINE_WORLD_MESHMETHODS_H
#define TESTS_ENGINE_WORLD_MESHMETHODS_H

#include <ostream>
#include <vector>

#include "meshcheck.h"
#include "world/bameshop.h"

struct Method
{
    const char *name;
    GpTriStripMeshCallBack method;
    void *data;
    bool strip;       // strip meshes (else lists)
    bool oriented;    // triangles keep their orientation
    bool perTriangle; // a mesh per triangle, in build order
};

extern const std::vector<Method> kMethods;

// A failed parameterised test names its method.
inline void PrintTo(const Method &method, std::ostream *out) { *out << method.name; }

struct Shape
{
    const char *name;
    std::vector<TestTriangle> triangles; // slots 0 to 2
};

// w x h quads, each split along one diagonal; turned: some quads along the
// other, so that strips must swap or stop.
std::vector<TestTriangle> Grid(int w, int h, bool turned = false);

// Small meshes of every kind the strippers meet: grids, fans and a hub,
// closed and non-manifold surfaces, mixed winding, degenerate and duplicate
// triangles, seeded soups and several materials.
std::vector<Shape> Shapes();

#endif

// meshcheck.cpp - build meshes and drawn triangles for the optimiser tests.
#include "meshcheck.h"

#include <algorithm>

// The build mesh is created with room for exactly triangles.size() triangles. Adding them never
// has to grow the array.
GpBuildMesh *MakeBuildMesh(const std::vector<TestTriangle> &triangles,
                           const std::vector<GpMaterial *> &materials)
{
    GpBuildMesh *buildMesh = _gpBuildMeshCreate((GeUInt32)triangles.size());
    for (const TestTriangle &t : triangles)
        _gpBuildMeshAddTriangle(buildMesh, materials[t.slot], t.v[0], t.v[1], t.v[2],
                                (GeUInt16)t.slot, 0, 0, 0);
    return buildMesh;
}

// Every triangle gets slot 0, so all take the one material with matIndex 0.
GpBuildMesh *MakeBuildMesh(const std::vector<Tri> &triangles, GpMaterial *material)
{
    std::vector<TestTriangle> tagged;
    for (const Tri &t : triangles)
        tagged.push_back({t, 0});
    return MakeBuildMesh(tagged, {material});
}

// Copies the numIndices indices starting at mesh.indices.
std::vector<GeUInt16> MeshIndices(const GpMesh &mesh)
{
    return std::vector<GeUInt16>(mesh.indices, mesh.indices + mesh.numIndices);
}

// For strip 0, 1, 2, 3, window 0 gives (0, 1, 2) and window 1, being odd, gives (2, 1, 3). Windows
// with a repeated vertex, such as those made by the repeats that join strips, are dropped. A
// list's leftover indices short of a full triple are ignored.
std::vector<Tri> DrawnTriangles(const GpMesh &mesh, bool strip)
{
    std::vector<Tri> drawn;
    const GeUInt16 *v = mesh.indices;
    if (strip)
    {
        for (GeUInt32 i = 0; i + 2 < mesh.numIndices; i++)
        {
            Tri t = (i % 2 == 0) ? Tri{v[i], v[i + 1], v[i + 2]} : Tri{v[i + 1], v[i], v[i + 2]};
            if (t[0] != t[1] && t[1] != t[2] && t[2] != t[0])
                drawn.push_back(t);
        }
    }
    else
    {
        for (GeUInt32 i = 0; i + 2 < mesh.numIndices; i += 3)
        {
            Tri t = {v[i], v[i + 1], v[i + 2]};
            if (t[0] != t[1] && t[1] != t[2] && t[2] != t[0])
                drawn.push_back(t);
        }
    }
    return drawn;
}

// Oriented: each triangle is rotated to start at its smallest vertex, so (2, 0, 1) becomes (0, 1,
// 2) while (0, 2, 1) stays different. Otherwise each is sorted, making both (0, 1, 2). Sorting the
// whole list then ignores order but keeps duplicates, so counts must match too.
std::vector<Tri> Canonical(std::vector<Tri> triangles, bool oriented)
{
    for (Tri &t : triangles)
    {
        if (oriented)
            std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        else
            std::sort(t.begin(), t.end());
    }
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

// meshcheck.h - helpers of the mesh optimiser tests: build meshes from
// triangle tables, the indices of a header's meshes, and the triangles that
// a strip or list mesh draws, to compare with the input's.
#ifndef TESTS_ENGINE_WORLD_MESHCHECK_H
#define TESTS_ENGINE_WORLD_MESHCHECK_H

#include <array>
#include <vector>

#include "world/bamesh.h"

using Tri = std::array<GeUInt16, 3>;

// One triangle of a test mesh: vertices and the material's slot.
struct TestTriangle
{
    Tri v;
    int slot;
};

// A build mesh with the triangles; slot k's material is materials[k], its
// matIndex k and its other sort keys 0.
GpBuildMesh *MakeBuildMesh(const std::vector<TestTriangle> &triangles,
                           const std::vector<GpMaterial *> &materials);
GpBuildMesh *MakeBuildMesh(const std::vector<Tri> &triangles, GpMaterial *material);

std::vector<GeUInt16> MeshIndices(const GpMesh &mesh);

// The triangles a mesh draws, degenerate ones left out: a list gives its
// triples, a strip its windows with every odd window reversed so that each
// keeps its drawn orientation.
std::vector<Tri> DrawnTriangles(const GpMesh &mesh, bool strip);

// Triangles compared as oriented (rotations equal) or, when orientation is
// ignored, as vertex sets; both lists sorted into a canonical order.
std::vector<Tri> Canonical(std::vector<Tri> triangles, bool oriented);

#endif

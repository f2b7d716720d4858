// mesh.h - models and the level built from simple solids: ellipsoids, tubes
// and cones, boxes and terrain patches, each vertex carrying its colour. The
// game draws models and the level unlit (its one light would saturate them),
// so the shading is baked into the prelit colours: one sun from above and in
// front on the left, darker undersides, times a light detail texture.
//
//   Mesh mesh;
//   int bark = mesh.Material("ag_bark");
//   mesh.Tube(GeV3d{0, 0, 0}, GeV3d{0, 60, 0}, 12, 9, 8, kTrunk, bark);
//   mesh.Bake();
//   GpGeometry *geometry = mesh.Geometry(GeV3d{0, 0, 0});
#ifndef TOOLS_ASSETGEN_MESH_H
#define TOOLS_ASSETGEN_MESH_H

#include <string>
#include <vector>

#include "assetgen/canvas.h"
#include "world/bageomet.h"

struct MeshVertex
{
    GeV3d p;
    GeV3d n;
    Colour c; // the surface's own colour until Bake, then the prelit colour
    float u, v;
};

struct MeshTriangle
{
    int a, b, c; // (b - a) x (c - a) points out of the surface
    int material;
};

class Mesh
{
public:
    // The material of a texture name (shared when asked again).
    int Material(const std::string &texture);

    // An ellipsoid of rings x segments quads.
    void Ellipsoid(const GeV3d &centre, const GeV3d &radii, int rings, int segments, const Colour &colour,
                   int material);
    // A tube from a to b narrowing from ra to rb (rb 0: a cone), closed at
    // both ends.
    void Tube(const GeV3d &a, const GeV3d &b, float ra, float rb, int segments, const Colour &colour, int material);
    // An axis-aligned box.
    void Block(const GeV3d &centre, const GeV3d &half, const Colour &colour, int material);
    // Each vertex's colour from its position and unit normal.
    template <class Function> void Recolour(size_t first, Function recolour)
    {
        for (size_t i = first; i < vertices.size(); i++)
            vertices[i].c = recolour(vertices[i].p, vertices[i].n, vertices[i].c);
    }
    // Prelit colours from the normals: the sun, sky light and darker undersides.
    void Bake();
    // The triangles as one unlit, prelit, textured geometry, positions moved
    // by -origin, its vertices grouped by material (sources, when given,
    // receives the mesh vertex of each geometry vertex); NULL when the engine
    // refuses it.
    GpGeometry *Geometry(const GeV3d &origin, std::vector<int> *sources = nullptr) const;

    size_t Size() const { return vertices.size(); }

    std::vector<MeshVertex> vertices;
    std::vector<MeshTriangle> triangles;
    std::vector<std::string> textures;
};

GeV3d Add(const GeV3d &a, const GeV3d &b);
GeV3d Sub(const GeV3d &a, const GeV3d &b);
GeV3d Scale(const GeV3d &a, float k);
GeV3d Cross(const GeV3d &a, const GeV3d &b);
float Dot(const GeV3d &a, const GeV3d &b);
GeV3d Unit(const GeV3d &a);

#endif

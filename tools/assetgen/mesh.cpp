// mesh.cpp - the solids, the baked light and the engine geometry.
#include "assetgen/mesh.h"

#include <cmath>

#include "getexture.h"
#include "world/bamateri.h"

namespace
{
const float kPi = 3.14159265f;
} // namespace

// Plain component-wise vector arithmetic, shared by the solids below and by the level and model
// makers.
GeV3d Add(const GeV3d &a, const GeV3d &b)
{
    return GeV3d{a.x + b.x, a.y + b.y, a.z + b.z};
}
GeV3d Sub(const GeV3d &a, const GeV3d &b)
{
    return GeV3d{a.x - b.x, a.y - b.y, a.z - b.z};
}
GeV3d Scale(const GeV3d &a, float k)
{
    return GeV3d{a.x * k, a.y * k, a.z * k};
}
GeV3d Cross(const GeV3d &a, const GeV3d &b)
{
    return GeV3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const GeV3d &a, const GeV3d &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// A zero-length vector gives {0, 1, 0} instead of dividing by zero, so Unit({0,0,0}) points up.
GeV3d Unit(const GeV3d &a)
{
    float len = std::sqrt(Dot(a, a));
    return len > 0.0f ? Scale(a, 1.0f / len) : GeV3d{0, 1, 0};
}

// Searches textures linearly. The returned index is the name's position in textures, and Geometry
// orders and creates materials by that same index.
int Mesh::Material(const std::string &texture)
{
    for (size_t i = 0; i < textures.size(); i++)
        if (textures[i] == texture)
            return (int)i;
    textures.push_back(texture);
    return (int)textures.size() - 1;
}

// Builds a (rings+1) x (segments+1) grid with the seam column repeated, so u runs fully from 0 to
// 1. For rings 4 and segments 7 that is 5 * 8 = 40 vertices.
void Mesh::Ellipsoid(const GeV3d &centre, const GeV3d &radii, int rings, int segments, const Colour &colour,
                     int material)
{
    int base = (int)vertices.size();
    for (int ring = 0; ring <= rings; ring++)
    {
        float lat = kPi * (float)ring / (float)rings; // 0 at the top
        for (int seg = 0; seg <= segments; seg++)
        {
            float lon = 2.0f * kPi * (float)seg / (float)segments;
            GeV3d d{std::sin(lat) * std::sin(lon), std::cos(lat), std::sin(lat) * std::cos(lon)};
            GeV3d p{centre.x + radii.x * d.x, centre.y + radii.y * d.y, centre.z + radii.z * d.z};
            // Dividing the direction by the radii gives the gradient direction of the ellipsoid
            // surface, so the normals stay true on squashed shapes. Every radius must be nonzero.
            GeV3d n = Unit(GeV3d{d.x / radii.x, d.y / radii.y, d.z / radii.z});
            vertices.push_back({p, n, colour, (float)seg / (float)segments, (float)ring / (float)rings});
        }
    }
    int row = segments + 1;
    for (int ring = 0; ring < rings; ring++)
        for (int seg = 0; seg < segments; seg++)
        {
            int a = base + ring * row + seg, b = a + 1, c = a + row, d = c + 1;
            // The first row collapses to the top pole and the last row to the bottom pole.
            // Skipping the triangle that would touch a pole edge avoids degenerate faces, so rings
            // 4 and segments 7 give 4*7*2 - 7 - 7 = 42 triangles.
            if (ring > 0)
                triangles.push_back({a, c, b, material});
            if (ring < rings - 1)
                triangles.push_back({b, c, d, material});
        }
}

void Mesh::Tube(const GeV3d &a, const GeV3d &b, float ra, float rb, int segments, const Colour &colour, int material)
{
    GeV3d axis = Unit(Sub(b, a));
    // The helper axis is up unless the tube is nearly vertical; in that case x is used, so the
    // cross product never comes close to zero length.
    GeV3d side = Unit(Cross(axis, std::fabs(axis.y) < 0.9f ? GeV3d{0, 1, 0} : GeV3d{1, 0, 0}));
    GeV3d other = Cross(side, axis);
    float length = std::sqrt(Dot(Sub(b, a), Sub(b, a)));
    // Tilts the side normals toward the narrow end in proportion to the taper. A zero-length tube
    // divides by 1 instead of 0.
    float slope = (ra - rb) / (length > 0 ? length : 1);
    int base = (int)vertices.size();
    for (int end = 0; end < 2; end++)
        for (int seg = 0; seg <= segments; seg++)
        {
            float angle = 2.0f * kPi * (float)seg / (float)segments;
            GeV3d radial = Add(Scale(side, std::cos(angle)), Scale(other, std::sin(angle)));
            GeV3d p = Add(end ? b : a, Scale(radial, end ? rb : ra));
            GeV3d n = Unit(Add(radial, Scale(axis, slope)));
            vertices.push_back({p, n, colour, (float)seg / (float)segments, (float)end});
        }
    int row = segments + 1;
    for (int seg = 0; seg < segments; seg++)
    {
        int p0 = base + seg, p1 = p0 + 1, q0 = p0 + row, q1 = q0 + 1;
        triangles.push_back({p0, q0, p1, material});
        // With rb 0 every vertex at end b sits on the tip, so the second triangle of each quad
        // would be degenerate and is left out.
        if (rb > 0.0f)
            triangles.push_back({p1, q0, q1, material});
    }
    // Caps.
    for (int end = 0; end < 2; end++)
    {
        // A pointed end gets no cap. Cap triangles reuse the side's ring vertices, whose normals
        // are radial; only the centre vertex carries the axial normal.
        float r = end ? rb : ra;
        if (r <= 0.0f)
            continue;
        int centre = (int)vertices.size();
        GeV3d n = end ? axis : Scale(axis, -1);
        vertices.push_back({end ? b : a, n, colour, 0.5f, 0.5f});
        for (int seg = 0; seg < segments; seg++)
        {
            int p0 = base + end * row + seg, p1 = p0 + 1;
            // The winding is reversed at the far end so that both caps face outward.
            if (end)
                triangles.push_back({centre, p1, p0, material});
            else
                triangles.push_back({centre, p0, p1, material});
        }
    }
}

void Mesh::Block(const GeV3d &centre, const GeV3d &half, const Colour &colour, int material)
{
    // In a corner index, bit 0 picks +x, bit 1 picks +y and bit 2 picks +z. Each face lists its
    // corners in outward winding, matching its row in normals.
    static const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    static const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (int f = 0; f < 6; f++)
    {
        // Each face gets its own four vertices, so the normals stay flat and the edges stay sharp.
        // The uv goes (0,0), (1,0), (1,1), (0,1) around the face.
        int base = (int)vertices.size();
        for (int k = 0; k < 4; k++)
        {
            int corner = faces[f][k];
            GeV3d p{centre.x + ((corner & 1) ? half.x : -half.x), centre.y + ((corner & 2) ? half.y : -half.y),
                    centre.z + ((corner & 4) ? half.z : -half.z)};
            vertices.push_back({p, GeV3d{normals[f][0], normals[f][1], normals[f][2]}, colour,
                                (float)(k == 1 || k == 2), (float)(k >= 2)});
        }
        triangles.push_back({base, base + 1, base + 2, material});
        triangles.push_back({base, base + 2, base + 3, material});
    }
}

void Mesh::Bake()
{
    // From above, in front and on the left, as in the pictures.
    const GeV3d sun = Unit(GeV3d{-0.45f, 0.8f, 0.4f});
    for (MeshVertex &v : vertices)
    {
        // An upward normal gives direct about 0.8 and sky 1, so light is about 1.03; a downward
        // normal gives 0.42. The result multiplies the colour in place, so a second Bake would
        // darken it again.
        float direct = std::max(0.0f, Dot(v.n, sun));
        float sky = 0.5f + 0.5f * v.n.y; // 1 facing up, 0 facing down
        float light = 0.42f + 0.45f * direct + 0.25f * sky;
        v.c = Colour{Clamp01(v.c.r * light), Clamp01(v.c.g * light), Clamp01(v.c.b * light), v.c.a};
    }
}

GpGeometry *Mesh::Geometry(const GeV3d &origin, std::vector<int> *sources) const
{
    // Vertex indices are written as GeUInt16, so more than 65535 vertices are refused. An empty
    // mesh is also refused.
    const GeUInt32 format = gpGEOMETRYPRELITCOLOURS | gpWORLDTEXTURED | (1u << 16);
    if (vertices.empty() || triangles.empty() || vertices.size() > 65535)
        return NULL;
    // Each material's triangles over a vertex range of its own, materials in
    // order, as the engine's meshes want them: vertices are grouped by the
    // material of the first triangle that uses them (each solid has one).
    std::vector<int> materialOf(vertices.size(), -1);
    // A vertex that no triangle uses keeps -1 and is left out of the geometry. A vertex used by
    // two materials is filed under whichever triangle comes first.
    for (const MeshTriangle &tri : triangles)
        for (int v : {tri.a, tri.b, tri.c})
            if (materialOf[(size_t)v] < 0)
                materialOf[(size_t)v] = tri.material;
    std::vector<int> order, newIndex(vertices.size(), -1);
    // Builds the new vertex order material by material, keeping the mesh order inside each
    // material. newIndex maps the old index to the new one.
    for (int m = 0; m < (int)textures.size(); m++)
        for (size_t v = 0; v < vertices.size(); v++)
            if (materialOf[v] == m)
            {
                newIndex[v] = (int)order.size();
                order.push_back((int)v);
            }
    std::vector<MeshTriangle> sorted;
    for (int m = 0; m < (int)textures.size(); m++)
        for (const MeshTriangle &tri : triangles)
            if (tri.material == m)
                sorted.push_back({newIndex[(size_t)tri.a], newIndex[(size_t)tri.b], newIndex[(size_t)tri.c], m});
    // sources[i] is the mesh vertex that geometry vertex i came from.
    if (sources)
        *sources = order;
    GpGeometry *geometry = GpGeometryCreate((GeInt32)order.size(), (GeInt32)sorted.size(), format);
    if (!geometry)
        return NULL;
    GpMorphTarget *target = GpGeometryGetMorphTarget(geometry, 0);
    GeV3d *positions = GpMorphTargetGetVertices(target);
    GpTexCoords *uv = GpGeometryGetVertexTexCoords(geometry, 1);
    GeRGBA *colours = GpGeometryGetPreLightColors(geometry);
    for (size_t i = 0; i < order.size(); i++)
    {
        const MeshVertex &v = vertices[(size_t)order[i]];
        // Positions are stored relative to origin, so origin becomes the geometry's zero.
        positions[i] = Sub(v.p, origin);
        uv[i] = GpTexCoords{v.u, v.v};
        colours[i] =
            GeRGBA{(GeUInt8)std::lround(Clamp01(v.c.r) * 255.0f), (GeUInt8)std::lround(Clamp01(v.c.g) * 255.0f),
                   (GeUInt8)std::lround(Clamp01(v.c.b) * 255.0f), (GeUInt8)std::lround(Clamp01(v.c.a) * 255.0f)};
    }
    // There is one material per texture name, in the same order as textures, so tri.material
    // indexes this list directly.
    std::vector<GpMaterial *> materials;
    for (const std::string &name : textures)
    {
        GpMaterial *material = GpMaterialCreate();
        GeTexture *texture = GeTextureCreate(NULL);
        GeTextureSetName(texture, name.c_str());
        GpMaterialSetTexture(material, texture);
        GeTextureDestroy(texture);
        materials.push_back(material);
    }
    GpTriangle *out = GpGeometryGetTriangles(geometry);
    for (size_t t = 0; t < sorted.size(); t++)
    {
        const MeshTriangle &tri = sorted[t];
        GpGeometryTriangleSetVertexIndices(geometry, &out[t], (GeUInt16)tri.a, (GeUInt16)tri.b, (GeUInt16)tri.c);
        GpGeometryTriangleSetMaterial(geometry, &out[t], materials[(size_t)tri.material]);
    }
    for (GpMaterial *material : materials)
        GpMaterialDestroy(material);
    // The sphere is computed from the shifted positions written above.
    GeSphere sphere;
    GpMorphTargetCalcBoundingSphere(target, &sphere);
    GpMorphTargetSetBoundingSphere(target, &sphere);
    return GpGeometryUnlock(geometry);
}

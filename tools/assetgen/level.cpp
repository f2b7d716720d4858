// level.cpp - the level "Image/World/World.bsp": a flat grass clearing at
// y = -2 out to 760 (the board reaches 420, its corners 594 from the centre,
// and the characters stand at 480), a ring of forest beyond it, hills and
// mountains closing the horizon, and a sky dome of radius 3400, within the
// far plane of 4500 from every camera the game uses. One atomic sector,
// unlit, its shading baked into the prelit colours; written through the
// level builder.
#include <cmath>

#include "assetgen/makers.h"
#include "assetgen/mesh.h"
#include "assetgen/picturekit.h"
#include "assetgen/random.h"
#include "levelbuilder/levelbuilder.h"

namespace
{
const float kPi = 3.14159265f;
const float kClearing = 760.0f; // past the board's corners at 520 x 520
const float kSkyRadius = 3400.0f;

float Smooth(float t)
{
    t = Clamp01(t);
    return t * t * (3 - 2 * t);
}

// Ground height: flat in the clearing, rolling hills, then mountains; the
// phases turn the hills and mountains to this level's own layout.
float Height(float r, float angle, const float *phases)
{
    if (r <= kClearing)
        return -2.0f;
    float hills = 60.0f * Smooth((r - kClearing) / 600.0f) *
                  (0.6f + 0.4f * std::sin(3 * angle + phases[0]) * std::sin(5 * angle + phases[1]));
    float mountains = 650.0f * Smooth((r - 2000.0f) / 1100.0f) *
                      (0.55f + 0.45f * std::sin(4 * angle + phases[2]) * std::cos(7 * angle + phases[3]));
    return -2.0f + hills + mountains;
}

void Ground(Mesh *mesh, int grass, const float *phases, AssetRandom *random)
{
    const float radii[] = {0, 150, 300, 450, 600, 760, 850, 950, 1100, 1350, 1650, 2000, 2400, 2800, 3150};
    const int rings = (int)(sizeof(radii) / sizeof(radii[0]));
    const int segments = 48;
    int base = (int)mesh->Size();
    for (int ring = 0; ring < rings; ring++)
        for (int seg = 0; seg <= segments; seg++)
        {
            float a = 2 * kPi * (float)seg / (float)segments, r = radii[ring];
            float y = Height(r, a, phases);
            // Normals from the height's differences.
            float d = 20.0f;
            float gx = (Height(r + d, a, phases) - Height(std::max(0.0f, r - d), a, phases)) / (2 * d);
            GeV3d n = Unit(GeV3d{-gx * std::sin(a), 1, -gx * std::cos(a)});
            float rock = Clamp01((y - 250) / 300);
            Colour c = Mix(Mix(kGrass, kGrassDark, Clamp01((r - kClearing) / 1500)), Rgb(150, 140, 130), rock);
            c = Shade(c, random->Range(0.93f, 1.05f));
            mesh->vertices.push_back(
                {GeV3d{r * std::sin(a), y, r * std::cos(a)}, n, c, r * std::sin(a) / 120.0f, r * std::cos(a) / 120.0f});
        }
    int row = segments + 1;
    for (int ring = 0; ring + 1 < rings; ring++)
        for (int seg = 0; seg < segments; seg++)
        {
            int a = base + ring * row + seg, b = a + 1, c = a + row, d = c + 1;
            // Facing up; the innermost ring meets at the centre.
            if (ring > 0)
                mesh->triangles.push_back({a, c, b, grass});
            mesh->triangles.push_back({b, c, d, grass});
        }
}

void Forest(Mesh *mesh, int bark, int leaf, const float *phases, AssetRandom *random)
{
    for (int i = 0; i < 80; i++)
    {
        float a = random->Range(0, 2 * kPi);
        float r = random->Range(870, 1900);
        float x = r * std::sin(a), z = r * std::cos(a);
        float y = Height(r, a, phases) - 4; // sunk a little into the slope
        float h = random->Range(120, 230);
        mesh->Tube(GeV3d{x, y, z}, GeV3d{x, y + h * 0.35f, z}, h * 0.06f, h * 0.045f, 4, kBark, bark);
        Colour leaves = Shade(i % 3 ? kLeafDark : kLeaf, random->Range(0.85f, 1.1f));
        if (i % 2)
        {
            mesh->Tube(GeV3d{x, y + h * 0.25f, z}, GeV3d{x, y + h * 0.75f, z}, h * 0.3f, 0, 6, leaves, leaf);
            mesh->Tube(GeV3d{x, y + h * 0.5f, z}, GeV3d{x, y + h, z}, h * 0.22f, 0, 6, leaves, leaf);
        }
        else
        {
            mesh->Ellipsoid(GeV3d{x, y + h * 0.62f, z}, GeV3d{h * 0.3f, h * 0.32f, h * 0.3f}, 3, 6, leaves, leaf);
        }
    }
}

// The dome, seen from inside, reaches a little below the horizon behind the
// mountains; its colours run from the haze at the horizon to deep blue
// overhead.
void Sky(Mesh *mesh, int sky)
{
    const int rings = 6, segments = 24;
    const float lowest = 1.75f; // radians from the top
    const GeV3d centre{0, -200, 0};
    int base = (int)mesh->Size();
    for (int ring = 0; ring <= rings; ring++)
    {
        float lat = lowest * (float)ring / (float)rings;
        for (int seg = 0; seg <= segments; seg++)
        {
            float lon = 2 * kPi * (float)seg / (float)segments;
            GeV3d d{std::sin(lat) * std::sin(lon), std::cos(lat), std::sin(lat) * std::cos(lon)};
            Colour c = Mix(kSkyBottom, kSkyTop, Smooth(d.y * 1.6f));
            mesh->vertices.push_back({Add(centre, Scale(d, kSkyRadius)), GeV3d{0, 1, 0}, c,
                                      6.0f * (float)seg / (float)segments, 3.0f * (float)ring / (float)rings});
        }
    }
    int row = segments + 1;
    for (int ring = 0; ring < rings; ring++)
        for (int seg = 0; seg < segments; seg++)
        {
            int a = base + ring * row + seg, b = a + 1, c = a + row, d = c + 1;
            // Facing the centre; the top ring meets at the zenith.
            if (ring > 0)
                mesh->triangles.push_back({a, b, c, sky});
            mesh->triangles.push_back({b, d, c, sky});
        }
}

bool WriteLevel(const std::string &file)
{
    Mesh mesh;
    AssetRandom random("World.bsp");
    int grass = mesh.Material("lv_grass"), bark = mesh.Material("ag_bark"), leaf = mesh.Material("ag_leaf"),
        sky = mesh.Material("lv_sky");
    float phases[4];
    for (float &phase : phases)
        phase = random.Range(0, 2 * kPi);
    Ground(&mesh, grass, phases, &random);
    Forest(&mesh, bark, leaf, phases, &random);
    size_t skyFirst = mesh.Size();
    Sky(&mesh, sky);
    // Bake the land; the sky keeps its own colours.
    std::vector<Colour> skyColours;
    for (size_t i = skyFirst; i < mesh.vertices.size(); i++)
        skyColours.push_back(mesh.vertices[i].c);
    mesh.Bake();
    for (size_t i = skyFirst; i < mesh.vertices.size(); i++)
        mesh.vertices[i].c = skyColours[i - skyFirst];

    LevelMesh level;
    level.textures = mesh.textures;
    for (const MeshVertex &v : mesh.vertices)
    {
        GeRGBA c{(GeUInt8)std::lround(Clamp01(v.c.r) * 255.0f), (GeUInt8)std::lround(Clamp01(v.c.g) * 255.0f),
                 (GeUInt8)std::lround(Clamp01(v.c.b) * 255.0f), 255};
        level.vertices.push_back({v.p, c, v.u, v.v});
    }
    for (const MeshTriangle &t : mesh.triangles)
        level.triangles.push_back({{(GeUInt16)t.a, (GeUInt16)t.b, (GeUInt16)t.c}, (GeUInt16)t.material});
    std::vector<GeUInt8> bytes = BuildMeshLevel(level);
    if (bytes.empty())
        return false;
    return WriteBytes(file, bytes.data(), bytes.size());
}
} // namespace

void AddLevelAssets(std::vector<AssetEntry> *entries)
{
    entries->push_back({"Image/World/World.bsp", WriteLevel, true});
}

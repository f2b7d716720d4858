// models.cpp - the 22 models. Sizes in world units, y up, facing +z: a board
// cell is 120 across, a fruit's radius about 15, a tree-folk about 125 tall.
// Every surface is a light detail texture times baked prelit colours (see
// mesh.h), in the pictures' palette; the tree-folk carry their player's
// colour themselves (blossoms in the crown and a sash), since the game never
// tints a model.
#include "assetgen/makers.h"
#include "assetgen/mesh.h"
#include "assetgen/picturekit.h"
#include "assetgen/random.h"
#include "assetgen/skeleton.h"

namespace
{
// The same pi constant as in the other makers, used for angles around the y axis.
const float kPi = 3.14159265f;

// Registers the four texture names in a fixed order. On an empty mesh they get indices 0 to 3. On
// a mesh that already holds them, Material returns the same indices again.
struct Materials
{
    int bark, leaf, skin, stone;
    explicit Materials(Mesh *mesh)
        : bark(mesh->Material("ag_bark")), leaf(mesh->Material("ag_leaf")), skin(mesh->Material("ag_skin")),
          stone(mesh->Material("ag_stone"))
    {
    }
};

// A leafy crown: overlapping clumps around a centre.
void Crown(Mesh *mesh, int material, const GeV3d &centre, float radius, const Colour &colour, AssetRandom *random,
           int clumps)
{
    // The main clump is flattened to 0.8 of its height. The smaller clumps sit 0.75 radius out at
    // evenly spaced angles, each jittered by up to 0.3 rad and each taking its own height and
    // shade.
    mesh->Ellipsoid(centre, GeV3d{radius, radius * 0.8f, radius}, 4, 7, colour, material);
    for (int i = 0; i < clumps; i++)
    {
        // Each clump draws from random four times, in this order: the angle, the size, the height,
        // then the shade.
        float a = 2.0f * kPi * (float)i / (float)clumps + random->Range(-0.3f, 0.3f);
        float r = radius * random->Range(0.45f, 0.6f);
        GeV3d at{centre.x + std::sin(a) * radius * 0.75f, centre.y + random->Range(-0.2f, 0.45f) * radius,
                 centre.z + std::cos(a) * radius * 0.75f};
        mesh->Ellipsoid(at, GeV3d{r, r * 0.85f, r}, 3, 5, Shade(colour, random->Range(0.9f, 1.12f)), material);
    }
}

// -------------------------------------------------------------------------
// Fruits, radius about 15 around the origin.

void FruitMesh(Mesh *mesh, FruitKind kind)
{
    // Registers all four materials even for fruits that use only some of them.
    Materials m(mesh);
    switch (kind)
    {
    case FRUIT_NORMAL:
        mesh->Ellipsoid(GeV3d{0, 0, 0}, GeV3d{15, 14, 15}, 8, 12, kFruitNormal, m.skin);
        // The stem leans from x 0 to x 1. The flattened ellipsoid beside its top is the leaf.
        mesh->Tube(GeV3d{0, 13, 0}, GeV3d{1, 19, 0}, 1.2f, 0.8f, 5, kBarkDark, m.bark);
        mesh->Ellipsoid(GeV3d{5, 18, 0}, GeV3d{5, 1.2f, 2.5f}, 3, 6, kLeaf, m.leaf);
        break;
    case FRUIT_TERMINATE:
    {
        mesh->Ellipsoid(GeV3d{0, 0, 0}, GeV3d{12, 12, 12}, 8, 12, kFruitTerminate, m.skin);
        for (int ring = 0; ring < 3; ring++)
            for (int i = 0; i < 6; i++)
            {
                // There are three rings of spikes at 45, 90 and 135 degrees from the top, six to a
                // ring. ring % 2 turns the middle ring by half a step so that its spikes sit
                // between the others.
                float lat = kPi * (0.25f + 0.25f * (float)ring);
                float lon = 2 * kPi * ((float)i + 0.5f * (float)(ring % 2)) / 6;
                GeV3d d{std::sin(lat) * std::sin(lon), std::cos(lat), std::sin(lat) * std::cos(lon)};
                // Each cone starts at radius 10, inside the body of radius 12, and its tip reaches
                // radius 19.
                mesh->Tube(Scale(d, 10), Scale(d, 19), 3.5f, 0, 5, Shade(kFruitTerminate, 0.8f), m.skin);
            }
        mesh->Tube(GeV3d{0, 11, 0}, GeV3d{0, 19, 0}, 3, 0, 5, Shade(kFruitTerminate, 0.8f), m.skin);
        mesh->Tube(GeV3d{0, -11, 0}, GeV3d{0, -19, 0}, 3, 0, 5, Shade(kFruitTerminate, 0.8f), m.skin);
        // Glowing eyes in front.
        for (float side : {-1.0f, 1.0f})
            mesh->Ellipsoid(GeV3d{side * 4.5f, 2, 11}, GeV3d{2.6f, 1.6f, 1.5f}, 3, 6, Rgb(255, 110, 60), m.skin);
        break;
    }
    case FRUIT_ABSORB:
    {
        // The vertex start is recorded so that Recolour below touches only this ellipsoid.
        size_t first = mesh->Size();
        mesh->Ellipsoid(GeV3d{0, 0, 0}, GeV3d{15, 15, 15}, 10, 16, kFruitAbsorb, m.skin);
        // A swirl: stripes winding from the top down.
        mesh->Recolour(first,
                       [](const GeV3d &p, const GeV3d &, const Colour &c)
                       {
                           // lat is measured from the top. p.y / 15 is clamped to [-1, 1] so that
                           // rounding can't give acos a NaN. Where sin(2*lon + 5*lat) passes 0.35
                           // the vertex turns pale blue, which gives two stripes winding downward.
                           // The colour is set before Bake, so the stripes are shaded too.
                           float lon = std::atan2(p.x, p.z),
                                 lat = std::acos(std::max(-1.0f, std::min(1.0f, p.y / 15.0f)));
                           float stripe = std::sin(lon * 2 + lat * 5);
                           return stripe > 0.35f ? Rgb(205, 236, 255) : c;
                       });
        break;
    }
    case FRUIT_STONE:
        // The body is lowered by 2. The brown ellipsoid centred at y 8 sits over its top.
        mesh->Ellipsoid(GeV3d{0, -2, 0}, GeV3d{12, 15, 12}, 8, 12, kFruitStone, m.stone);
        mesh->Ellipsoid(GeV3d{0, 8, 0}, GeV3d{12.5f, 6, 12.5f}, 5, 12, Rgb(130, 100, 72), m.bark);
        mesh->Tube(GeV3d{0, 13, 0}, GeV3d{0, 18, 0}, 1.5f, 0.8f, 5, kBarkDark, m.bark);
        break;
    }
}

bool WriteFruit(FruitKind kind, const std::string &file)
{
    Mesh mesh;
    FruitMesh(&mesh, kind);
    // Baked exactly once, just before writing.
    mesh.Bake();
    return WriteStaticModel(mesh, file);
}

// -------------------------------------------------------------------------
// Trees and the stone, standing on y = 0 within a 120-unit cell.

enum TreeStyle
{
    // AddModelAssets casts the index of its trees array to TreeStyle, so this order must match
    // that array.
    TREE_ROUND,   // Nam_tree01: a broad round crown
    TREE_PINE,    // Nam_tree02: stacked cones
    TREE_APPLE,   // Present_Tree01: round crown with red fruits
    TREE_BLOSSOM, // Present_Tree02: pink blossom
    TREE_ORANGE,  // Present_Tree03: golden fruits
    TREE_BERRY    // Present_Tree04: blue berries
};

bool WriteTree(TreeStyle style, const std::string &file)
{
    Mesh mesh;
    Materials m(&mesh);
    // The seed text is the bare file name. With no '/', npos + 1 wraps to 0 and the whole name is
    // used.
    AssetRandom random(file.substr(file.find_last_of('/') + 1));
    mesh.Tube(GeV3d{0, 0, 0}, GeV3d{0, 55, 0}, 9, 6, 6, kBark, m.bark);
    // Roots.
    for (int i = 0; i < 3; i++)
    {
        // Three roots, 120 degrees apart and starting at 45 degrees, run from y 8 on the trunk out
        // to radius 16 on the ground.
        float a = kPi / 4 + (float)i * 2 * kPi / 3;
        mesh.Tube(GeV3d{0, 8, 0}, GeV3d{std::sin(a) * 16, 0, std::cos(a) * 16}, 4, 0, 4, kBarkDark, m.bark);
    }
    if (style == TREE_PINE)
    {
        for (int tier = 0; tier < 4; tier++)
        {
            // The tiers start at y 35, 57, 79 and 101, with radii 44, 35, 26 and 17. Each cone is
            // 40 tall, so the tip is at 141, and each tier is 8% lighter than the one below. Pines
            // return here, with no crown.
            float y = 35 + 22 * (float)tier, r = 44 - 9 * (float)tier;
            mesh.Tube(GeV3d{0, y, 0}, GeV3d{0, y + 40, 0}, r, 0, 9, Shade(kLeafDark, 1.0f + 0.08f * (float)tier),
                      m.leaf);
        }
        mesh.Bake();
        return WriteStaticModel(mesh, file);
    }
    Colour leaves = style == TREE_BLOSSOM ? Rgb(245, 170, 200) : (style == TREE_ROUND ? kLeaf : Shade(kLeaf, 0.95f));
    Crown(&mesh, m.leaf, GeV3d{0, 82, 0}, 38, leaves, &random, 4);
    // TREE_ROUND is left out at the test below, so only TREE_BLOSSOM reaches the last choice.
    Colour fruit = style == TREE_APPLE    ? kFruitNormal
                   : style == TREE_ORANGE ? Rgb(255, 170, 40)
                   : style == TREE_BERRY  ? Rgb(70, 90, 220)
                                          : Rgb(255, 240, 250);
    // Six fruits sit 36 to 44 out from the axis at heights 62 to 92, around the crown centred at y
    // 82 with radius 38.
    if (style != TREE_ROUND)
        for (int i = 0; i < 6; i++)
        {
            float a = 2 * kPi * (float)i / 6 + random.Range(-0.2f, 0.2f);
            float y = 70 + random.Range(-8, 22);
            float reach = 36 + random.Range(0, 8);
            mesh.Ellipsoid(GeV3d{std::sin(a) * reach, y, std::cos(a) * reach}, GeV3d{5.5f, 5.5f, 5.5f}, 3, 4, fruit,
                           m.skin);
        }
    mesh.Bake();
    return WriteStaticModel(mesh, file);
}

bool WriteStone(const std::string &file)
{
    Mesh mesh;
    Materials m(&mesh);
    AssetRandom random("Stone.dff");
    // Records the vertex start for Recolour and the loop below; it is 0 on this fresh mesh.
    size_t first = mesh.Size();
    mesh.Ellipsoid(GeV3d{0, 18, 0}, GeV3d{42, 30, 36}, 7, 12, kFruitStone, m.stone);
    // Lumps, and the bottom flattened onto the ground.
    float lumps[4];
    for (float &lump : lumps)
        lump = random.Range(0, 2 * kPi);
    // The shade is 0.85 to 1.05, taken from the normal's x. It runs before the deformation below,
    // which moves positions but leaves the normals of the plain ellipsoid.
    mesh.Recolour(first, [](const GeV3d &, const GeV3d &n, const Colour &c) { return Shade(c, 0.95f + 0.1f * n.x); });
    for (size_t i = first; i < mesh.vertices.size(); i++)
    {
        GeV3d &p = mesh.vertices[i].p;
        float a = std::atan2(p.x, p.z);
        // k stays within 1 +/- 0.14 and varies with the angle around y, which makes the lumps.
        // Clamping y at 0 flattens the part below the ground: the ellipsoid reaches y -12 and
        // those vertices are pushed up to 0.
        float k = 1.0f + 0.08f * std::sin(3 * a + lumps[0]) + 0.06f * std::sin(5 * a + lumps[1]);
        p = GeV3d{p.x * k, std::max(0.0f, p.y), p.z * k};
    }
    mesh.Ellipsoid(GeV3d{-18, 10, 26}, GeV3d{16, 12, 14}, 5, 8, Shade(kFruitStone, 0.9f), m.stone);
    mesh.Ellipsoid(GeV3d{-20, 44, -6}, GeV3d{10, 3, 10}, 4, 6, kLeafLight, m.leaf); // moss
    mesh.Bake();
    return WriteStaticModel(mesh, file);
}

// -------------------------------------------------------------------------
// Animated models: one solid set per bone, in model space at rest, written
// as one skinned geometry (skeleton.h).

// A tree-folk: root feet, a trunk body with big eyes, branch arms and a leafy
// crown, with blossoms and a sash in its colour. The special one is golden.
bool WriteTreeFolk(const Colour &colour, bool special, const std::string &file)
{
    const Skeleton &skeleton = TreeFolkSkeleton();
    // There is one Mesh per bone. WriteRiggedModel receives them in bone order.
    std::vector<Mesh> parts(TF_BONES);
    AssetRandom random(special ? "SpecialTreeFolk" : "TreeFolk");
    auto at = [&](int bone) { return RestPosition(skeleton, bone); };
    Colour bark = special ? Rgb(196, 150, 90) : kBark;
    Colour leaves = special ? Rgb(250, 214, 90) : kLeaf;
    // Registers the same four textures in every part, so that the indices in m, taken from the
    // pelvis, are valid in each part.
    for (Mesh &part : parts)
        (void)Materials(&part);

    Materials m(&parts[TF_PELVIS]);
    parts[TF_PELVIS].Ellipsoid(at(TF_PELVIS), GeV3d{15, 12, 13}, 4, 8, bark, m.bark);
    // Trunk body with the sash and the eyes.
    Mesh &trunk = parts[TF_TRUNK];
    trunk.Tube(Add(at(TF_TRUNK), GeV3d{0, -14, 0}), Add(at(TF_TRUNK), GeV3d{0, 32, 0}), 15, 12, 10, bark, m.bark);
    // The sash band runs 6 to 12 units up a trunk that narrows from 15 to 12 over 46. The trunk's
    // radius there is about 14.6 to 14.2, so radii of 15.8 and 15.5 keep the band outside the
    // bark.
    trunk.Tube(Add(at(TF_TRUNK), GeV3d{0, -8, 0}), Add(at(TF_TRUNK), GeV3d{0, -2, 0}), 15.8f, 15.5f, 10, colour,
               m.skin);
    for (float side : {-1.0f, 1.0f})
    {
        GeV3d eye = Add(at(TF_TRUNK), GeV3d{side * 6, 16, 12});
        trunk.Ellipsoid(eye, GeV3d{5.5f, 7, 3}, 4, 7, kWhite, m.skin);
        // The pupil sits 2.5 forward of the eye white and 0.5 toward the middle.
        trunk.Ellipsoid(Add(eye, GeV3d{side * -0.5f, -0.5f, 2.5f}), GeV3d{2.8f, 3.5f, 1.2f}, 3, 5, kInk, m.skin);
    }
    // Crown with blossoms.
    Mesh &crown = parts[TF_CROWN];
    GeV3d top = Add(at(TF_CROWN), GeV3d{0, 22, 0});
    Crown(&crown, m.leaf, top, 26, leaves, &random, 5);
    for (int i = 0; i < (special ? 8 : 6); i++)
    {
        // The angles step by a sixth of a turn, so with eight blossoms the last two take the first
        // two angles again, at their own random heights.
        float a = 2 * kPi * (float)i / 6 + 0.4f;
        GeV3d blossom = Add(top, GeV3d{std::sin(a) * 24, random.Range(2, 16), std::cos(a) * 24});
        crown.Ellipsoid(blossom, GeV3d{4.5f, 4.5f, 4.5f}, 3, 5, special ? kFruitNormal : colour, m.skin);
    }
    // Branch arms: twigs ending in leafy hands.
    for (int side = 0; side < 2; side++)
    {
        // The lower arm and the hand are taken as the two bone numbers after the upper arm, each
        // getting its own part. out is -1 for the right side (side 0) and +1 for the left.
        int upper = side ? TF_LEFT_UPPER_ARM : TF_RIGHT_UPPER_ARM;
        parts[(size_t)upper].Tube(at(upper), at(upper + 1), 4.5f, 3.8f, 6, bark, m.bark);
        parts[(size_t)upper + 1].Tube(at(upper + 1), at(upper + 2), 3.8f, 3, 6, bark, m.bark);
        GeV3d hand = at(upper + 2);
        float out = side ? 1.0f : -1.0f;
        parts[(size_t)upper + 2].Ellipsoid(Add(hand, GeV3d{out * 3, 0, 0}), GeV3d{5, 4, 5}, 4, 6, leaves, m.leaf);
        // Three twig fingers fan out along out, tilting up, level and down while reaching forward.
        for (int f = -1; f <= 1; f++)
            parts[(size_t)upper + 2].Tube(hand, Add(hand, GeV3d{out * 8, 4 * (float)f, 3 * (float)f}), 1.6f, 0.6f, 4,
                                          bark, m.bark);
    }
    // Root legs and feet.
    for (int side = 0; side < 2; side++)
    {
        // The foot is taken as the bone number after the leg.
        int leg = side ? TF_LEFT_LEG : TF_RIGHT_LEG;
        parts[(size_t)leg].Tube(at(leg), at(leg + 1), 5.5f, 4.5f, 6, bark, m.bark);
        GeV3d foot = at(leg + 1);
        parts[(size_t)leg + 1].Ellipsoid(Add(foot, GeV3d{0, 0, 3}), GeV3d{8, 3.5f, 11}, 4, 8, Shade(bark, 0.8f),
                                         m.bark);
        for (int toe = -1; toe <= 1; toe++)
            parts[(size_t)leg + 1].Tube(Add(foot, GeV3d{0, -1, 8}), Add(foot, GeV3d{4 * (float)toe, -1.5f, 17}), 2,
                                        0.8f, 4, Shade(bark, 0.8f), m.bark);
    }
    // Each part is baked on its own before rigging, with the same sun as the static models.
    for (Mesh &part : parts)
        part.Bake();
    return WriteRiggedModel(skeleton, parts, file);
}

// The pig bat: a pink round body with a snout and ears, bat wings spread in
// flight, a curly tail.
bool WritePigBat(const std::string &file)
{
    const Skeleton &skeleton = PigBatSkeleton();
    // Parts follow the skeleton's bone count. The indices used below, up to 6, require at least
    // seven bones.
    std::vector<Mesh> parts(skeleton.bones.size());
    for (Mesh &part : parts)
        (void)Materials(&part);
    Materials m(&parts[0]);
    auto at = [&](int bone) { return RestPosition(skeleton, bone); };
    Colour pink = Rgb(246, 166, 180), wing = Rgb(120, 80, 110);
    // Part 0 holds the body. Part 1 holds the head with its snout tube, two ear cones and two
    // eyes.
    parts[0].Ellipsoid(at(0), GeV3d{9, 8, 10}, 6, 10, pink, m.skin);
    parts[1].Ellipsoid(at(1), GeV3d{6, 6, 5}, 5, 8, pink, m.skin);
    parts[1].Tube(Add(at(1), GeV3d{0, -1, 3}), Add(at(1), GeV3d{0, -1, 7}), 2.5f, 2.5f, 6, Rgb(236, 130, 150), m.skin);
    for (float side : {-1.0f, 1.0f})
    {
        parts[1].Tube(Add(at(1), GeV3d{side * 3, 4, 0}), Add(at(1), GeV3d{side * 5, 9, -1}), 2, 0, 4, pink, m.skin);
        parts[1].Ellipsoid(Add(at(1), GeV3d{side * 2.5f, 1.5f, 4.5f}), GeV3d{1.2f, 1.2f, 0.8f}, 3, 5, kInk, m.skin);
    }
    for (int side = 0; side < 2; side++)
    {
        int inner = side ? 4 : 2;
        float out = side ? 1.0f : -1.0f;
        // Each wing is two parts: a thin block offset outward, plus a second part with a tapering
        // spar and another block. Parts 2 and 3 form one wing, parts 4 and 5 the other.
        parts[(size_t)inner].Block(Add(at(inner), GeV3d{out * 5, 0, -1}), GeV3d{5, 0.6f, 5}, wing, m.skin);
        parts[(size_t)inner + 1].Tube(at(inner + 1), Add(at(inner + 1), GeV3d{out * 1, 0, -8}), 3.5f, 0.5f, 4, wing,
                                      m.skin);
        parts[(size_t)inner + 1].Block(Add(at(inner + 1), GeV3d{out * 4, 0, -2}), GeV3d{4, 0.5f, 4}, wing, m.skin);
    }
    // Part 6 holds the short tail cone.
    parts[6].Tube(at(6), Add(at(6), GeV3d{0, 3, -5}), 1.2f, 0.5f, 4, pink, m.skin);
    for (Mesh &part : parts)
        part.Bake();
    return WriteRiggedModel(skeleton, parts, file);
}

// The mini dragon: a green body on a long neck and tail, wide wings spread
// in flight, a yellow belly.
bool WriteDragon(const std::string &file)
{
    const Skeleton &skeleton = DragonSkeleton();
    // The indices used below, up to 8, require at least nine bones.
    std::vector<Mesh> parts(skeleton.bones.size());
    for (Mesh &part : parts)
        (void)Materials(&part);
    Materials m(&parts[0]);
    auto at = [&](int bone) { return RestPosition(skeleton, bone); };
    Colour green = Rgb(80, 170, 90), belly = Rgb(240, 220, 120), wing = Rgb(60, 130, 110);
    parts[0].Ellipsoid(at(0), GeV3d{18, 16, 34}, 6, 12, green, m.skin);
    // The belly is a smaller ellipsoid set lower and forward inside the body, so it shows only
    // underneath.
    parts[0].Ellipsoid(Add(at(0), GeV3d{0, -6, 4}), GeV3d{13, 10, 26}, 5, 10, belly, m.skin);
    // The neck runs from the body's front, 28 ahead of bone 0, to bone 2, where the head sits.
    parts[1].Tube(Add(at(0), GeV3d{0, 4, 28}), at(2), 10, 7, 8, green, m.skin);
    parts[2].Ellipsoid(at(2), GeV3d{10, 9, 14}, 5, 10, green, m.skin);
    for (float side : {-1.0f, 1.0f})
    {
        parts[2].Ellipsoid(Add(at(2), GeV3d{side * 5, 4, 8}), GeV3d{3, 3.5f, 2}, 3, 6, kWhite, m.skin);
        parts[2].Ellipsoid(Add(at(2), GeV3d{side * 5.4f, 4, 9.6f}), GeV3d{1.6f, 2, 1}, 3, 5, kInk, m.skin);
        // Two belly-coloured horns point up and back from the head.
        parts[2].Tube(Add(at(2), GeV3d{side * 4, 8, -4}), Add(at(2), GeV3d{side * 6, 16, -12}), 2.5f, 0, 5, belly,
                      m.skin);
    }
    for (int side = 0; side < 2; side++)
    {
        int inner = side ? 5 : 3;
        float out = side ? 1.0f : -1.0f;
        parts[(size_t)inner].Tube(at(inner), at(inner + 1), 4, 3, 6, green, m.skin);
        // The inner wing bone gets a spar and a wide thin panel 40 across. The outer bone gets a
        // longer spar and a second panel.
        parts[(size_t)inner].Block(Add(at(inner), GeV3d{out * 20, 0, -12}), GeV3d{20, 1, 12}, wing, m.skin);
        parts[(size_t)inner + 1].Tube(at(inner + 1), Add(at(inner + 1), GeV3d{out * 30, 0, -8}), 3, 0.5f, 5, green,
                                      m.skin);
        parts[(size_t)inner + 1].Block(Add(at(inner + 1), GeV3d{out * 15, 0, -14}), GeV3d{15, 0.8f, 12}, wing, m.skin);
    }
    // The tail runs from 28 behind the body to bone 8. From there part 8 carries a 30-long tip
    // cone and a fin above it.
    parts[7].Tube(Add(at(0), GeV3d{0, 0, -28}), at(8), 10, 6, 8, green, m.skin);
    parts[8].Tube(at(8), Add(at(8), GeV3d{0, 0, -30}), 6, 0, 8, green, m.skin);
    parts[8].Tube(Add(at(8), GeV3d{0, 2, -20}), Add(at(8), GeV3d{0, 12, -30}), 5, 0, 4, belly, m.skin);
    for (Mesh &part : parts)
        part.Bake();
    return WriteRiggedModel(skeleton, parts, file);
}

// Prefixes every model path with "Image/Clump/".
void Add(std::vector<AssetEntry> *entries, const std::string &name, std::function<bool(const std::string &)> make)
{
    entries->push_back({"Image/Clump/" + name, make, true});
}
} // namespace

void AddModelAssets(std::vector<AssetEntry> *entries)
{
    Add(entries, "Stone.dff", WriteStone);
    const char *trees[6] = {"Nam_tree01.dff",     "Nam_tree02.dff",     "Present_Tree01.dff",
                            "Present_Tree02.dff", "Present_Tree03.dff", "Present_Tree04.dff"};
    // Each lambda captures its index and casts it to TreeStyle, so the names must follow the
    // enum's order.
    for (int t = 0; t < 6; t++)
        Add(entries, trees[t], [t](const std::string &file) { return WriteTree((TreeStyle)t, file); });
    const char *fruits[4] = {"Fruit_Normal.dff", "Fruit_Terminate.dff", "Fruit_Absorb.dff", "Fruit_Stone.dff"};
    for (int f = 0; f < 4; f++)
    {
        // The index is cast to FruitKind, so this array must follow that enum's values. Each fruit
        // is listed twice, directly and under "Clone/", and both entries use the same maker.
        auto make = [f](const std::string &file) { return WriteFruit((FruitKind)f, file); };
        Add(entries, fruits[f], make);
        Add(entries, std::string("Clone/") + fruits[f], make);
    }
    // Four tree-folk, one per entry of kPlayer. The special one is golden and is flagged so that
    // it gets eight gold blossoms.
    for (int p = 0; p < 4; p++)
        Add(entries, "TreeFolk" + std::to_string(p) + ".dff",
            [p](const std::string &file) { return WriteTreeFolk(kPlayer[p], false, file); });
    Add(entries, "SpecialTreeFolk.dff", [](const std::string &file) { return WriteTreeFolk(kGold, true, file); });
    Add(entries, "PIGBAT.dff", WritePigBat);
    Add(entries, "MiniDragon.dff", WriteDragon);
}

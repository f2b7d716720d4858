// pictures_materials.cpp - the textures the models' and the level's materials
// name (without extension, under 32 characters). They carry light detail
// only; colour and shading come from the geometry's prelit colours, which
// the textures multiply. 64 x 64, tiling.
#include "assetgen/picturekit.h"
#include "assetgen/pictures.h"

namespace
{
// Width and height of every material texture; Noise repeats every 64 units in x and y, so noise
// read at whole multiples of the pixel position repeats across this size.
const int kSize = 64;

// Tiling value noise on an 8 x 8 lattice.
struct Noise
{
    // Random values in [0, 1) at the lattice points, indexed as [row j][column i].
    float lattice[8][8];
    // Fills all 64 points in row order from the random passed in, so the same generator state
    // always gives the same lattice.
    explicit Noise(AssetRandom *random)
    {
        for (auto &row : lattice)
            for (float &v : row)
                v = random->Unit();
    }
    // Smoothly blends the four lattice points around (x, y), with 8 input units per cell, so the
    // result stays within [0, 1) and repeats every 64 units.
    float At(float x, float y) const
    {
        float fx = x / 8.0f, fy = y / 8.0f;
        // floor rather than truncation, so negative inputs take the cell below; fx = -0.25 gives
        // x0 = -1 and tx = 0.75.
        int x0 = (int)std::floor(fx), y0 = (int)std::floor(fy);
        float tx = fx - (float)x0, ty = fy - (float)y0;
        // Smoothstep (3t² - 2t³) gives a zero slope at cell edges, which hides the lattice; tx =
        // 0.25 becomes 0.15625 and 0.5 stays 0.5.
        tx = tx * tx * (3 - 2 * tx);
        ty = ty * ty * (3 - 2 * ty);
        // The double modulo wraps negative indices too: i = -1 gives ((-1 % 8) + 8) % 8 = 7.
        auto v = [&](int i, int j) { return lattice[((j % 8) + 8) % 8][((i % 8) + 8) % 8]; };
        float top = v(x0, y0) + (v(x0 + 1, y0) - v(x0, y0)) * tx;
        float bottom = v(x0, y0 + 1) + (v(x0 + 1, y0 + 1) - v(x0, y0 + 1)) * tx;
        return top + (bottom - top) * ty;
    }
};

// Fills the whole canvas with opaque grey from value, using a Noise lattice drawn from the given
// random before painting begins.
void Grey(Canvas *c, float (*value)(float x, float y, const Noise &noise), AssetRandom *random)
{
    Noise noise(random);
    c->Paint(Everywhere(),
             [&](float x, float y)
             {
                 // The recipes' sums can leave [0, 1]; bark reaches 0.78 + 0.16 + 0.08 = 1.02, so
                 // the value is clamped.
                 float g = Clamp01(value(x, y, noise));
                 return Colour{g, g, g, 1};
             });
}
} // namespace

// Appends six 64 x 64 recipes, each a file name and a drawing function that receives its canvas
// and random.
void AddMaterialPictures(std::vector<PictureRecipe> *p)
{
    // Bark: vertical ridges.
    p->push_back(PictureRecipe{"ag_bark.png", kSize, kSize,
                               [](Canvas *c, AssetRandom *r)
                               {
                                   Grey(
                                       c,
                                       [](float x, float y, const Noise &n) {
                                           // Ridges repeat along x about every 16 pixels (2π /
                                           // 0.39 ≈ 16.1). Noise read at a quarter of y warps
                                           // their phase, so they wander slowly down the picture.
                                           return 0.78f + 0.16f * std::sin(x * 0.39f + 3 * n.At(x, y * 0.25f)) +
                                                  0.08f * n.At(x * 2, y);
                                       },
                                       r);
                               }});
    // Leaves: soft blotches with veins.
    p->push_back(PictureRecipe{"ag_leaf.png", kSize, kSize,
                               [](Canvas *c, AssetRandom *r)
                               {
                                   Grey(
                                       c,
                                       [](float x, float y, const Noise &n) {
                                           // The comparison yields 0 or 1, so 0.1 is taken off
                                           // only on thin diagonal lines where |sin| < 0.08.
                                           return 0.8f + 0.2f * n.At(x * 2, y * 2) -
                                                  0.1f * (std::fabs(std::sin((x + y) * 0.2f)) < 0.08f);
                                       },
                                       r);
                               }});
    // Skin: almost smooth.
    p->push_back(PictureRecipe{"ag_skin.png", kSize, kSize,
                               [](Canvas *c, AssetRandom *r)
                               {
                                   Grey(
                                       c, [](float x, float y, const Noise &n) { return 0.93f + 0.07f * n.At(x, y); },
                                       r);
                               }});
    // Stone: speckles.
    p->push_back(PictureRecipe{"ag_stone.png", kSize, kSize,
                               [](Canvas *c, AssetRandom *r)
                               {
                                   Grey(
                                       c,
                                       [](float x, float y, const Noise &n)
                                       { return 0.75f + 0.2f * n.At(x * 2, y * 2) + 0.08f * n.At(x * 8, y * 8); },
                                       r);
                               }});
    // Grass: fine blades.
    p->push_back(PictureRecipe{"lv_grass.png", kSize, kSize,
                               [](Canvas *c, AssetRandom *r)
                               {
                                   Grey(
                                       c,
                                       [](float x, float y, const Noise &n) {
                                           // Noise with 2-pixel cells, plus stripes along x every
                                           // 4 pixels (2π / 1.57), their phase shifted by coarse
                                           // noise.
                                           return 0.8f + 0.12f * n.At(x * 4, y * 4) +
                                                  0.08f * std::sin(x * 1.57f + 4 * n.At(x, y));
                                       },
                                       r);
                               }});
    // Sky: faint clouds on white.
    p->push_back(PictureRecipe{
        "lv_sky.png", kSize, kSize,
        [](Canvas *c, AssetRandom *r)
        {
            Grey(
                c, [](float x, float y, const Noise &n) { return 0.9f + 0.1f * Clamp01(n.At(x, y) * 2 - 0.8f); }, r);
        }});
}

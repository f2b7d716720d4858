// picturekit.h - what the pictures share: one palette, lit from the upper
// left, and the motifs that recur from screen to screen (the four fruits, a
// leaf, a tree-folk, wooden panels, clouds, hills and captions).
#ifndef TOOLS_ASSETGEN_PICTUREKIT_H
#define TOOLS_ASSETGEN_PICTUREKIT_H

#include <string>

#include "assetgen/canvas.h"
#include "assetgen/fonttext.h"
#include "assetgen/random.h"

// The palette.
extern const Colour kSkyTop, kSkyBottom, kCloud;
extern const Colour kLeaf, kLeafDark, kLeafLight;
extern const Colour kBark, kBarkDark, kWood, kWoodLight;
extern const Colour kFruitNormal, kFruitTerminate, kFruitAbsorb, kFruitStone;
extern const Colour kGold, kCream, kInk, kWhite, kGrass, kGrassDark;
// The players' colours: red, green, yellow, magenta.
extern const Colour kPlayer[4];

enum FruitKind
{
    FRUIT_NORMAL,
    FRUIT_TERMINATE,
    FRUIT_ABSORB,
    FRUIT_STONE
};

// A shape turned by an angle (radians, clockwise on screen) about a point.
template <class Distance> struct Turned
{
    Distance shape;
    float cx, cy, angle;
    float operator()(float x, float y) const
    {
        float c = std::cos(angle), s = std::sin(angle);
        float dx = x - cx, dy = y - cy;
        return shape(cx + dx * c + dy * s, cy - dx * s + dy * c);
    }
};
template <class Distance> Turned<Distance> Turn(Distance shape, float cx, float cy, float angle)
{
    return Turned<Distance>{shape, cx, cy, angle};
}

// The bounding box of a circle.
inline Box Around(float cx, float cy, float r)
{
    return Box{(int)std::floor(cx - r - 2), (int)std::floor(cy - r - 2), (int)std::ceil(cx + r + 2),
               (int)std::ceil(cy + r + 2)};
}

// A fruit of radius r centred at (cx, cy), as on its icon.
void DrawFruit(Canvas *canvas, FruitKind kind, float cx, float cy, float r);
// A leaf from its stalk at (x, y), pointing along angle (radians, 0 = up).
void DrawLeaf(Canvas *canvas, float x, float y, float length, float angle, const Colour &colour);
// A tree-folk standing with its feet at (cx, baseY), height h, in a colour.
void DrawTreeFolk(Canvas *canvas, float cx, float baseY, float h, const Colour &colour);
// A wooden panel with a darker rim.
void DrawPanel(Canvas *canvas, float cx, float cy, float hx, float hy, float radius);
// A fluffy cloud of about the width.
void DrawCloud(Canvas *canvas, float cx, float cy, float width, AssetRandom *random);
// A sky gradient over the whole canvas with a sun at the upper left.
void DrawSky(Canvas *canvas);
// Rolling hills whose crest lies around y, in a colour.
void DrawHills(Canvas *canvas, float y, float amplitude, const Colour &colour, AssetRandom *random);
// A row of round tree crowns whose tops lie around y.
void DrawForestRow(Canvas *canvas, float y, float size, const Colour &colour, AssetRandom *random);
// A caption in the house style: cream on dark brown.
void DrawTitleText(Canvas *canvas, const std::string &text, float cx, float cy, float size);

#endif

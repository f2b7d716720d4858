// picturekit.cpp - the shared motifs.
#include "assetgen/picturekit.h"

const Colour kSkyTop = Rgb(92, 170, 235), kSkyBottom = Rgb(205, 236, 250), kCloud = Rgb(255, 255, 255);
const Colour kLeaf = Rgb(96, 178, 62), kLeafDark = Rgb(46, 118, 48), kLeafLight = Rgb(160, 214, 96);
const Colour kBark = Rgb(139, 92, 48), kBarkDark = Rgb(92, 58, 28), kWood = Rgb(170, 118, 66),
             kWoodLight = Rgb(214, 168, 108);
const Colour kFruitNormal = Rgb(224, 52, 48), kFruitTerminate = Rgb(70, 40, 84), kFruitAbsorb = Rgb(46, 132, 222),
             kFruitStone = Rgb(150, 150, 146);
const Colour kGold = Rgb(255, 201, 51), kCream = Rgb(255, 244, 214), kInk = Rgb(59, 36, 20),
             kWhite = Rgb(255, 255, 255), kGrass = Rgb(118, 190, 70), kGrassDark = Rgb(72, 140, 52);
const Colour kPlayer[4] = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(255, 255, 0), Rgb(255, 0, 255)};

void DrawFruit(Canvas *canvas, FruitKind kind, float cx, float cy, float r)
{
    // Each kind below paints a dark rim first and its lit body over it, then its own details, and
    // after the switch every kind gets the same shine. Painting is limited to a square of
    // half-side 1.3r plus the two-pixel margin that Around adds, so r = 20 gives a box from cx -
    // 28 to cx + 28.
    Box box = Around(cx, cy, r * 1.3f);
    switch (kind)
    {
    case FRUIT_NORMAL:
        // The ink disc is two pixels wider than the body and goes down first, so once the body
        // covers it only a two-pixel outline is left.
        canvas->Paint(box, Circle{cx, cy, r + 2}, Solid{kInk});
        canvas->Paint(box, Circle{cx, cy, r}, Lit{kFruitNormal, cx, cy, r});
        // The stalk runs from 0.9r above the centre, just inside the top of the body, to 1.25r
        // above it, leaning a little right. The leaf grows from near its base.
        canvas->Paint(box, Capsule{cx, cy - r * 0.9f, cx + r * 0.1f, cy - r * 1.25f, r * 0.07f}, Solid{kBarkDark});
        DrawLeaf(canvas, cx + r * 0.05f, cy - r * 1.0f, r * 0.6f, 0.9f, kLeaf);
        break;
    case FRUIT_TERMINATE:
    {
        // A ten-pointed star replaces the round body, so this kind has no ink disc. Its outline
        // comes from the next call.
        Polygon spikes = Star(cx, cy, 10, r * 1.08f, r * 0.78f, 0.0f);
        // Subtracting 2 from the star's distance grows the shape by two pixels on every side, the
        // same rim the round fruits get from r + 2.
        canvas->Paint(
            box, [&](float x, float y) { return spikes(x, y) - 2.0f; }, Solid{kInk});
        // The lit star goes over that rim. The eyes that follow are tilted by -0.4 and +0.4 rad,
        // one per side, so they mirror each other.
        canvas->Paint(box, spikes, Lit{kFruitTerminate, cx, cy, r});
        // Angry glowing eyes.
        for (float side : {-1.0f, 1.0f})
            canvas->Paint(box,
                          Turn(Ellipse{cx + side * r * 0.3f, cy - r * 0.05f, r * 0.16f, r * 0.1f}, cx + side * r * 0.3f,
                               cy - r * 0.05f, side * 0.4f),
                          Solid{Rgb(255, 90, 60)});
        break;
    }
    case FRUIT_ABSORB:
        canvas->Paint(box, Circle{cx, cy, r + 2}, Solid{kInk});
        canvas->Paint(box, Circle{cx, cy, r}, Lit{kFruitAbsorb, cx, cy, r});
        // A swirl: a spiral of short capsules.
        for (int i = 0; i < 40; i++)
        {
            // Each step turns 0.3 rad and moves 0.035r outward. With the 0.85r limit the loop
            // stops at i = 24, where r1 would be 0.875r, so the 24 capsules drawn wind 7.2 rad, a
            // little over one turn.
            float a0 = (float)i * 0.3f, a1 = (float)(i + 1) * 0.3f;
            float r0 = r * 0.07f * (float)i / 2.0f, r1 = r * 0.07f * (float)(i + 1) / 2.0f;
            if (r1 > r * 0.85f)
                break;
            canvas->Paint(box,
                          Capsule{cx + r0 * std::cos(a0), cy + r0 * std::sin(a0), cx + r1 * std::cos(a1),
                                  cy + r1 * std::sin(a1), r * 0.06f},
                          Solid{Rgb(200, 235, 255)});
        }
        break;
    case FRUIT_STONE:
        // The stone is an upright ellipse, 0.85r by r, set 0.1r low. Its rim is again two pixels
        // larger on both axes.
        canvas->Paint(box, Ellipse{cx, cy + r * 0.1f, r * 0.85f + 2, r + 2}, Solid{kInk});
        canvas->Paint(box, Ellipse{cx, cy + r * 0.1f, r * 0.85f, r}, Lit{kFruitStone, cx, cy, r});
        // The nut's cap.
        canvas->Paint(box, Ellipse{cx, cy - r * 0.55f, r * 0.8f, r * 0.38f},
                      Lit{Rgb(120, 96, 72), cx, cy - r * 0.6f, r});
        // A short stalk rises straight up from the cap, from 0.9r to 1.15r above the centre.
        canvas->Paint(box, Capsule{cx, cy - r * 0.9f, cx, cy - r * 1.15f, r * 0.08f}, Solid{kBarkDark});
        break;
    }
    // A shine at the upper left.
    canvas->Paint(box, Ellipse{cx - r * 0.38f, cy - r * 0.38f, r * 0.22f, r * 0.14f}, Solid{Colour{1, 1, 1, 0.55f}});
}

void DrawLeaf(Canvas *canvas, float x, float y, float length, float angle, const Colour &colour)
{
    float half = length / 2.0f;
    // The leaf's centre lies half its length from the stalk along the angle. Angle 0 gives (x, y -
    // half), straight up, and pi/2 gives (x + half, y), to the right.
    float cx = x + std::sin(angle) * half, cy = y - std::cos(angle) * half;
    Box box = Around(cx, cy, half + 2);
    // Turn rotates the upright ellipse about its own centre, so its long half-axis (half) points
    // along the same angle. Its half-width is 0.22 of the length.
    auto shape = Turn(Ellipse{cx, cy, length * 0.22f, half}, cx, cy, angle);
    // Growing the distance by 1.5 and painting that first in kLeafDark leaves a 1.5-pixel dark rim
    // once the lit leaf goes over it.
    canvas->Paint(
        box, [&](float px, float py) { return shape(px, py) - 1.5f; }, Solid{kLeafDark});
    canvas->Paint(box, shape, Lit{colour, cx, cy, half});
    // The vein runs from the stalk to 0.7 half past the centre, which is 85 percent of the length,
    // and is 0.8 pixels thick.
    canvas->Paint(box, Capsule{x, y, cx + std::sin(angle) * half * 0.7f, cy - std::cos(angle) * half * 0.7f, 0.8f},
                  Solid{Shade(colour, 0.7f)});
}

void DrawTreeFolk(Canvas *canvas, float cx, float baseY, float h, const Colour &colour)
{
    // All sizes are in hundredths of the height. With h = 200, u = 2, and the top crown circle
    // reaches 82u + 16u = 98u, 196 pixels above baseY, inside the box's 105u top.
    float u = h / 100.0f;
    Box box{(int)(cx - 60 * u), (int)(baseY - 105 * u), (int)(cx + 60 * u), (int)(baseY + 4)};
    // Root feet, trunk body, branch arms.
    for (float side : {-1.0f, 1.0f})
    {
        // Feet and arms are painted before the trunk. The trunk's half-width is 15u, so it covers
        // the arms' inner ends, which start 14u out.
        canvas->Paint(box, Ellipse{cx + side * 12 * u, baseY - 4 * u, 11 * u, 5 * u}, Solid{kBarkDark});
        canvas->Paint(box, Capsule{cx + side * 14 * u, baseY - 50 * u, cx + side * 34 * u, baseY - 64 * u, 4 * u},
                      Solid{kBarkDark});
        // Each arm ends in a light leaf tilted 0.8 rad outward; the side sign mirrors it.
        DrawLeaf(canvas, cx + side * 34 * u, baseY - 64 * u, 14 * u, side * 0.8f, kLeafLight);
    }
    canvas->Paint(box, RoundBox{cx, baseY - 30 * u, 15 * u, 28 * u, 10 * u}, Lit{kBark, cx, baseY - 30 * u, 28 * u});
    // Leafy crown in the player's colour mixed into the leaves.
    Colour crown = Mix(kLeaf, colour, 0.35f);
    for (int i = 0; i < 5; i++)
    {
        // The five crown circles sit at -1.2 to 1.2 rad in steps of 0.6, which puts them on an
        // arch. The middle one (a = 0) is at baseY - 82u; the outer ones are 20.5u to each side
        // and only 75.6u up.
        float a = -1.2f + 0.6f * (float)i;
        canvas->Paint(box, Circle{cx + std::sin(a) * 22 * u, baseY - 72 * u - std::cos(a) * 10 * u, 16 * u},
                      Lit{crown, cx, baseY - 80 * u, 30 * u});
    }
    // Big eyes on the trunk.
    for (float side : {-1.0f, 1.0f})
    {
        canvas->Paint(box, Circle{cx + side * 7 * u, baseY - 40 * u, 6 * u}, Solid{kWhite});
        // Each pupil sits 1u nearer the middle and 1u lower than the centre of its white.
        canvas->Paint(box, Circle{cx + side * 6 * u, baseY - 39 * u, 3 * u}, Solid{kInk});
    }
}

void DrawPanel(Canvas *canvas, float cx, float cy, float hx, float hy, float radius)
{
    Box box{(int)(cx - hx - 2), (int)(cy - hy - 2), (int)(cx + hx + 2), (int)(cy + hy + 2)};
    // The dark rim is the full box. The gradient face is inset 4 pixels, with its corner radius
    // cut by 4 but kept at least 1.
    canvas->Paint(box, RoundBox{cx, cy, hx, hy, radius}, Solid{kBarkDark});
    canvas->Paint(box, RoundBox{cx, cy, hx - 4, hy - 4, std::max(1.0f, radius - 4)},
                  Vertical{kWoodLight, kWood, cy - hy, cy + hy});
    // Wood grain.
    for (float gy = cy - hy + 12; gy < cy + hy - 8; gy += 14)
        canvas->Paint(
            box,
            [&](float x, float y)
            {
                // Each grain line is a band about 1.4 pixels thick that waves 2 pixels up and down
                // with x. Taking the max with a box inset 10 by 8 keeps only the part inside both,
                // clear of the rim. With cy = 100 and hy = 50 the lines fall at 62, 76, 90, 104,
                // 118 and 132.
                float inside = RoundBox{cx, cy, hx - 10, hy - 8, radius}(x, y);
                return std::max(inside, std::fabs(y - gy - 2.0f * std::sin(x * 0.05f)) - 0.7f);
            },
            Solid{Colour{kBark.r, kBark.g, kBark.b, 0.35f}});
}

void DrawCloud(Canvas *canvas, float cx, float cy, float width, AssetRandom *random)
{
    int puffs = 5;
    for (int i = 0; i < puffs; i++)
    {
        // Across the five puffs, t runs -0.5, -0.25, 0, 0.25, 0.5. The radius is scaled by 1 -
        // |t|, so the end puffs are half the size of a middle one, and the centres span 0.8 of the
        // width.
        float t = (float)i / (float)(puffs - 1) - 0.5f;
        float r = width * (0.16f + 0.08f * random->Unit()) * (1.0f - std::fabs(t));
        // Lifting each puff by 0.3 of its radius raises the bigger middle puffs most, which rounds
        // the cloud's top.
        float px = cx + t * width * 0.8f, py = cy - r * 0.3f;
        // Each puff gets a pale blue-grey rim two pixels wider, then its body shaded from kCloud
        // at the top to a light blue at the bottom.
        canvas->Paint(Around(px, py, r + 4), Circle{px, py, r + 2}, Solid{Colour{0.8f, 0.88f, 0.95f, 1}});
        canvas->Paint(Around(px, py, r), Circle{px, py, r}, Vertical{kCloud, Rgb(226, 238, 248), py - r, py + r});
    }
}

void DrawSky(Canvas *canvas)
{
    // The sun's x and y both come from the height, so it keeps its place near the top-left corner
    // whatever the width. h = 600 gives a sun of radius 54 at (96, 84) with a halo three times as
    // wide.
    float h = (float)canvas->Height();
    canvas->Paint(Everywhere(), Vertical{kSkyTop, kSkyBottom, 0, h * 0.8f});
    float sr = h * 0.09f;
    canvas->Paint(Around(h * 0.16f, h * 0.14f, sr * 3), Circle{h * 0.16f, h * 0.14f, sr * 3},
                  SoftDisc{Colour{1, 0.97f, 0.8f, 0.6f}, h * 0.16f, h * 0.14f, sr * 3});
    canvas->Paint(Around(h * 0.16f, h * 0.14f, sr), Circle{h * 0.16f, h * 0.14f, sr}, Solid{Rgb(255, 246, 196)});
}

void DrawHills(Canvas *canvas, float y, float amplitude, const Colour &colour, AssetRandom *random)
{
    // Two random phases shift the two sine waves, so each call gives a different crest. The
    // weights 0.6 and 0.4 add to 1, which keeps the crest within amplitude of y. The waves repeat
    // about every 785 and 299 pixels.
    float p1 = random->Range(0, 6.28f), p2 = random->Range(0, 6.28f);
    float w = (float)canvas->Width(), h = (float)canvas->Height();
    auto crest = [=](float x)
    { return y - amplitude * (0.6f * std::sin(x * 0.008f + p1) + 0.4f * std::sin(x * 0.021f + p2)); };
    // crest(x) - py is negative below the crest, so everything from the crest down to the bottom
    // edge is filled. The box starts two pixels above the highest the crest can reach.
    canvas->Paint(
        Box{0, (int)(y - amplitude - 2), (int)w, (int)h}, [&](float x, float py) { return crest(x) - py; },
        Vertical{Shade(colour, 1.1f), Shade(colour, 0.8f), y - amplitude, h});
}

void DrawForestRow(Canvas *canvas, float y, float size, const Colour &colour, AssetRandom *random)
{
    float w = (float)canvas->Width(), h = (float)canvas->Height();
    // This solid strip below y + 0.6 size is painted first and fills the ground under the crowns.
    canvas->Paint(
        Box{0, (int)(y + size * 0.5f), (int)w, (int)h}, [&](float, float py) { return y + size * 0.6f - py; },
        Solid{Shade(colour, 0.75f)});
    // The step is a random 0.55 to 0.8 of size, and x runs from half a size left of the edge to a
    // size past the right, so crowns run off both sides. Size 40 gives steps of 22 to 32 pixels.
    for (float x = -size * 0.5f; x < w + size; x += size * random->Range(0.55f, 0.8f))
    {
        float r = size * random->Range(0.45f, 0.6f);
        // Each crown's centre is its own radius below y, jittered by up to 0.15 size, so its top
        // lies near y.
        float cy = y + r + random->Range(-size * 0.15f, size * 0.15f);
        // A darker disc 1.5 pixels larger is painted under each crown as its rim.
        canvas->Paint(Around(x, cy, r + 2), Circle{x, cy, r + 1.5f}, Solid{Shade(colour, 0.6f)});
        canvas->Paint(Around(x, cy, r), Circle{x, cy, r}, Lit{colour, x, cy, r});
    }
}

void DrawTitleText(Canvas *canvas, const std::string &text, float cx, float cy, float size)
{
    CaptionStyle style;
    style.size = size;
    style.fill = kCream;
    style.outline = kInk;
    // The outline grows with the size but is never thinner than 2: size 48 gives 4, size 18 gives
    // 2.
    style.outlineWidth = std::max(2.0f, size / 12.0f);
    DrawCaption(canvas, text, cx, cy, style);
}

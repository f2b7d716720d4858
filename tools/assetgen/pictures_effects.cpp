// pictures_effects.cpp - the shadow, the effects' sprites (world size = pixel
// size x the effect's scale of 0.2 to 1.0), the turn-end captions and the
// emoticons. Pictures the game tints (Tile, Grow_Light, the butterflies) are
// white or light grey so that the tint shows true.
#include "assetgen/picturekit.h"
#include "assetgen/pictures.h"

namespace
{
// Burst, the collision marker and FireCracker measure angles clockwise from straight up, using
// (sin a, -cos a). Puffs and Swirl use (cos a, sin a).
const float kTau = 6.2831853f;

void Shadow(Canvas *c, AssetRandom *)
{
    // The width is taken as the diameter, so 64 gives a disc of radius 32 centred at (32, 32).
    float r = (float)c->Width() / 2.0f;
    c->Paint(Circle{r, r, r}, SoftDisc{Colour{0.05f, 0.04f, 0.03f, 0.9f}, r, r, r});
}

// A cluster of soft puffs.
void Puffs(Canvas *c, AssetRandom *random, const Colour &colour, int count)
{
    float s = (float)c->Width();
    for (int i = 0; i < count; i++)
    {
        // Each puff takes a random direction and a distance up to 0.2s from the middle, with a
        // radius from 0.15s to 0.28s, so it reaches at most 0.48s out. For s = 64 that is d up to
        // 12.8 and r from 9.6 to 17.9. There are three draws per puff, in this order.
        float a = random->Range(0, kTau), d = random->Range(0, s * 0.2f);
        float x = s / 2 + std::cos(a) * d, y = s / 2 + std::sin(a) * d, r = random->Range(s * 0.15f, s * 0.28f);
        c->Paint(Around(x, y, r), Circle{x, y, r}, SoftDisc{colour, x, y, r});
    }
}

// Rays from the centre with a glowing core.
void Burst(Canvas *c, AssetRandom *random, const Colour &core, const Colour &rays, int count)
{
    float s = (float)c->Width(), m = s / 2;
    for (int i = 0; i < count; i++)
    {
        // Rays are spread evenly over a full turn and each is nudged by up to 0.15 rad; count 10
        // puts them about 0.63 rad apart.
        float a = (float)i * kTau / (float)count + random->Range(-0.15f, 0.15f);
        // Lengths of 0.3s to 0.47s reach 19 to 30 pixels on a 64 canvas, inside its 32-pixel half.
        float len = s * random->Range(0.3f, 0.47f);
        c->Paint(Capsule{m, m, m + std::sin(a) * len, m - std::cos(a) * len, s * 0.03f}, Solid{rays});
    }
    // The core is painted last, so its soft disc covers the rays' roots.
    c->Paint(Circle{m, m, s * 0.3f}, SoftDisc{core, m, m, s * 0.3f});
}

// Four-pointed sparkles scattered around.
void Sparkles(Canvas *c, AssetRandom *random, const Colour &colour, int count)
{
    float s = (float)c->Width();
    for (int i = 0; i < count; i++)
    {
        // Centres are kept 0.15s in from each edge, and radii run from 0.06s to 0.16s.
        float x = random->Range(s * 0.15f, s * 0.85f), y = random->Range(s * 0.15f, s * 0.85f);
        float r = random->Range(s * 0.06f, s * 0.16f);
        Polygon star = Star(x, y, 4, r, r * 0.3f, 0);
        // A halo of 1.5r at alpha 0.5 goes under each star. Its box of 2r leaves a margin round
        // it.
        c->Paint(Around(x, y, r * 2), Circle{x, y, r * 1.5f},
                 SoftDisc{Colour{colour.r, colour.g, colour.b, 0.5f}, x, y, r * 1.5f});
        c->Paint(Around(x, y, r), star, Solid{colour});
    }
}

void Swirl(Canvas *c, const Colour &colour)
{
    float s = (float)c->Width(), m = s / 2;
    c->Paint(Circle{m, m, m}, SoftDisc{Colour{colour.r, colour.g, colour.b, 0.6f}, m, m, m});
    for (int arm = 0; arm < 3; arm++)
        for (int i = 0; i < 30; i++)
        {
            // The three arms start a third of a turn apart. Each of their 30 segments turns 0.12
            // rad and steps inward by 1/30 of 0.85m, so an arm winds 3.6 rad from 0.85m to the
            // centre (27.2 to 0 on a 64 canvas).
            float a0 = (float)arm * kTau / 3 + (float)i * 0.12f, a1 = a0 + 0.12f;
            float r0 = m * 0.85f * (1 - (float)i / 30), r1 = m * 0.85f * (1 - (float)(i + 1) / 30);
            // The thickness is 0.035s times 1 - i/40, so it never reaches zero: the last segment
            // keeps 11/40 of it. The colour mixes toward white as i grows.
            c->Paint(Capsule{m + r0 * std::cos(a0), m + r0 * std::sin(a0), m + r1 * std::cos(a1), m + r1 * std::sin(a1),
                             s * 0.035f * (1 - (float)i / 40)},
                     Solid{Mix(colour, kWhite, (float)i / 30)});
        }
}

void ButterFly(Canvas *c, bool open)
{
    float s = (float)c->Width(), m = s / 2;
    Colour wing = Rgb(250, 250, 250), edge = Rgb(150, 150, 150);
    // Closed wings are the open ones squeezed to 0.45 of their width and pulled toward the body by
    // the same factor. ButterFly0 and ButterFly1 use the two settings.
    float spread = open ? 1.0f : 0.45f;
    for (float side : {-1.0f, 1.0f})
    {
        float wx = m + side * s * 0.24f * spread;
        // Each wing is an edge ellipse with a wing ellipse over it, its half-width two pixels less
        // and 0.02s shorter, which leaves a grey border. On 32 pixels the open upper wing sits 7.7
        // pixels from the middle, the closed one 3.5.
        c->Paint(Ellipse{wx, m - s * 0.1f, s * 0.2f * spread + 1, s * 0.22f}, Solid{edge});
        c->Paint(Ellipse{wx, m - s * 0.1f, s * 0.2f * spread - 1, s * 0.2f}, Solid{wing});
        c->Paint(Ellipse{m + side * s * 0.17f * spread, m + s * 0.18f, s * 0.13f * spread + 1, s * 0.14f}, Solid{edge});
        c->Paint(Ellipse{m + side * s * 0.17f * spread, m + s * 0.18f, s * 0.13f * spread - 1, s * 0.12f}, Solid{wing});
    }
    // The body is painted last, over the wings' inner edges.
    c->Paint(Capsule{m, m - s * 0.25f, m, m + s * 0.3f, s * 0.05f}, Solid{Rgb(90, 90, 90)});
}

// A caption on a ribbon, for the turn-end pictures.
void Banner(Canvas *c, const std::string &text, const Colour &ribbon)
{
    float w = (float)c->Width(), h = (float)c->Height();
    // The ink ribbon is inset 4 pixels and its face 8, so 4 pixels of ink show all round. With h =
    // 100 the ribbon is 64 tall and the text size is 42.
    c->Paint(RoundBox{w / 2, h / 2, w / 2 - 4, h * 0.32f, h * 0.15f}, Solid{kInk});
    c->Paint(RoundBox{w / 2, h / 2, w / 2 - 8, h * 0.32f - 4, h * 0.13f},
             Vertical{Shade(ribbon, 1.2f), Shade(ribbon, 0.85f), h * 0.2f, h * 0.8f});
    CaptionStyle style;
    style.size = h * 0.42f;
    style.fill = kCream;
    style.outline = kInk;
    style.outlineWidth = 3;
    DrawCaption(c, text, w / 2, h / 2, style);
}

// A round face on a speech bubble.
void Emoticon(Canvas *c, int mood)
{
    float s = (float)c->Width(), m = s / 2;
    Polygon tail;
    // xy holds x, y pairs for a triangle. Its base lies 0.3s below the middle and its tip reaches
    // row s - 1, left of centre. It is painted before the bubble, so the bubble hides its base.
    tail.xy = {m - s * 0.1f, m + s * 0.3f, m + s * 0.05f, m + s * 0.3f, m - s * 0.2f, s - 1};
    c->Paint(tail, Solid{kInk});
    // The bubble's ink rim is 0.04s wide, about 2 pixels at size 48; the face inside has radius
    // 0.3s, 14.4 pixels.
    c->Paint(Circle{m, m - s * 0.04f, s * 0.44f}, Solid{kInk});
    c->Paint(Circle{m, m - s * 0.04f, s * 0.4f}, Solid{kCream});
    // mood is the index into the moods list at the end of AddEffectPictures.
    Colour face = mood == 2 ? Rgb(150, 100, 50) : kGold;
    float fy = m - s * 0.04f, r = s * 0.3f;
    c->Paint(Circle{m, fy, r}, Lit{face, m, fy, r});
    // Mood 2 alone gets the brown face and three stacked ellipses, each 0.2r narrower and 0.32r
    // higher. It returns before the eyes and mouth.
    if (mood == 2)
    {
        // A coiled heap.
        for (int i = 0; i < 3; i++)
            c->Paint(Ellipse{m, fy + r * 0.35f - (float)i * r * 0.32f, r * (0.75f - 0.2f * (float)i), r * 0.2f},
                     Lit{Rgb(120, 80, 40), m, fy, r});
        return;
    }
    for (float side : {-1.0f, 1.0f})
    {
        // Mood 3 draws strokes for eyes, rising toward the middle, instead of round ones.
        if (mood == 3)
            c->Paint(Capsule{m + side * r * 0.55f, fy - r * 0.2f, m + side * r * 0.25f, fy - r * 0.32f, 1.5f},
                     Solid{kInk});
        else
            c->Paint(Circle{m + side * r * 0.38f, fy - r * 0.22f, r * 0.12f}, Solid{kInk});
    }
    if (mood == 1) // sorry: a frown and a tear
    {
        // The max of two distances keeps only points inside both. Here that is a ring of radius
        // 0.4r, 3 pixels thick, centred 0.7r below the face's centre, cut to its part below fy +
        // 0.45r.
        c->Paint(
            [&](float x, float y)
            { return std::max(std::fabs(Len(x - m, y - fy - r * 0.7f) - r * 0.4f) - 1.5f, fy + r * 0.45f - y + 0.0f); },
            Solid{kInk});
        c->Paint(Ellipse{m + r * 0.45f, fy + r * 0.1f, r * 0.1f, r * 0.16f}, Solid{Rgb(90, 170, 240)});
    }
    else // hi and laughter: a smile, open for laughter
    {
        // The smile is the part of a 3-pixel ring of radius 0.55r about the face's centre that
        // lies below fy + 0.1r.
        auto smile = [&](float x, float y)
        { return std::max(std::fabs(Len(x - m, y - fy) - r * 0.55f) - 1.5f, fy + r * 0.1f - y); };
        // For mood 3 the same cut of the whole disc is filled dark red first, so the ink smile
        // outlines an open mouth.
        if (mood == 3)
            c->Paint([&](float x, float y) { return std::max(Len(x - m, y - fy) - r * 0.55f, fy + r * 0.1f - y); },
                     Solid{Rgb(160, 40, 40)});
        c->Paint(smile, Solid{kInk});
    }
}

PictureRecipe Sized(const char *path, int size, std::function<void(Canvas *, AssetRandom *)> draw)
{
    return PictureRecipe{path, size, size, draw};
}
} // namespace

// Each recipe is drawn with a generator started from its own path, so adding or reordering entries
// does not change another picture's random draws.
void AddEffectPictures(std::vector<PictureRecipe> *p)
{
    p->push_back(Sized("Shadow.png", 64, Shadow));
    p->push_back(Sized("Effect/Smoke.png", 64,
                       [](Canvas *c, AssetRandom *r) {
                           Puffs(c, r, Colour{0.85f, 0.85f, 0.82f, 0.7f}, 7);
                       }));
    p->push_back(Sized("Effect/Absorb.png", 64, [](Canvas *c, AssetRandom *) { Swirl(c, kFruitAbsorb); }));
    p->push_back(Sized("Effect/ButterFly0.png", 32, [](Canvas *c, AssetRandom *) { ButterFly(c, true); }));
    p->push_back(Sized("Effect/ButterFly1.png", 32, [](Canvas *c, AssetRandom *) { ButterFly(c, false); }));
    p->push_back(Sized("Effect/piloeffet.png", 64, [](Canvas *c, AssetRandom *r) { Sparkles(c, r, kGold, 6); }));
    p->push_back(
        Sized("Effect/piloeffet2.png", 64, [](Canvas *c, AssetRandom *r) { Sparkles(c, r, Rgb(255, 250, 210), 9); }));
    p->push_back(Sized("Effect/tumboeffect.png", 64,
                       [](Canvas *c, AssetRandom *r)
                       {
                           // Seven leaves fan out from the centre, one every 2pi/7 rad with up to
                           // 0.2 rad of jitter and lengths of 14 to 24, in alternating colours.
                           for (int i = 0; i < 7; i++)
                               DrawLeaf(c, 32, 32, r->Range(14, 24), (float)i * kTau / 7 + r->Range(-0.2f, 0.2f),
                                        i % 2 ? kLeaf : kLeafLight);
                       }));
    p->push_back(Sized("Effect/tumboeffect2.png", 64,
                       [](Canvas *c, AssetRandom *r)
                       {
                           // Five leaves with stalks at random spots, y from 24 to 52, point
                           // within 1.5 rad either side of up.
                           for (int i = 0; i < 5; i++)
                               DrawLeaf(c, r->Range(16, 48), r->Range(24, 52), r->Range(12, 20), r->Range(-1.5f, 1.5f),
                                        kLeafLight);
                       }));
    p->push_back(Sized("Effect/Fruit_Terminate0.png", 64,
                       [](Canvas *c, AssetRandom *r) { Burst(c, r, Rgb(255, 120, 60), Rgb(110, 60, 130), 10); }));
    p->push_back(Sized("Effect/Fruit_Terminate1.png", 64,
                       [](Canvas *c, AssetRandom *r)
                       {
                           Puffs(c, r, Colour{0.3f, 0.2f, 0.35f, 0.8f}, 8);
                           Sparkles(c, r, Rgb(255, 150, 80), 4);
                       }));
    p->push_back(Sized("Effect/Fruit_Terminate.png", 64,
                       [](Canvas *c, AssetRandom *r) { Burst(c, r, Rgb(255, 160, 80), Rgb(90, 50, 110), 12); }));
    p->push_back(Sized("Effect/Indecate_FruitCollision.png", 64,
                       [](Canvas *c, AssetRandom *)
                       {
                           c->Paint(Ring{32, 32, 26, 3.5f}, Solid{kGold});
                           c->Paint(Ring{32, 32, 14, 2.5f}, Solid{Colour{1, 0.85f, 0.3f, 0.8f}});
                           // Four ticks at up, right, down and left, each running from radius 18
                           // to 30.
                           for (int i = 0; i < 4; i++)
                           {
                               float a = (float)i * kTau / 4;
                               c->Paint(Capsule{32 + std::sin(a) * 18, 32 - std::cos(a) * 18, 32 + std::sin(a) * 30,
                                                32 - std::cos(a) * 30, 2},
                                        Solid{kGold});
                           }
                       }));
    p->push_back(Sized("Effect/Grow_Light.png", 64,
                       [](Canvas *c, AssetRandom *r)
                       {
                           c->Paint(Circle{32, 32, 32}, SoftDisc{kWhite, 32, 32, 32});
                           Sparkles(c, r, kWhite, 4);
                       }));
    p->push_back(Sized("Effect/Grow_Smoke.png", 64,
                       [](Canvas *c, AssetRandom *r) {
                           Puffs(c, r, Colour{0.75f, 0.9f, 0.65f, 0.7f}, 7);
                       }));
    p->push_back(
        Sized("Effect/Title.png", 64, [](Canvas *c, AssetRandom *r) { Sparkles(c, r, Rgb(255, 255, 230), 5); }));
    p->push_back(Sized(
        "Effect/FireCracker.png", 64,
        [](Canvas *c, AssetRandom *r)
        {
            const Colour colours[4] = {Rgb(255, 90, 80), kGold, Rgb(110, 220, 255), Rgb(255, 120, 230)};
            for (int i = 0; i < 16; i++)
            {
                // Sixteen spokes, 22.5 degrees apart, start 8 pixels out and end 18 to 30 out.
                // Colours cycle through the four, and each tip's dot takes the next colour in the
                // cycle.
                float a = (float)i * kTau / 16, len = r->Range(18, 30);
                c->Paint(Capsule{32 + std::sin(a) * 8, 32 - std::cos(a) * 8, 32 + std::sin(a) * len,
                                 32 - std::cos(a) * len, 1.6f},
                         Solid{colours[i % 4]});
                c->Paint(Circle{32 + std::sin(a) * len, 32 - std::cos(a) * len, 2.5f}, Solid{colours[(i + 1) % 4]});
            }
        }));
    p->push_back(Sized("Effect/Tile.png", 64,
                       [](Canvas *c, AssetRandom *)
                       {
                           // A light grey square with 8-pixel corners under a white one inset 6
                           // pixels leaves a grey border.
                           c->Paint(RoundBox{32, 32, 31, 31, 8}, Solid{Rgb(235, 235, 235)});
                           c->Paint(RoundBox{32, 32, 25, 25, 5}, Solid{kWhite});
                       }));
    p->push_back(Sized("Effect/Turn.png", 64,
                       [](Canvas *c, AssetRandom *)
                       {
                           Polygon arrow;
                           // Seven x, y pairs: the tip at (32, 60), the head's corners at 6 and 58
                           // on y = 30, and a shaft 24 wide running up to y = 4, so the arrow
                           // points down.
                           arrow.xy = {32, 60, 6, 30, 20, 30, 20, 4, 44, 4, 44, 30, 58, 30};
                           // The polygon's distance minus 2.5, in ink, gives a 2.5-pixel outline
                           // under the gradient fill, which runs from yellow at the top to orange
                           // at the tip.
                           c->Paint([&](float x, float y) { return arrow(x, y) - 2.5f; }, Solid{kInk});
                           c->Paint(arrow, Vertical{Rgb(255, 236, 120), Rgb(240, 160, 20), 4, 60});
                       }));
    for (int i = 1; i <= 3; i++)
    {
        std::string path = "Effect/Fail" + std::to_string(i) + ".png";
        p->push_back(Sized(path.c_str(), 64,
                           [i](Canvas *c, AssetRandom *r) {
                               // i = 1, 2, 3 gives 6, 8 and 10 puffs at alpha 0.6, 0.45 and 0.3. i
                               // is captured by value, so each lambda keeps its own.
                               Puffs(c, r, Colour{0.55f, 0.55f, 0.55f, 0.75f - 0.15f * (float)i}, 4 + 2 * i);
                           }));
    }

    struct Caption
    {
        const char *path, *text;
        Colour ribbon;
    };
    const Caption captions[] = {
        {"Decision/Nice.png", "Nice!", kLeaf},
        {"Decision/TimeOver.png", "Time Over", Rgb(230, 140, 40)},
        {"Decision/Shit.png", "Oops!", Rgb(150, 100, 60)},
        {"Decision/BingGo.png", "Bingo!", kGold},
        {"Decision/WorldTimeOver.png", "World Time Over", Rgb(200, 90, 40)},
        {"Decision/Win.png", "You Win!", Rgb(240, 180, 30)},
        {"Decision/Lose.png", "You Lose", Rgb(110, 110, 150)},
        {"Decision/Draw.png", "Draw", Rgb(90, 150, 200)},
        {"Decision/Foul.png", "Foul!", Rgb(220, 60, 60)},
        {"Decision/Ouch.png", "Ouch!", Rgb(200, 80, 120)},
    };
    for (const Caption &caption : captions)
    {
        std::string text = caption.text;
        Colour ribbon = caption.ribbon;
        // Texts longer than ten characters get a wider canvas: World Time Over (15 characters)
        // gets 420, Time Over (9) gets 300.
        int width = text.size() > 10 ? 420 : 300;
        // text and ribbon are copied into the lambda because captions is local to this function,
        // while the drawing runs later from the recipe.
        p->push_back(PictureRecipe{caption.path, width, 100,
                                   [text, ribbon](Canvas *c, AssetRandom *) { Banner(c, text, ribbon); }});
    }
    const char *moods[4] = {"Emoticon/Hi.png", "Emoticon/Sorry.png", "Emoticon/Shit.png", "Emoticon/Kaka.png"};
    for (int mood = 0; mood < 4; mood++)
        p->push_back(Sized(moods[mood], 48, [mood](Canvas *c, AssetRandom *) { Emoticon(c, mood); }));
}

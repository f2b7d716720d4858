// pictures_screens.cpp - the full-screen pictures (800 x 600) and the
// title's moving layers. Screen positions below are pixels from the top left;
// the screens place their parts at interface (x, y), which is pixel
// (400 - x, 300 - y).
#include "assetgen/picturekit.h"
#include "assetgen/pictures.h"

namespace
{
const int kW = 800, kH = 600;

void Landscape(Canvas *c, AssetRandom *r, float horizon)
{
    DrawSky(c);
    for (int i = 0; i < 4; i++)
        DrawCloud(c, r->Range(200, 780), r->Range(40, horizon - 160), r->Range(110, 190), r);
    DrawHills(c, horizon - 60, 30, Rgb(140, 196, 120), r);
    DrawForestRow(c, horizon - 40, 60, kLeafDark, r);
    DrawHills(c, horizon + 40, 14, kGrass, r);
}

// Title: the sky behind everything.
void TitleSky(Canvas *c, AssetRandom *r)
{
    DrawSky(c);
    for (int i = 0; i < 6; i++)
        DrawCloud(c, r->Range(150, 780), r->Range(60, 420), r->Range(120, 220), r);
    DrawHills(c, 520, 30, Rgb(150, 200, 135), r);
}

// Title: the near forest; it starts over the whole screen and slides down
// until only its top 42 rows show at the bottom.
void NearForest(Canvas *c, AssetRandom *r)
{
    DrawForestRow(c, 4, 70, kLeaf, r);
    DrawForestRow(c, 60, 90, kLeafDark, r);
    c->Paint(
        Box{0, 140, kW, kH}, [](float, float y) { return 160 - y; }, Vertical{kGrassDark, Rgb(40, 90, 40), 140, 600});
    for (int i = 0; i < 40; i++)
    {
        float x = r->Range(0, kW), y = r->Range(200, 590);
        c->Paint(Around(x, y, 30), Circle{x, y, r->Range(14, 30)},
                 Solid{Colour{kLeafDark.r, kLeafDark.g, kLeafDark.b, 0.6f}});
    }
}

// Title: the big tree, 800 x 1200, whose upper half shows at rest: a
// drooping canopy across the top, branches under it and a vine down to each
// menu button (fruit centres at (570, 120), (270, 190), (620, 260) and
// (180, 330) in the picture). The game's name lies across the trunk in the
// lower half, which shows when the slide begins (picture row 930 at screen
// row 330), so that the trunk, drawn over the near forest, never hides it.
void BigTree(Canvas *c, AssetRandom *r)
{
    // Trunk, wider at the roots, with grooves.
    auto trunk = [](float x, float y) {
        float t = Clamp01((y - 120) / 1080);
        float half = 48 + 30 * t + 60 * Clamp01((y - 1060) / 140) * Clamp01((y - 1060) / 140);
        float centre = 400 + 14 * std::sin(y * 0.006f);
        return std::fabs(x - centre) - half;
    };
    c->Paint(Box{220, 100, 580, 1200}, [&](float x, float y) { return trunk(x, y) - 3; }, Solid{kBarkDark});
    c->Paint(Box{220, 100, 580, 1200}, trunk,
             [](float x, float) { return Shade(kBark, 1.2f - 0.45f * Clamp01((x - 330) / 140)); });
    for (float gx = -30; gx <= 30; gx += 15)
        c->Paint(Box{220, 140, 580, 1200}, [gx](float x, float y) {
            return std::fabs(x - 400 - gx * (1 + (y - 140) / 1200) - 14 * std::sin(y * 0.006f)) - 2.0f;
        },
                 Solid{Colour{kBarkDark.r, kBarkDark.g, kBarkDark.b, 0.45f}});
    // Branches curving out and up into the canopy, two a side.
    for (float side : {-1.0f, 1.0f})
        for (int k = 0; k < 2; k++)
        {
            float y0 = 200 + 70 * (float)k, reach = 320 - 110 * (float)k;
            float px = 400, py = y0;
            for (int s = 1; s <= 8; s++)
            {
                float t = (float)s / 8;
                float x = 400 + side * reach * t, y = y0 - (y0 - 80) * (1 - (1 - t) * (1 - t));
                c->Paint(Around((px + x) / 2, (py + y) / 2, 60), Capsule{px, py, x, y, 16 * (1 - 0.7f * t)},
                         Solid{Shade(kBark, 0.9f)});
                px = x;
                py = y;
            }
        }
    // Vines down to the menu buttons, each with a pair of leaves.
    const float buttons[4][2] = {{570, 120}, {270, 190}, {620, 260}, {180, 330}};
    for (const auto &b : buttons)
    {
        float px = b[0], py = 60;
        for (float y = 70; y <= b[1] - 46; y += 10)
        {
            float x = b[0] + 4 * std::sin(y * 0.08f);
            c->Paint(Around(x, y, 10), Capsule{px, py, x, y, 2.5f}, Solid{kLeafDark});
            px = x;
            py = y;
        }
        DrawLeaf(c, b[0], b[1] - 62, 20, 1.1f, kLeafLight);
        DrawLeaf(c, b[0], b[1] - 54, 18, -1.0f, kLeaf);
    }
    DrawTitleText(c, "PiloTumbo", 400, 930, 96);
    // The canopy: a drooping cloud of leaf clumps across the top.
    for (int layer = 0; layer < 2; layer++)
        for (int i = 0; i < 30; i++)
        {
            float x = -20 + 840 * (float)i / 29 + r->Range(-12, 12);
            float droop = (x - 400) / 400;
            float y = 20 + 55 * droop * droop + r->Range(-10, 20) + 30 * (float)layer;
            float rad = r->Range(38, 58) - 10 * (float)layer;
            Colour leaf = layer ? (i % 3 ? kLeaf : kLeafLight) : kLeafDark;
            c->Paint(Around(x, y, rad + 3), Circle{x, y, rad + 2}, Solid{Shade(kLeafDark, 0.75f)});
            c->Paint(Around(x, y, rad), Circle{x, y, rad}, Lit{leaf, x, y, rad});
        }
}

void Logo(Canvas *c, AssetRandom *r)
{
    c->Paint(Everywhere(), Vertical{Rgb(250, 246, 230), Rgb(225, 240, 210), 0, kH});
    for (int i = 0; i < 16; i++)
    {
        float a = (float)i * 6.2831853f / 16;
        DrawLeaf(c, 400 + std::sin(a) * 150, 250 - std::cos(a) * 150, 46, a, i % 2 ? kLeaf : kLeafLight);
    }
    DrawTreeFolk(c, 400, 320, 150, kPlayer[1]);
    DrawTitleText(c, "PiloTumbo", 400, 440, 84);
    CaptionStyle small;
    small.size = 22;
    small.fill = kInk;
    small.outline = Colour{1, 1, 1, 0.8f};
    DrawCaption(c, "made with the Gelvane engine", 400, 520, small);
    (void)r;
}

void Loading(Canvas *c, AssetRandom *r)
{
    Landscape(c, r, 380);
    for (int p = 0; p < 4; p++)
        DrawTreeFolk(c, 190 + 140 * (float)p, 520, 120, kPlayer[p]);
    DrawTitleText(c, "PiloTumbo", 400, 120, 80);
    DrawTitleText(c, "Loading...", 400, 570, 32);
}

// Credits: the project and its roles; the hot spot at the lower right
// (pixel (740, 530)) sits by a wooden sign.
void Credit(Canvas *c, AssetRandom *r)
{
    Landscape(c, r, 470);
    DrawPanel(c, 360, 270, 260, 230, 30);
    DrawTitleText(c, "PiloTumbo", 360, 90, 60);
    const char *roles[] = {"Game design",         "Programming",     "Gelvane engine",
                           "Pictures and models", "Sound and music", "Testing"};
    CaptionStyle style;
    style.size = 28;
    style.fill = kCream;
    style.outline = kInk;
    style.outlineWidth = 2.5f;
    for (int i = 0; i < 6; i++)
        DrawCaption(c, roles[i], 360, 165 + 52 * (float)i, style);
    style.size = 20;
    DrawCaption(c, "the PiloTumbo team", 360, 470, style);
    c->Paint(Capsule{740, 545, 740, 598, 6}, Solid{kBarkDark});
    DrawPanel(c, 740, 530, 50, 24, 10);
    DrawFruit(c, FRUIT_NORMAL, 740, 530, 14);
}

void ScoreBoard(Canvas *c, AssetRandom *r)
{
    Landscape(c, r, 560);
    DrawPanel(c, 400, 300, 340, 260, 34);
    DrawTitleText(c, "Score", 400, 40, 44);
    // Rows at pixel y 110 (player 1) to 470 (player 4), segments from x 256 to 640.
    for (int row = 0; row < 4; row++)
    {
        float y = 110 + 120 * (float)row;
        c->Paint(RoundBox{448, y, 206, 22, 10}, Solid{Colour{0.23f, 0.14f, 0.08f, 0.6f}});
        c->Paint(Circle{140, y, 28}, Solid{kInk});
        c->Paint(Circle{140, y, 24}, Lit{kPlayer[row], 140, y, 24});
        DrawTitleText(c, std::to_string(row + 1) + "P", 140, y, 22);
    }
}

void RoomBackground(Canvas *c, AssetRandom *r)
{
    Landscape(c, r, 330);
    // Behind the four player slots.
    DrawPanel(c, 225, 350, 205, 225, 30);
    DrawTitleText(c, "PiloTumbo", 225, 70, 54);
    // The map preview (7 x 7 markers 20 apart around (615, 380)) between its arrows.
    DrawPanel(c, 615, 380, 95, 95, 20);
    c->Paint(RoundBox{615, 380, 78, 78, 10}, Solid{kGrass});
}

// Opening 1 to 9: a seed sprouting into a tree-folk, one step per picture.
void OpeningGrowth(Canvas *c, AssetRandom *r, int step)
{
    AssetRandom scene("Opening/growth"); // one landscape under every step
    Landscape(c, &scene, 430);
    (void)r;
    float t = (float)(step - 1) / 8.0f;
    float ground = 500;
    if (step <= 3)
    {
        c->Paint(Ellipse{400, ground - 10, 18, 12}, Lit{Rgb(150, 100, 50), 400, ground - 10, 14});
        if (step >= 2)
            c->Paint(Capsule{400, ground - 18, 400, ground - 18 - 20 * (float)(step - 1), 3}, Solid{kLeaf});
        if (step == 3)
        {
            DrawLeaf(c, 400, ground - 50, 24, -0.9f, kLeafLight);
            DrawLeaf(c, 400, ground - 50, 24, 0.9f, kLeafLight);
        }
    }
    else
    {
        DrawTreeFolk(c, 400, ground, 60 + 180 * t, kPlayer[(step - 4) % 4]);
    }
    for (int i = 0; i < step; i++)
        c->Paint(Around(300 + 25 * (float)i, 560, 6), Circle{300 + 25 * (float)i, 560, 5}, Solid{kGold});
}

// Opening 10 to 12: story panels.
void OpeningStory(Canvas *c, AssetRandom *r, int panel)
{
    Landscape(c, r, 420);
    if (panel == 10)
    {
        for (int p = 0; p < 4; p++)
            DrawTreeFolk(c, 160 + 160 * (float)p, 540 - 20 * (float)(p % 2), 150, kPlayer[p]);
    }
    else if (panel == 11)
    {
        c->Paint(Box{340, 150, 460, 600}, RoundBox{400, 420, 40, 240, 20}, Lit{kBark, 400, 400, 60});
        for (int i = 0; i < 9; i++)
        {
            float a = (float)i * 0.7f;
            c->Paint(Around(400 + std::sin(a) * 150, 160 + std::cos(a) * 40, 100),
                     Circle{400 + std::sin(a) * 150, 160 + std::cos(a) * 40, 90}, Lit{kLeaf, 400, 160, 160});
        }
        const FruitKind kinds[4] = {FRUIT_NORMAL, FRUIT_TERMINATE, FRUIT_ABSORB, FRUIT_STONE};
        for (int i = 0; i < 4; i++)
            DrawFruit(c, kinds[i], 220 + 120 * (float)i + (i > 1 ? 120 : 0), 300 + 60 * (float)(i % 2), 26);
    }
    else
    {
        DrawTreeFolk(c, 250, 540, 170, kPlayer[0]);
        DrawTreeFolk(c, 550, 540, 170, kPlayer[3]);
        DrawFruit(c, FRUIT_NORMAL, 400, 330, 24);
        DrawTitleText(c, "PiloTumbo", 400, 120, 100);
    }
}

PictureRecipe Screen(const std::string &path, std::function<void(Canvas *, AssetRandom *)> draw)
{
    return PictureRecipe{path, kW, kH, draw};
}
} // namespace

void AddScreenPictures(std::vector<PictureRecipe> *p)
{
    p->push_back(Screen("Logo/Logo.png", Logo));
    p->push_back(Screen("Loading/Loading.png", Loading));
    p->push_back(Screen("Credit/Credit.png", Credit));
    for (int i = 1; i <= 12; i++)
        p->push_back(Screen("Opening/" + std::to_string(i) + ".png",
                            [i](Canvas *c, AssetRandom *r)
                            {
                                if (i <= 9)
                                    OpeningGrowth(c, r, i);
                                else
                                    OpeningStory(c, r, i);
                            }));
    p->push_back(Screen("Title/Sky.png", TitleSky));
    p->push_back(Screen("Title/NearForest.png", NearForest));
    p->push_back(PictureRecipe{"Title/BigTree.png", 800, 1200, BigTree});
    p->push_back(Screen("Score/Score.png", ScoreBoard));
    p->push_back(Screen("Room/BackGround.png", RoomBackground));
}

// pictures_interface.cpp - the match's interface, the fruit icons and the
// menu items. Sizes follow where the screens place them (one unit per
// pixel): the frame spans the bottom of the screen with a window over the
// time bar's 495-unit slide, fruit icons serve as 100-pixel title buttons and
// 40-pixel slots (scale 0.4), dials and arrows turn about their centres, and
// the pictures the game tints (mini-map marker, score segment, room slot) are
// light and neutral.
#include "assetgen/picturekit.h"
#include "assetgen/pictures.h"

namespace
{
const float kPi = 3.14159265f;

// The in-game frame, 800 x 200 over the bottom third of the screen (its
// centre at interface (0, -200)). The time bar at y = -280 shows through the
// window from screen x 435 to 780; left of it the frame hides the bar as it
// slides out, and carries the fruit slots. The move gauge lies under the
// frame: a second window, the sector its foot marker travels (from straight
// right over the top to 70 degrees left of up, around screen (203, 560)),
// shows the part of the gauge's arc that is left.
const float kGaugeX = 203, kGaugeY = 160; // the gauge's centre in the frame
const float kGaugeRadius = 52;            // the middle of its arc
const float kGaugeFrom = -70 * kPi / 180; // the sector, clockwise from up
const float kGaugeTo = 90 * kPi / 180;

// Distance to the annular sector of the gauge's arc, about a centre.
float GaugeSector(float x, float y, float cx, float cy, float halfWidth)
{
    float a = std::atan2(x - cx, -(y - cy));
    float r = Len(x - cx, y - cy);
    float band = std::fabs(r - kGaugeRadius) - halfWidth;
    float span = std::max(kGaugeFrom - a, a - kGaugeTo) * r;
    return std::max(band, span);
}

void InterfaceFrame(Canvas *c, AssetRandom *)
{
    // Bottom strip (screen y 540 to 600) with the window at rows 168..192.
    auto strip = RoundBox{400, 172, 398, 28, 10};
    auto window = RoundBox{607, 180, 174, 11, 6};
    auto gauge = [](float x, float y) { return GaugeSector(x, y, kGaugeX, kGaugeY, 11); };
    c->Paint(
        Box{0, 140, 800, 200},
        [&](float x, float y) { return std::max({strip(x, y) + 2, -window(x, y) + 2, -gauge(x, y) + 2}); },
        Solid{kInk});
    c->Paint(
        Box{0, 140, 800, 200},
        [&](float x, float y) { return std::max({strip(x, y) + 5, -window(x, y) + 5, -gauge(x, y) + 5}); },
        Vertical{kWoodLight, kWood, 144, 200});
    // The left plate behind the large fruit and the gauge.
    auto plate = RoundBox{150, 128, 148, 70, 24};
    c->Paint(
        Box{0, 50, 300, 200}, [&](float x, float y) { return std::max(plate(x, y) + 0, -gauge(x, y) + 2); },
        Solid{kInk});
    c->Paint(
        Box{0, 50, 300, 200}, [&](float x, float y) { return std::max(plate(x, y) + 4, -gauge(x, y) + 5); },
        Vertical{kWoodLight, kWood, 60, 200});
    // Leaves along the top edge of the plate.
    for (int i = 0; i < 6; i++)
        DrawLeaf(c, 40.0f + 44.0f * (float)i, 62, 26, -0.9f + 0.36f * (float)i, i % 2 ? kLeaf : kLeafLight);
}

void TimeGage(Canvas *c, AssetRandom *)
{
    c->Paint(RoundBox{247.5f, 10, 246, 8, 7}, Vertical{Rgb(170, 240, 110), Rgb(70, 160, 40), 2, 18});
    for (float x = 40; x < 495; x += 50)
        c->Paint(Capsule{x, 5, x, 15, 1}, Solid{Colour{1, 1, 1, 0.5f}});
}

// The gauge's arc over the sector of the frame's window, at rest (a full
// step allowance). The game turns it anticlockwise by 1.6 degrees for each
// step used, its end at the foot marker, so the part left in the window
// shrinks to nothing while the dark track takes its place.
void MoveGage(Canvas *c, AssetRandom *)
{
    float m = 64;
    // A dark track all round, so that the window shows the used part dark.
    c->Paint([&](float x, float y) { return std::fabs(Len(x - m, y - m) - kGaugeRadius) - 12; },
             Solid{Colour{0.23f, 0.14f, 0.08f, 0.85f}});
    auto arc = [&](float x, float y) { return GaugeSector(x, y, m, m, 8); };
    c->Paint([&](float x, float y) { return arc(x, y) - 2; }, Solid{kInk});
    c->Paint(arc,
             [&](float x, float y)
             {
                 float a = std::atan2(x - m, -(y - m));
                 return Mix(Rgb(240, 200, 60), Rgb(110, 210, 70), Clamp01((a - kGaugeFrom) / (kGaugeTo - kGaugeFrom)));
             });
}

void MoveGageFoot(Canvas *c, AssetRandom *)
{
    c->Paint(Ellipse{12, 14, 7, 9}, Solid{kInk});
    c->Paint(Ellipse{12, 14, 5.5f, 7.5f}, Solid{kCream});
    for (int i = 0; i < 4; i++)
        c->Paint(Circle{6.5f + 3.6f * (float)i, 3.5f + (i == 0 || i == 3 ? 1.0f : 0.0f), 1.8f}, Solid{kCream});
}

// An arrow pointing up, turned by the wind's direction.
void Wind(Canvas *c, AssetRandom *)
{
    Polygon arrow;
    arrow.xy = {32, 4, 54, 28, 40, 28, 40, 60, 24, 60, 24, 28, 10, 28};
    c->Paint([&](float x, float y) { return arrow(x, y) - 2.5f; }, Solid{kInk});
    c->Paint(arrow, Vertical{Rgb(220, 245, 255), Rgb(120, 190, 240), 4, 60});
}

// The elevation scale: a vertical ruler 100 units tall (0 to 90 degrees).
void AngleX(Canvas *c, AssetRandom *)
{
    c->Paint(RoundBox{24, 60, 8, 56, 6}, Solid{Colour{0.23f, 0.14f, 0.08f, 0.8f}});
    c->Paint(RoundBox{24, 60, 5, 53, 4}, Vertical{Rgb(255, 120, 80), Rgb(120, 220, 90), 8, 112});
    for (int i = 0; i <= 6; i++)
    {
        float y = 110 - (float)i * 100.0f / 6.0f;
        c->Paint(Capsule{34, y, i % 3 == 0 ? 46.0f : 40.0f, y, 1.2f}, Solid{kCream});
    }
}

// The marker beside the elevation scale, pointing at it (to the screen's left).
void SelectAngleX(Canvas *c, AssetRandom *)
{
    Polygon arrow;
    arrow.xy = {2, 12, 20, 2, 20, 22};
    c->Paint([&](float x, float y) { return arrow(x, y) - 1.5f; }, Solid{kInk});
    c->Paint(arrow, Solid{kGold});
}

// The direction scale: a half ring of ticks below the aim's start.
void AngleY(Canvas *c, AssetRandom *)
{
    float m = 80;
    auto band = [&](float x, float y) { return std::max(std::fabs(Len(x - m, y - m) - 70) - 3, m - y - 20); };
    c->Paint(band, Solid{Colour{1, 0.96f, 0.84f, 0.7f}});
    for (int i = -6; i <= 6; i++)
    {
        float a = (float)i * kPi / 12;
        float r0 = i % 3 == 0 ? 56.0f : 62.0f;
        c->Paint(Capsule{m + std::sin(a) * r0, m + std::cos(a) * r0, m + std::sin(a) * 74, m + std::cos(a) * 74, 1.3f},
                 Solid{Colour{0.23f, 0.14f, 0.08f, 0.8f}});
    }
}

void PowerOne(Canvas *c, AssetRandom *)
{
    c->Paint(Circle{10, 10, 9}, Solid{kInk});
    c->Paint(Circle{10, 10, 7.5f}, Lit{Rgb(255, 150, 50), 10, 10, 8});
}

// The mini-map's frame around up to 7 x 7 markers 10 units apart.
// The mini-map's frame: clear inside, because its markers share its layer
// and the render queue's sort may draw any of them before it.
void MiniMapOutLine(Canvas *c, AssetRandom *)
{
    auto ring = [](float x, float y) {
        return std::max(RoundBox{48, 48, 46, 46, 10}(x, y), -RoundBox{48, 48, 38, 38, 6}(x, y));
    };
    c->Paint([&](float x, float y) { return ring(x, y) - 1.5f; }, Solid{kInk});
    c->Paint(ring, Vertical{kWoodLight, kWood, 2, 94});
}

void MiniMap(Canvas *c, AssetRandom *)
{
    c->Paint(RoundBox{5, 5, 4.5f, 4.5f, 1.5f}, Solid{kWhite});
}

// A dial of 3600 world-time units, needle at the top for 0.
void WorldTimer(Canvas *c, AssetRandom *)
{
    float m = 44;
    c->Paint(Circle{m, m, 43}, Solid{kInk});
    c->Paint(Circle{m, m, 39}, Lit{kCream, m, m, 39});
    for (int i = 0; i < 12; i++)
    {
        float a = (float)i * kPi / 6;
        float r0 = i % 3 == 0 ? 28.0f : 32.0f;
        c->Paint(Capsule{m + std::sin(a) * r0, m - std::cos(a) * r0, m + std::sin(a) * 36, m - std::cos(a) * 36, 1.5f},
                 Solid{kInk});
    }
}

void WorldTimerNeedle(Canvas *c, AssetRandom *)
{
    float m = 44;
    Polygon needle;
    needle.xy = {m, 10, m + 4, m, m, m + 6, m - 4, m};
    c->Paint(needle, Solid{Rgb(200, 40, 30)});
    c->Paint(Circle{m, m, 4}, Solid{kInk});
}

void FruitIcon(Canvas *c, FruitKind kind)
{
    float m = (float)c->Width() / 2;
    c->Paint(Circle{m + 2, m + 4, m * 0.72f}, SoftDisc{Colour{0, 0, 0, 0.35f}, m + 2, m + 4, m * 0.72f});
    DrawFruit(c, kind, m, m + 4, m * 0.62f);
}

void Unknown(Canvas *c, AssetRandom *)
{
    float m = (float)c->Width() / 2;
    c->Paint(Circle{m, m, m * 0.6f}, Solid{Colour{0.23f, 0.14f, 0.08f, 0.5f}});
    c->Paint(Ring{m, m, m * 0.6f, 3}, Solid{kCream});
    DrawTitleText(c, "?", m, m, m * 0.8f);
}

void FruitSelect(Canvas *c, AssetRandom *)
{
    float m = (float)c->Width() / 2;
    c->Paint(Ring{m, m, m * 0.82f, 3.5f}, Solid{kGold});
    for (int i = 0; i < 8; i++)
    {
        float a = (float)i * kPi / 4;
        c->Paint(Circle{m + std::sin(a) * m * 0.82f, m - std::cos(a) * m * 0.82f, 3}, Solid{kCream});
    }
}

void Label(Canvas *c, const char *text)
{
    float w = (float)c->Width(), h = (float)c->Height();
    c->Paint(RoundBox{w / 2, h / 2, w / 2 - 3, h / 2 - 6, h / 2 - 8}, Solid{Colour{0.23f, 0.14f, 0.08f, 0.75f}});
    DrawTitleText(c, text, w / 2, h / 2, h * 0.55f);
}

// A caption of two lines, a heading and a smaller line under it, on the
// captions' box: what the title says when network play failed.
void Notice(Canvas *c, const char *heading, const char *line)
{
    float w = (float)c->Width(), h = (float)c->Height();
    c->Paint(RoundBox{w / 2, h / 2, w / 2 - 3, h / 2 - 6, 16}, Solid{Colour{0.23f, 0.14f, 0.08f, 0.8f}});
    DrawTitleText(c, heading, w / 2, h * 0.36f, h * 0.34f);
    DrawTitleText(c, line, w / 2, h * 0.7f, h * 0.2f);
}

// A notice fitted to the room's map preview, in the frame of its board: the
// heading and the help each over two rows.
void BoardNotice(Canvas *c, const char *heading1, const char *heading2, const char *help1, const char *help2)
{
    float w = (float)c->Width(), h = (float)c->Height();
    c->Paint(RoundBox{w / 2, h / 2, w / 2 - 3, h / 2 - 3, 14}, Solid{Colour{0.23f, 0.14f, 0.08f, 0.8f}});
    DrawTitleText(c, heading1, w / 2, h * 0.24f, 19);
    DrawTitleText(c, heading2, w / 2, h * 0.42f, 19);
    DrawTitleText(c, help1, w / 2, h * 0.64f, 12);
    DrawTitleText(c, help2, w / 2, h * 0.77f, 12);
}

void RoundButton(Canvas *c, const Colour &colour)
{
    float m = (float)c->Width() / 2;
    c->Paint(Circle{m + 3, m + 4, m - 4}, SoftDisc{Colour{0, 0, 0, 0.4f}, m + 3, m + 4, m - 4});
    c->Paint(Circle{m, m, m - 6}, Solid{kInk});
    c->Paint(Circle{m, m, m - 10}, Lit{colour, m, m, m - 10});
}

// An arrow button; the arrow points to the screen's left or right.
void ArrowButton(Canvas *c, bool left)
{
    RoundButton(c, kLeaf);
    float m = (float)c->Width() / 2, s = left ? -1.0f : 1.0f;
    Polygon arrow;
    arrow.xy = {m + s * 26, m, m - s * 14, m - 26, m - s * 14, m + 26};
    c->Paint([&](float x, float y) { return arrow(x, y) - 2; }, Solid{kInk});
    c->Paint(arrow, Solid{kCream});
}

// A player slot: a light card with a tree-folk outline, tinted per player.
void RoomSlot(Canvas *c, AssetRandom *)
{
    float w = (float)c->Width(), h = (float)c->Height();
    c->Paint(RoundBox{w / 2, h / 2, w / 2 - 2, h / 2 - 2, 16}, Solid{Rgb(120, 120, 120)});
    c->Paint(RoundBox{w / 2, h / 2, w / 2 - 6, h / 2 - 6, 12}, Vertical{kWhite, Rgb(225, 225, 225), 0, h});
    Canvas figure(c->Width(), c->Height());
    DrawTreeFolk(&figure, w / 2, h - 22, h * 0.7f, kWhite);
    // Grey it so the slot's tint colours the whole card.
    for (int y = 0; y < figure.Height(); y++)
        for (int x = 0; x < figure.Width(); x++)
        {
            Colour &p = figure.At(x, y);
            float g = 0.55f + 0.3f * (p.r * 0.3f + p.g * 0.59f + p.b * 0.11f);
            p = Colour{g, g, g, p.a};
        }
    c->Blit(figure, 0, 0);
}

void ScoreOne(Canvas *c, AssetRandom *)
{
    c->Paint(RoundBox{8, 14, 7, 13, 3}, Solid{Rgb(130, 130, 130)});
    c->Paint(RoundBox{8, 14, 5, 11, 2}, Vertical{kWhite, Rgb(210, 210, 210), 3, 25});
}

void First(Canvas *c, AssetRandom *)
{
    Polygon star = Star(36, 36, 8, 34, 26, 0);
    c->Paint([&](float x, float y) { return star(x, y) - 2; }, Solid{kInk});
    c->Paint(star, Lit{kGold, 36, 36, 34});
    CaptionStyle style;
    style.size = 24;
    style.fill = kInk;
    style.outline = kCream;
    style.outlineWidth = 2;
    DrawCaption(c, "1st", 36, 36, style);
}

void FirstEffect(Canvas *c, AssetRandom *r)
{
    float m = 64;
    for (int i = 0; i < 16; i++)
    {
        float a = (float)i * kPi / 8;
        c->Paint(Capsule{m + std::sin(a) * 20, m - std::cos(a) * 20, m + std::sin(a) * 60, m - std::cos(a) * 60, 3},
                 Solid{Colour{1, 0.9f, 0.4f, 0.7f}});
    }
    for (int i = 0; i < 8; i++)
    {
        float x = r->Range(20, 108), y = r->Range(20, 108);
        c->Paint(Around(x, y, 10), Star(x, y, 4, 9, 3, 0), Solid{kWhite});
    }
}

PictureRecipe Drawn(const char *path, int w, int h, std::function<void(Canvas *, AssetRandom *)> draw)
{
    return PictureRecipe{path, w, h, draw};
}

// A copy: the same drawing from the same starting value under another name.
PictureRecipe Copy(const PictureRecipe &original, const char *path)
{
    PictureRecipe copy = original;
    copy.path = path;
    std::string seed = original.path;
    auto draw = original.draw;
    copy.draw = [seed, draw](Canvas *c, AssetRandom *)
    {
        AssetRandom same(seed);
        draw(c, &same);
    };
    return copy;
}
} // namespace

void AddInterfacePictures(std::vector<PictureRecipe> *p)
{
    PictureRecipe timer = Drawn("InterFace/WorldTimer.png", 88, 88, WorldTimer);
    PictureRecipe needle = Drawn("InterFace/WorldTimer_Needle.png", 88, 88, WorldTimerNeedle);
    p->push_back(Drawn("InterFace/InterFace_OutLine.png", 800, 200, InterfaceFrame));
    p->push_back(Drawn("InterFace/TimeGage.png", 495, 20, TimeGage));
    p->push_back(Drawn("InterFace/MoveGage.png", 128, 128, MoveGage));
    p->push_back(Drawn("InterFace/MoveGage_Foot.png", 24, 24, MoveGageFoot));
    p->push_back(Drawn("InterFace/Wind.png", 64, 64, Wind));
    p->push_back(Drawn("InterFace/MiniMap.png", 10, 10, MiniMap));
    p->push_back(Drawn("InterFace/MiniMap_OutLine.png", 96, 96, MiniMapOutLine));
    p->push_back(timer);
    p->push_back(needle);
    p->push_back(Drawn("InterFace/AngleX.png", 48, 120, AngleX));
    p->push_back(Drawn("InterFace/AngleY.png", 160, 160, AngleY));
    p->push_back(Drawn("InterFace/Select_AngleX.png", 24, 24, SelectAngleX));
    p->push_back(Drawn("InterFace/Power_One.png", 20, 20, PowerOne));

    p->push_back(Drawn("Fruit/Normal.png", 100, 100, [](Canvas *c, AssetRandom *) { FruitIcon(c, FRUIT_NORMAL); }));
    p->push_back(
        Drawn("Fruit/Terminate.png", 100, 100, [](Canvas *c, AssetRandom *) { FruitIcon(c, FRUIT_TERMINATE); }));
    p->push_back(Drawn("Fruit/Absorb.png", 100, 100, [](Canvas *c, AssetRandom *) { FruitIcon(c, FRUIT_ABSORB); }));
    p->push_back(Drawn("Fruit/Stone.png", 100, 100, [](Canvas *c, AssetRandom *) { FruitIcon(c, FRUIT_STONE); }));
    p->push_back(Drawn("Fruit/Unknow.png", 100, 100, Unknown));
    p->push_back(Drawn("Fruit/FruitSelect.png", 48, 48, FruitSelect));
    p->push_back(Copy(timer, "Fruit/WorldTimer.png"));
    p->push_back(Copy(needle, "Fruit/WorldTimer_Needle.png"));

    p->push_back(Drawn("Title/Credit.png", 160, 48, [](Canvas *c, AssetRandom *) { Label(c, "Credit"); }));
    p->push_back(Drawn("Title/NetPlay.png", 160, 48, [](Canvas *c, AssetRandom *) { Label(c, "NetPlay"); }));
    p->push_back(Drawn("Title/Exit.png", 160, 48, [](Canvas *c, AssetRandom *) { Label(c, "Exit"); }));
    p->push_back(Drawn("Title/Single.png", 160, 48, [](Canvas *c, AssetRandom *) { Label(c, "Single"); }));
    p->push_back(Drawn("Title/NoServer.png", 560, 80, [](Canvas *c, AssetRandom *) {
        Notice(c, "No server answered", "The address is read from Data/IPAddress.txt");
    }));
    p->push_back(Drawn("Title/Lost.png", 560, 80, [](Canvas *c, AssetRandom *) {
        Notice(c, "The server connection was lost", "NetPlay connects again");
    }));
    p->push_back(Drawn("Title/ClosedEarly.png", 560, 80, [](Canvas *c, AssetRandom *) {
        Notice(c, "The server closed the connection", "before letting this game in; try NetPlay again later");
    }));
    p->push_back(Drawn("Title/Unreadable.png", 560, 80, [](Canvas *c, AssetRandom *) {
        Notice(c, "The server sent what", "this game cannot read; the terminal says what");
    }));
    p->push_back(Drawn("Title/NoMap.png", 560, 80, [](Canvas *c, AssetRandom *) {
        Notice(c, "The host's map cannot be read here", "The match went on without you; the terminal says why");
    }));
    p->push_back(
        Drawn("Title/Leaf_1.png", 40, 40, [](Canvas *c, AssetRandom *) { DrawLeaf(c, 20, 38, 34, 0, kLeaf); }));
    p->push_back(
        Drawn("Title/Leaf_2.png", 40, 40, [](Canvas *c, AssetRandom *) { DrawLeaf(c, 8, 36, 36, 0.8f, kLeafLight); }));
    p->push_back(Drawn("Title/Leaf_3.png", 40, 40,
                       [](Canvas *c, AssetRandom *) { DrawLeaf(c, 32, 36, 36, -0.8f, Rgb(200, 190, 70)); }));

    // Drawn over the exit fruit (pixel (630, 500)) at pixel (644, 555): a
    // bush along its bottom that the fruit sits in, clear above.
    p->push_back(Drawn(
        "Room/UpLayer.png", 300, 90,
        [](Canvas *c, AssetRandom *r)
        {
            for (int i = 0; i < 12; i++)
            {
                float x = 12 + 25 * (float)i, y = r->Range(62, 80), rad = r->Range(16, 24);
                c->Paint(Around(x, y, rad + 2), Circle{x, y, rad + 1.5f}, Solid{kLeafDark});
                c->Paint(Around(x, y, rad), Circle{x, y, rad}, Lit{i % 3 ? kLeaf : kLeafLight, x, y, rad});
            }
            for (int i = 0; i < 9; i++)
                DrawLeaf(c, r->Range(10, 290), r->Range(50, 62), r->Range(18, 26), r->Range(-1.0f, 1.0f), kLeafLight);
            for (int i = 0; i < 5; i++)
            {
                float x = r->Range(20, 280), y = r->Range(60, 80);
                c->Paint(Around(x, y, 6), Star(x, y, 5, 5.5f, 2.5f, 0), Solid{Rgb(255, 236, 150)});
            }
        }));
    p->push_back(Drawn("Room/Button_Left.png", 100, 100, [](Canvas *c, AssetRandom *) { ArrowButton(c, true); }));
    p->push_back(Drawn("Room/Button_Right.png", 100, 100, [](Canvas *c, AssetRandom *) { ArrowButton(c, false); }));
    p->push_back(
        Drawn("Room/Button_Start.png", 120, 100,
              [](Canvas *c, AssetRandom *)
              {
                  c->Paint(RoundBox{60, 50, 56, 40, 20}, Solid{kInk});
                  c->Paint(RoundBox{60, 50, 52, 36, 17}, Vertical{Rgb(255, 226, 110), Rgb(240, 160, 30), 14, 86});
                  DrawTitleText(c, "Start", 60, 50, 30);
              }));
    p->push_back(Drawn("Room/Room.png", 150, 180, RoomSlot));
    // In the preview's frame, whose board the room leaves empty then.
    p->push_back(Drawn("Room/NoMap.png", 176, 150, [](Canvas *c, AssetRandom *) {
        BoardNotice(c, "This map", "cannot be read", "No match starts on it;", "the terminal says why");
    }));
    // A guest's: the host may start on it all the same.
    p->push_back(Drawn("Room/NoMapGuest.png", 176, 150, [](Canvas *c, AssetRandom *) {
        BoardNotice(c, "This map", "cannot be read", "The match may start", "without you");
    }));
    p->push_back(Drawn("Room/Help_Exit.png", 96, 48, [](Canvas *c, AssetRandom *) { Label(c, "Exit"); }));

    p->push_back(Drawn("Score/Score_One.png", 16, 28, ScoreOne));
    p->push_back(Drawn("Score/1st.png", 72, 72, First));
    p->push_back(Drawn("Score/1st_Effect.png", 128, 128, FirstEffect));
}

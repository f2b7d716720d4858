// interface_test.cpp - the in-game interface: where each widget stands and
// in which layer, the values the match gives it (turn time, step
// allowance, wind, match clock, aim, fruit slots), the mini-map turned to
// each side, and the order in which the widgets are queued.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "hud/cinterface.h"
#include "interfacefixture.h"
#include "match/cboard.h"
#include "match/ctile.h"
#include "world/baatomic.h"
#include "world/bageomet.h"
#include "world/bamateri.h"

namespace
{
// The first line gives the side, 5, followed by five rows of five values, one per tile.
const char kMap5[] = "5\n0 1 2 3 4\n1 0 5 0 1\n2 5 6 5 2\n1 0 5 0 1\n4 3 2 1 0\n";

class InterfaceWidgetsTest : public InterfaceTest
{
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        // The board is created before the interface and destroyed after it in TearDown. Both are
        // null-checked there because SetUp can stop early.
        board = new CBoard();
        board->Init();
        ui = new CInterface();
        ASSERT_TRUE(ui->Create());
    }
    void TearDown() override
    {
        if (ui)
        {
            ui->Destroy();
            delete ui;
        }
        if (board)
        {
            board->Destroy();
            delete board;
        }
        InterfaceTest::TearDown();
    }

    void LoadFiveByFive()
    {
        // The file is written with a forward-slash path and loaded with a backslash path. Both
        // must name the same file for the load to succeed.
        WriteText("Data/Map01.Dat", kMap5);
        ASSERT_TRUE(board->Load(".\\Data\\Map01.Dat"));
    }

    // What the interface queues in one render, in order.
    std::vector<CBaseRender *> Queued()
    {
        // The queue is cleared before the render so only this render's objects are collected. It
        // is cleared again afterwards so later renders start from an empty queue.
        queue->Clear();
        ui->Render();
        std::vector<CBaseRender *> objects;
        for (GeInt32 i = 0; i < queue->GetCount(); ++i)
        {
            objects.push_back(queue->GetAt(i));
        }
        queue->Clear();
        return objects;
    }

    static GeTexture *ShownTexture(const CBaseRender *picture)
    {
        // Reads the texture of material 0 on the widget's geometry, which is the picture the
        // widget currently shows.
        return GpMaterialGetTexture(GpGeometryGetMaterial(picture->GetGeometry(), 0));
    }

    CBoard *board = nullptr;
    CInterface *ui = nullptr;
};

void ExpectAt(const CBaseRender *widget, GeReal x, GeReal y, GeReal tolerance = 1e-3f)
{
    ASSERT_NE(widget, nullptr);
    GeV3d at;
    widget->GetPosition(&at);
    EXPECT_NEAR(at.x, x, tolerance);
    EXPECT_NEAR(at.y, y, tolerance);
    // Every interface widget stands at depth 400. Only x and y use the tolerance.
    EXPECT_EQ(at.z, 400.0f);
}

// At creation, the time bar shares the frame's place and the foot shares the move gauge's place.
// Later tests show where each of them moves.
TEST_F(InterfaceWidgetsTest, EveryWidgetIsAnInterfacePictureInItsLayerAndPlace)
{
    CAimPanel *aim = ui->GetAimPanel();
    struct Case
    {
        const char *name;
        CBaseRender *widget;
        GeInt32 layer;
        GeReal x, y;
    } cases[] = {
        {"frame", ui->GetFrame(), 7, 0.0f, -200.0f},
        {"time bar", ui->GetTimeGage(), 6, 0.0f, -200.0f},
        {"move gauge", ui->GetMoveGage(), 5, 197.0f, -260.0f},
        {"foot", ui->GetFoot(), 9, 197.0f, -260.0f},
        {"wind", ui->GetWind(), 8, -350.0f, -220.0f},
        {"mini-map", ui->GetMiniMap(), 5, -330.0f, 240.0f},
        {"world timer", ui->GetWorldTimer(), 8, 340.0f, 250.0f},
        {"elevation marker", aim->GetElevationMarker(), 5, -120.0f, 50.0f},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.widget, nullptr);
        EXPECT_EQ(c.widget->GetRenderKind(), RENDER_INTERFACE);
        EXPECT_EQ(c.widget->GetLayer(), c.layer);
        ExpectAt(c.widget, c.x, c.y);
    }
    EXPECT_EQ(ui->GetWorldTimer()->GetNeedle()->GetLayer(), 9);
    EXPECT_EQ(ui->GetSlotIcon(0)->GetLayer(), 8);
    EXPECT_EQ(ui->GetFruitPanel()->GetHighlight()->GetLayer(), 9);
    // "Interface/..." finds the pictures written as "InterFace/...".
    EXPECT_EQ(aim->GetSegment(14)->GetRenderKind(), RENDER_INTERFACE);
    EXPECT_EQ(aim->GetElevationMarker()->GetRenderKind(), RENDER_INTERFACE);
}

TEST_F(InterfaceWidgetsTest, TheTimeBarSlidesRightAsTheTurnTimeRunsOut)
{
    // The bar moves linearly from -280 at 60 to 215 at 0. At 30 it is at 215 - 495 * 30 / 60 =
    // -32.5. Its y is -280, not the -200 it has at creation.
    const GeReal cases[][2] = {{60.0f, -280.0f}, {30.0f, -32.5f}, {0.0f, 215.0f}};
    for (const auto &c : cases)
    {
        ui->SetTurnTime(c[0]);
        ExpectAt(ui->GetTimeGage(), c[1], -280.0f);
    }
}

TEST_F(InterfaceWidgetsTest, TheMoveGaugeTurnsAndItsFootRidesTheTip)
{
    // The gauge roll is 1.6 degrees per point below 100: 50 gives -80 and 0 gives -160. The foot
    // follows the tip, checked to within 0.01.
    const GeReal cases[][4] = {{100.0f, 0.0f, 140.0f, -260.05f},
                               {50.0f, -80.0f, 189.49f, -200.93f},
                               {0.0f, -160.0f, 256.34f, -239.35f}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c[0]);
        ui->SetMovePoint(c[0]);
        EXPECT_FLOAT_EQ(ui->GetMoveGage()->GetRoll(), c[1]);
        ExpectAt(ui->GetFoot(), c[2], c[3], 0.01f);
    }
}

TEST_F(InterfaceWidgetsTest, TheWindArrowTurnsFromTheSideAndGrowsWithThePower)
{
    // The roll is the third argument minus the first: 180 - 180 = 0 and 270 - 30 = 240. Both
    // scales fit 0.3 per unit of power: 2.5 gives 0.75 and 0 gives 0.
    ui->SetWind(180.0f, 2.5f, 180.0f);
    EXPECT_EQ(ui->GetWind()->GetRoll(), 0.0f);
    EXPECT_FLOAT_EQ(ui->GetWind()->GetScale(), 0.75f);
    ui->SetWind(30.0f, 0.0f, 270.0f);
    EXPECT_EQ(ui->GetWind()->GetRoll(), 240.0f);
    EXPECT_EQ(ui->GetWind()->GetScale(), 0.0f);
}

TEST_F(InterfaceWidgetsTest, TheClockNeedleTurnsOnceInTheMatchTimeAndStaysOnTheDial)
{
    // The needle turns 360 degrees over 3600, so 1800 gives 180. After Update it still stands at
    // the dial's own place.
    ui->SetWorldTime(1800.0f);
    EXPECT_FLOAT_EQ(ui->GetWorldTimer()->GetNeedle()->GetRoll(), 180.0f);
    ui->SetWorldTime(3600.0f);
    EXPECT_FLOAT_EQ(ui->GetWorldTimer()->GetNeedle()->GetRoll(), 360.0f);
    ui->Update();
    ExpectAt(ui->GetWorldTimer()->GetNeedle(), 340.0f, 250.0f);
}

TEST_F(InterfaceWidgetsTest, PowerSegmentsChainDownwardOnePerTenPowerAndGrow)
{
    // The panel draws only when it is the local player's turn and the match state is 2. The next
    // test checks this.
    ui->SetOwnTurn(1);
    ui->SetMatchState(2);
    ui->SetAim(55.0f, 0.0f, 45.0f);
    std::vector<CBaseRender *> queued = Queued();
    CAimPanel *aim = ui->GetAimPanel();
    // Power 55 shows five segments, one per ten. Segment i stands 20i below y 50 and is scaled 0.7
    // + 0.2i, so segment 4 is at y -30 with scale 1.5.
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        CPowerOne *segment = aim->GetSegment(i);
        EXPECT_NE(std::find(queued.begin(), queued.end(), segment), queued.end());
        ExpectAt(segment, 0.0f, 50.0f - 20.0f * i);
        EXPECT_FLOAT_EQ(segment->GetScale(), 0.7f + 0.2f * i);
    }
    EXPECT_EQ(std::find(queued.begin(), queued.end(), aim->GetSegment(5)), queued.end());
    // The third argument moves the marker: 45 puts it at y 100 and 90 at y 150.
    ExpectAt(aim->GetElevationMarker(), -160.0f, 100.0f);

    // Sideways the chain turns with the aim yaw; at full power it holds ten.
    ui->SetAim(100.0f, 90.0f, 90.0f);
    queued = Queued();
    EXPECT_NE(std::find(queued.begin(), queued.end(), aim->GetSegment(9)), queued.end());
    EXPECT_EQ(std::find(queued.begin(), queued.end(), aim->GetSegment(10)), queued.end());
    // Segment 9 is 180 units, 20 * 9, from (0, 50) along the yaw, using 3.14 for pi.
    ExpectAt(aim->GetSegment(9), std::sin(90.0f * 3.14f / 180.0f) * 180.0f,
             -std::cos(90.0f * 3.14f / 180.0f) * 180.0f + 50.0f);
    ExpectAt(aim->GetElevationMarker(), -160.0f, 150.0f);

    // Power below ten queues no segment, but the elevation marker is still drawn.
    ui->SetAim(9.9f, 0.0f, 0.0f);
    queued = Queued();
    EXPECT_EQ(std::find(queued.begin(), queued.end(), aim->GetSegment(0)), queued.end());
    EXPECT_NE(std::find(queued.begin(), queued.end(), aim->GetElevationMarker()), queued.end());
}

TEST_F(InterfaceWidgetsTest, TheAimPanelShowsOnlyWhileTheLocalPlayerAims)
{
    ui->SetAim(55.0f, 0.0f, 45.0f);
    CBaseRender *marker = ui->GetAimPanel()->GetElevationMarker();
    struct Case
    {
        GeUInt8 ownTurn;
        GeInt32 state;
        bool shown;
    } cases[] = {{1, 2, true}, {0, 2, false}, {1, 1, false}, {1, 3, false}};
    for (const Case &c : cases)
    {
        ui->SetOwnTurn(c.ownTurn);
        ui->SetMatchState(c.state);
        std::vector<CBaseRender *> queued = Queued();
        EXPECT_EQ(std::find(queued.begin(), queued.end(), marker) != queued.end(), c.shown)
            << "own turn " << int(c.ownTurn) << ", state " << c.state;
    }
}

TEST_F(InterfaceWidgetsTest, WidgetsAreQueuedInTheirDrawingOrder)
{
    LoadFiveByFive();
    ui->Update();
    std::vector<CBaseRender *> queued = Queued();
    CMiniMapOutLine *map = ui->GetMiniMap();
    CFruitSelectPanel *fruit = ui->GetFruitPanel();
    // The expected order is the foot, then the mini-map with its 25 markers row by row, then the
    // wind, the time bar, the move gauge and the frame. The three slot icons, the selected icon
    // and the highlight come next, and the clock with its needle last.
    std::vector<CBaseRender *> expected = {ui->GetFoot(), map};
    for (int i = 0; i < 5; ++i)
    {
        for (int j = 0; j < 5; ++j)
        {
            expected.push_back(map->GetMarker(i, j));
        }
    }
    for (CBaseRender *widget : std::vector<CBaseRender *>{
             ui->GetWind(), ui->GetTimeGage(), ui->GetMoveGage(), ui->GetFrame(), fruit->GetSlotIcon(0),
             fruit->GetSlotIcon(1), fruit->GetSlotIcon(2), fruit->GetSelectedIcon(), fruit->GetHighlight(),
             ui->GetWorldTimer(), ui->GetWorldTimer()->GetNeedle()})
    {
        expected.push_back(widget);
    }
    EXPECT_EQ(queued, expected);
}

TEST_F(InterfaceWidgetsTest, OnTheFiveByFiveMapTwentyFiveMarkersFillTheMiniMap)
{
    LoadFiveByFive();
    ui->Update();
    CMiniMapOutLine *map = ui->GetMiniMap();
    // Markers are 10 units apart, so centre marker (2, 2) falls on the mini-map's own position.
    ExpectAt(map->GetMarker(0, 0), -350.0f, 220.0f);
    ExpectAt(map->GetMarker(4, 4), -310.0f, 260.0f);
    ExpectAt(map->GetMarker(2, 2), -330.0f, 240.0f);
    std::vector<CBaseRender *> queued = Queued();
    int markers = 0;
    // The marker grid is checked out to 8 x 8, but only the 5 x 5 cells the board fills may be
    // queued.
    for (int i = 0; i < 8; ++i)
    {
        for (int j = 0; j < 8; ++j)
        {
            bool drawn = std::find(queued.begin(), queued.end(), map->GetMarker(i, j)) != queued.end();
            EXPECT_EQ(drawn, i < 5 && j < 5) << i << ", " << j;
            markers += drawn;
        }
    }
    EXPECT_EQ(markers, 25);
}

TEST_F(InterfaceWidgetsTest, TheMiniMapIsTurnedSoThatTheOwnSideIsNearest)
{
    // Marker (0, 1) on a 5 x 5 board, seen from each side.
    struct Case
    {
        GeReal yaw;
        GeInt32 i, j;
    } cases[] = {{0.0f, 0, 1}, {180.0f, 4, 3}, {90.0f, 1, 4}, {270.0f, 3, 0}, {179.5f, 3, 0}};
    for (const Case &c : cases)
    {
        GeInt32 i = -1, j = -1;
        CMiniMapOutLine::ShownTile(5, c.yaw, 0, 1, &i, &j);
        EXPECT_EQ(i, c.i) << c.yaw;
        EXPECT_EQ(j, c.j) << c.yaw;
    }

    // A tile taken by player 1 shows in that player's colour at alpha 200.
    LoadFiveByFive();
    // Seen from 180, marker (0, 1) shows board tile (4, 3), so taking that tile recolours that
    // marker.
    board->GetTile(4, 3)->Take(1, 0, 0);
    board->Update();
    ui->SetMiniMapYaw(180.0f);
    ui->Update();
    GeRGBA colour;
    ui->GetMiniMap()->GetMarker(0, 1)->GetColor(&colour);
    EXPECT_EQ(colour.red, 0);
    EXPECT_EQ(colour.green, 255);
    EXPECT_EQ(colour.blue, 0);
    EXPECT_EQ(colour.alpha, 200);
}

TEST_F(InterfaceWidgetsTest, FruitIconsShowTheirKindAndRefuseOthers)
{
    CFruitIcon *icon = ui->GetSlotIcon(0);
    ASSERT_NE(icon, nullptr);
    // Before any kind is set, kind 0 shows the unknown-fruit picture.
    EXPECT_EQ(icon->GetKindTexture(0), textures->FindOrLoad("Fruit/Unknow.png", nullptr));
    for (GeInt32 kind = 0; kind < 5; ++kind)
    {
        icon->SetKind(kind);
        EXPECT_EQ(icon->GetKind(), kind);
        ASSERT_NE(icon->GetKindTexture(kind), nullptr);
        EXPECT_EQ(ShownTexture(icon), icon->GetKindTexture(kind));
    }
    icon->SetKind(2);
    // Kinds -1 and 5 are ignored, so the icon keeps kind 2 and its picture. Slot 3 is null, which
    // leaves three slots.
    for (GeInt32 kind : {-1, 5})
    {
        icon->SetKind(kind);
        EXPECT_EQ(icon->GetKind(), 2);
        EXPECT_EQ(ShownTexture(icon), icon->GetKindTexture(2));
    }
    EXPECT_EQ(ui->GetSlotIcon(3), nullptr);
}

TEST_F(InterfaceWidgetsTest, TheSlotsLineUpAlongTheBottomWithThePulsingHighlightOnTheSelectedOne)
{
    ui->SetSelectedSlot(2);
    ui->Update();
    for (int n = 0; n < 3; ++n)
    {
        // Slot n stands at x = 368 - 39n: 368, 329 and 290. The highlight therefore sits at 290,
        // over slot 2.
        ExpectAt(ui->GetSlotIcon(n), 368.0f - 39.0f * n, -273.0f);
        EXPECT_FLOAT_EQ(ui->GetSlotIcon(n)->GetScale(), 0.4f);
    }
    ExpectAt(ui->GetSelectedIcon(), 325.0f, -190.0f);
    EXPECT_EQ(ui->GetSelectedIcon()->GetScale(), 1.0f);
    CFruitSelect *highlight = ui->GetFruitPanel()->GetHighlight();
    ExpectAt(highlight, 290.0f, -273.0f);
    // After one Update the highlight has turned -1 degree and scaled to 1.03.
    EXPECT_EQ(highlight->GetRoll(), -1.0f);
    EXPECT_FLOAT_EQ(highlight->GetScale(), 1.03f);

    // It swells to just above 1.3, then shrinks to just below 0.7.
    GeReal largest = 0.0f, smallest = 2.0f;
    for (int step = 0; step < 60; ++step)
    {
        ui->Update();
        largest = std::max(largest, highlight->GetScale());
        smallest = std::min(smallest, highlight->GetScale());
    }
    EXPECT_GT(largest, 1.3f);
    EXPECT_LT(largest, 1.3f * 1.03f);
    EXPECT_LT(smallest, 0.7f);
    EXPECT_GT(smallest, 0.7f * 0.97f);
    // 61 Updates in all give -61, so the highlight turns one degree per Update.
    EXPECT_EQ(highlight->GetRoll(), -61.0f);
}
} // namespace

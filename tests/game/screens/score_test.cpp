// score_test.cpp - the score screen stepped and drawn by hand: each row's
// segments from the stored results and the board size, the winner's marker
// and sparkle, Esc back to the title, the results cleared on leaving, the
// score music, and a small reference picture of the whole screen.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "app/screens.h"
#include "audio/cmusicmanager.h"
#include "base/cgameinfo.h"
#include "effects/ceffect.h"
#include "platform/testing.h"
#include "playfixture.h"
#include "renderfixture.h"
#include "scenechangelog.h"
#include "screens/cscorescene.h"

namespace
{
const GeInt32 kSegmentLayer = 7;
const GeInt32 kMarkerLayer = 8;

// One update step of the scene (the picture has an Update of its own).
void Step(CScene &scene)
{
    scene.Update();
}

// Interface x of segment j: 144 at the left end of a row down to -240.
GeReal SegmentX(int j)
{
    return (24 - j) * 16.0f - 240.0f;
}
// Interface y of the row that shows the player: player 0 at the top.
GeReal PlayerRowY(int player)
{
    return (3 - player) * 120.0f - 170.0f;
}

class ScoreTest : public GameRenderTest
{
protected:
    void SetUp() override
    {
        GameRenderTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        WorkInFolder();
        system->Register(EVENT_SCENE_CHANGE, &changes);
        effects = new CEffectManager();
        effects->Init();
        info = new CGameInfo();
    }
    void TearDown() override
    {
        delete info;
        if (effects)
        {
            effects->DestroyAll();
            delete effects;
        }
        GameRenderTest::TearDown();
    }
    void Texture(const std::string &name, int width, int height, GeRGBA colour)
    {
        MakeFolders("Image/Textures/" + name);
        WritePicture("Image/Textures/" + name, width, height, colour);
    }
    void ScorePictures(int backgroundWidth = 4, int backgroundHeight = 4)
    {
        Texture("Score/Score.png", backgroundWidth, backgroundHeight, GeRGBA{20, 40, 70, 255});
        Texture("Score/Score_One.png", 16, 28, GeRGBA{230, 230, 230, 255});
        Texture("Score/1st.png", 72, 72, GeRGBA{250, 200, 40, 255});
        Texture("Score/1st_Effect.png", 24, 24, GeRGBA{250, 250, 250, 255});
    }
    // The end of a match: board size, each player's tile count, winner.
    void Results(GeInt32 boardSize, const std::vector<GeInt32> &tiles, GeInt32 winner)
    {
        info->SetBoardSize(boardSize);
        for (GeInt32 p = 0; p < 4; ++p)
        {
            info->SetResult(PlayerResult{1, tiles[p]}, p);
        }
        info->SetWinner(winner);
    }
    // The scene changes posted since the last call.
    std::vector<int> Posted() { return changes.Take(system); }
    std::vector<CEffect *> Effects() const
    {
        std::vector<CEffect *> alive;
        for (int slot = 0; slot < CEffectManager::MAX_EFFECTS; ++slot)
        {
            if (effects->GetEffect(slot))
            {
                alive.push_back(effects->GetEffect(slot));
            }
        }
        return alive;
    }

    SceneChangeLog changes;
    CEffectManager *effects = nullptr;
    CGameInfo *info = nullptr;
};

unsigned Packed(GeRGBA c)
{
    return (unsigned)c.red << 24 | (unsigned)c.green << 16 | (unsigned)c.blue << 8 | c.alpha;
}
} // namespace

TEST(ScoreSegments, AreTheShareOfTheBoardTruncatedWithinTheBar)
{
    const struct
    {
        GeInt32 board;
        GeInt32 tiles;
        int segments;
    } cases[] = {
        {5, 7, 7},   {7, 10, 5},  {5, 25, 25}, {7, 49, 25},       {7, 48, 24},       {5, 1, 1},
        {5, 0, 0},   {5, -3, 0},  {5, 26, 25}, {5, INT_MAX, 25},  {7, INT_MIN, 0},   {1, 1, 25},
        {0, 3, 0},   {-7, 3, 0},  {INT_MIN, 3, 0}, {INT_MAX, INT_MAX, 0},
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(CScoreScene::Segments(c.tiles, c.board), c.segments) << c.tiles << " of " << c.board;
    }
    // On every board the game plays, a count's segments are its exact share.
    for (GeInt32 n = 1; n <= 7; n += 2)
    {
        for (GeInt32 tiles = 0; tiles <= n * n; ++tiles)
        {
            EXPECT_EQ(CScoreScene::Segments(tiles, n), tiles * 25 / (n * n)) << tiles << " of " << n;
        }
    }
}

// Row i shows player 3 - i whatever the results; each row fills from its
// left end in the player's colour; the marker and the sparkle sit on the
// right end of the winner's row, and only a winner of 0 to 3 has them.
TEST_F(ScoreTest, RowsShowEachPlayersShareAndTheWinnerIsMarked)
{
    ScorePictures();
    const struct
    {
        GeInt32 board;
        std::vector<GeInt32> tiles;
        GeInt32 winner;
        std::vector<int> segments; // players 0 to 3
    } cases[] = {
        {5, {7, 25, 0, 12}, 1, {7, 25, 0, 12}},
        {7, {10, 49, 0, 0}, 0, {5, 25, 0, 0}},
        {7, {0, 3, 1, 49}, 3, {0, 1, 0, 25}},
        {5, {5, 5, 30, -4}, 2, {5, 5, 25, 0}},
        {7, {10, 10, 3, 0}, -2, {5, 5, 1, 0}},
        {5, {0, 0, 0, 0}, -1, {0, 0, 0, 0}},
        {5, {3, 0, 0, 0}, 4, {3, 0, 0, 0}},
        {0, {3, 4, 5, 6}, 0, {0, 0, 0, 0}},
    };
    const GeRGBA colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {255, 255, 0, 255}, {255, 0, 255, 255}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE("board " + std::to_string(c.board) + " winner " + std::to_string(c.winner));
        Results(c.board, c.tiles, c.winner);
        CScoreScene score;
        ASSERT_TRUE(score.Init());
        EXPECT_EQ(score.GetRenderKind(), RENDER_INTERFACE);
        Step(score);
        score.Render();

        ASSERT_GE(queue->GetCount(), 1);
        EXPECT_EQ(queue->GetAt(0), static_cast<CBaseRender *>(&score));
        GeV3d at = PositionOf(&score);
        EXPECT_EQ(at.x, 0.0f);
        EXPECT_EQ(at.y, 0.0f);
        EXPECT_EQ(at.z, 400.0f);

        std::map<GeReal, std::vector<CBaseRender *>> rows;
        std::vector<CBaseRender *> markers;
        for (GeInt32 k = 1; k < queue->GetCount(); ++k)
        {
            CBaseRender *object = queue->GetAt(k);
            ASSERT_EQ(object->GetRenderKind(), RENDER_INTERFACE);
            if (object->GetLayer() == kMarkerLayer)
            {
                markers.push_back(object);
            }
            else
            {
                ASSERT_EQ(object->GetLayer(), kSegmentLayer);
                rows[PositionOf(object).y].push_back(object);
            }
        }
        for (int p = 0; p < 4; ++p)
        {
            const std::vector<CBaseRender *> &row = rows[PlayerRowY(p)];
            ASSERT_EQ((int)row.size(), c.segments[p]) << "player " << p;
            for (int j = 0; j < (int)row.size(); ++j)
            {
                at = PositionOf(row[j]);
                EXPECT_EQ(at.x, SegmentX(j)) << "player " << p << " segment " << j;
                EXPECT_EQ(at.z, 400.0f);
                GeRGBA colour;
                row[j]->GetColor(&colour);
                EXPECT_EQ(Packed(colour), Packed(colours[p])) << "player " << p;
            }
        }
        EXPECT_EQ(rows.size(), 4u) << "segments outside the four rows";

        std::vector<CEffect *> sparkles = Effects();
        if (c.winner >= 0 && c.winner <= 3)
        {
            ASSERT_EQ(markers.size(), 1u);
            ASSERT_EQ(sparkles.size(), 1u);
            EXPECT_EQ(sparkles[0]->GetType(), EFFECT_SCORE_FIRST);
            for (const CBaseRender *object : {markers[0],
                                              static_cast<CBaseRender *>(sparkles[0])})
            {
                at = PositionOf(object);
                EXPECT_EQ(at.x, -240.0f);
                EXPECT_EQ(at.y, PlayerRowY(c.winner));
                EXPECT_EQ(at.z, 400.0f);
            }
        }
        else
        {
            EXPECT_TRUE(markers.empty());
            EXPECT_TRUE(sparkles.empty());
        }
        queue->Clear();
        score.Release();
        effects->DestroyAll();
    }
}

// The bars follow the stored results at every draw; the marker stays after
// its sparkle has shrunk away.
TEST_F(ScoreTest, TheBarsFollowTheResultsAtEachDraw)
{
    ScorePictures();
    Results(5, {0, 0, 0, 0}, 2);
    CScoreScene score;
    ASSERT_TRUE(score.Init());
    score.Render();
    EXPECT_EQ(queue->GetCount(), 2); // the background and the marker
    queue->Clear();
    info->SetResult(PlayerResult{0, 9}, 3);
    for (int step = 0; step < 60; ++step)
    {
        Step(score);
        effects->Update();
    }
    EXPECT_TRUE(Effects().empty()); // the sparkle has shrunk away
    score.Render();
    EXPECT_EQ(queue->GetCount(), 2 + 9);
    queue->Clear();
    score.Release();
}

TEST_F(ScoreTest, EscReturnsToTheTitleAndNothingElseReacts)
{
    ScorePictures();
    Results(5, {3, 3, 3, 3}, 0);
    const struct
    {
        int state;
        int key;
        DWORD buttons;
        std::vector<int> posted;
    } cases[] = {
        {KEY_PRESSED, 1, 0, {SCENE_TITLE}},
        {KEY_RELEASED, 1, 0, {}},
        {KEY_PRESSED, 28, 0, {}},
        {KEY_PRESSED, 57, 0x80, {}},
        {0, 0, 0x80 | (0x80 << 8), {}},
    };
    for (const auto &c : cases)
    {
        CScoreScene score;
        ASSERT_TRUE(score.Init());
        if (c.state != 0)
        {
            score.OnKey(c.state, c.key);
        }
        score.OnMouse(3, -2, 0, c.buttons);
        Step(score);
        EXPECT_EQ(Posted(), c.posted) << "state " << c.state << " key " << c.key;
        score.Release();
        effects->DestroyAll();
    }
}

// Leaving clears the four results (line flags too) and keeps the winner,
// so the next visit shows empty bars with the same marker; the background
// and every picture are freed.
TEST_F(ScoreTest, ReleaseClearsTheResultsAndKeepsTheWinner)
{
    ScorePictures();
    Results(7, {12, 20, 9, 8}, 1);
    info->SetPlayerCount(4);
    {
        CScoreScene score;
        ASSERT_TRUE(score.Init());
        score.Render();
        EXPECT_EQ(queue->GetCount(), 1 + 1 + 6 + 10 + 4 + 4);
        queue->Clear();
        score.Release();
        EXPECT_EQ(score.GetRenderKind(), 0);
        EXPECT_EQ(score.GetGeometry(), nullptr);
    }
    for (GeInt32 p = 0; p < 4; ++p)
    {
        PlayerResult result = info->GetResult(p);
        EXPECT_EQ(result.bCentreLine, 0) << p;
        EXPECT_EQ(result.iTileCount, 0) << p;
    }
    EXPECT_EQ(info->GetWinner(), 1);
    EXPECT_EQ(info->GetBoardSize(), 7);
    EXPECT_EQ(info->GetPlayerCount(), 4);

    effects->DestroyAll();
    CScoreScene again;
    ASSERT_TRUE(again.Init());
    again.Render();
    ASSERT_EQ(queue->GetCount(), 2);
    EXPECT_EQ(queue->GetAt(1)->GetLayer(), kMarkerLayer);
    EXPECT_EQ(PositionOf(queue->GetAt(1)).y, PlayerRowY(1));
    queue->Clear();
    again.Release();
}

// Missing pictures draw nothing and leave the screen working.
TEST_F(ScoreTest, WithoutItsPicturesTheScreenStillRunsAndPassesOn)
{
    Results(5, {25, 0, 0, 0}, 0);
    CScoreScene score;
    ASSERT_TRUE(score.Init());
    EXPECT_EQ(score.GetRenderKind(), 0);
    Step(score);
    score.Render();
    DrawQueued();
    queue->Clear();
    score.OnKey(KEY_PRESSED, 1);
    EXPECT_EQ(Posted(), std::vector<int>{SCENE_TITLE});
    score.Release();
}

// The score music plays from Init and stops at Release.
TEST_F(ScoreTest, TheScoreMusicPlaysWhileTheScreenIsShown)
{
    ASSERT_TRUE(WriteMusicFiles());
    AudioTestReset();
    AudioTestUseManualMixer(TRUE);
    const char *noFont = "/nonexistent/none.sf2";
    AudioTestSetSoundFontPaths(&noFont, 1);
    AudioTestLogEnable(TRUE);
    CMusicManager *music = new CMusicManager();
    ASSERT_TRUE(music->Init());
    AudioTestLogClear();

    Results(5, {1, 1, 1, 1}, -2);
    CScoreScene score;
    score.Init();
    score.Release();
    std::vector<std::string> calls;
    for (UINT i = 0; i < AudioTestLogCount(); ++i)
    {
        calls.push_back(AudioTestLogLine(i));
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"PlaySegmentEx Score.mid 0x300", "Stop Score.mid 0 0x0"}));
    music->Destroy();
    delete music;
    AudioTestReset();
}

// The whole screen, a fifth of its size: the winner, player 1, has the
// marker with its sparkle at the right end of the second row; player 0's
// seven red segments fill from the left on top, player 2 has none and
// player 3's twelve magenta ones lie at the bottom.
TEST_F(ScoreTest, TheScreenShowsTheBarsAndTheWinnersMarker)
{
    ScorePictures(800, 600);
    Results(5, {7, 25, 0, 12}, 1);
    CScoreScene score;
    ASSERT_TRUE(score.Init());
    for (int step = 0; step < 10; ++step)
    {
        Step(score);
        effects->Update();
    }
    score.Render();
    effects->Render();
    DrawQueued();
    expectMatchesReference(Presented(), "game_score_screen");
    score.Release();
}

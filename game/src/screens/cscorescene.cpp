// cscorescene.cpp - the score screen. The scene is its own background
// picture: the picture's operations are called qualified, since the scene's
// Init, Release, Update and Render override them.
#include "screens/cscorescene.h"

#include "audio/cmusicmanager.h"
#include "base/application.h"
#include "base/cgameinfo.h"
#include "base/destroyanddelete.h"
#include "base/playerslots.h"
#include "effects/ceffect.h"

namespace
{
const int kEscapeKey = 1;
const GeReal kDepth = 400.0f;
// Segments lie 16 units apart, segment 24 at x = -240 (the right end on
// screen, as x grows to the left); rows 120 apart from y = -170 upwards.
const GeReal kSegmentSpacing = 16.0f;
const GeReal kRightEnd = -240.0f;
const GeReal kRowSpacing = 120.0f;
const GeReal kBottomRow = -170.0f;

// Row i shows player 3 - i: player 0 at the top, player 3 at the bottom.
GeInt32 RowPlayer(int row)
{
    return CScoreScene::ROWS - 1 - row;
}
} // namespace

CScoreScene::CScoreScene() : kFirst(nullptr), kBar{}, iWinner(-1) {}

bool CScoreScene::Init()
{
    CBaseRender::Init();
    CBaseRender::CreateInterfaceSprite("Score/Score.png");
    if (CMusicManager *music = CSingleton<CMusicManager>::GetInstance())
    {
        music->Play(MUSIC_SCORE);
    }
    CBaseRender::SetPosition(0.0f, 0.0f, kDepth);

    kFirst = new CScoreFirst();
    kFirst->Init();

    CGameInfo *info = CSingleton<CGameInfo>::GetInstance();
    iWinner = info ? info->GetWinner() : -1;

    for (int i = 0; i < ROWS; ++i)
    {
        const GeReal y = i * kRowSpacing + kBottomRow;
        for (int j = 0; j < SEGMENTS; ++j)
        {
            CScoreBar *bar = new CScoreBar();
            bar->Init();
            bar->SetPosition((SEGMENTS - 1 - j) * kSegmentSpacing + kRightEnd, y, kDepth);
            bar->SetColor(PlayerColor(RowPlayer(i), 255));
            kBar[i][j] = bar;
        }
        if (RowPlayer(i) == iWinner)
        {
            GeV3d end;
            kBar[i][SEGMENTS - 1]->GetPosition(&end);
            kFirst->SetPosition(end.x, end.y, end.z);
            if (CEffectManager *effects = CSingleton<CEffectManager>::GetInstance())
            {
                effects->AddEffect(EFFECT_SCORE_FIRST, end.x, end.y, end.z);
            }
        }
    }
    return true;
}

void CScoreScene::Release()
{
    if (CMusicManager *music = CSingleton<CMusicManager>::GetInstance())
    {
        music->Stop(MUSIC_SCORE);
    }
    DestroyAndDelete(kFirst);
    CBaseRender::Destroy();
    CGameInfo *info = CSingleton<CGameInfo>::GetInstance();
    for (int p = 0; p < ROWS; ++p)
    {
        // The next match starts from nothing; the winner stays until then.
        if (info)
        {
            info->SetResult(PlayerResult{0, 0}, p);
        }
        for (int j = 0; j < SEGMENTS; ++j)
        {
            DestroyAndDelete(kBar[p][j]);
        }
    }
}

void CScoreScene::Step()
{
    kFirst->Update();
    CBaseRender::Update();
    for (int i = 0; i < ROWS; ++i)
    {
        for (int j = 0; j < SEGMENTS; ++j)
        {
            kBar[i][j]->Update();
        }
    }
}

// Without a winner the marker was never placed, so it is not drawn.
void CScoreScene::Render()
{
    CBaseRender::Render();
    if (HasWinner())
    {
        kFirst->Render();
    }
    CGameInfo *info = CSingleton<CGameInfo>::GetInstance();
    if (!info)
    {
        return;
    }
    for (int i = 0; i < ROWS; ++i)
    {
        const int shown = Segments(info->GetResult(RowPlayer(i)).iTileCount, info->GetBoardSize());
        for (int j = 0; j < shown; ++j)
        {
            kBar[i][j]->Render();
        }
    }
}

void CScoreScene::OnKey(int state, int key)
{
    if (state == KEY_PRESSED && key == kEscapeKey)
    {
        PostSceneChange(SCENE_TITLE);
    }
}

// The share is taken in single precision (exact for every count on the
// game's boards); a count beyond the board or below zero stays within the
// bar, whose 25 segments are all there is to draw.
int CScoreScene::Segments(GeInt32 tileCount, GeInt32 boardSize)
{
    if (boardSize < 1)
    {
        return 0;
    }
    const GeReal tiles = (GeReal)boardSize * (GeReal)boardSize;
    const GeReal share = (GeReal)tileCount / tiles * (GeReal)SEGMENTS;
    if (!(share > 0.0f))
    {
        return 0;
    }
    if (share >= (GeReal)SEGMENTS)
    {
        return SEGMENTS;
    }
    return (int)share;
}

bool CScoreScene::HasWinner() const
{
    return iWinner >= 0 && iWinner < ROWS;
}

// ctitlescene.cpp - the title screen's pictures, its slide, the buttons'
// hit tests and what each button starts.
#include "screens/ctitlescene.h"

#include <cstdio>

#include "audio/cmusicmanager.h"
#include "base/application.h"
#include "base/cgameinfo.h"
#include "base/destroyanddelete.h"
#include "base/netnotice.h"
#include "common/diskname.h"
#include "effects/ceffect.h"
#include "net/cclientsocket.h"
#include "net/cnetclient.h"
#include "net/netmessages.h"
#include "net/serveraddress.h"
#include "platform/win32.h"
#include "screens/ctitlebutton.h"
#include "screens/ctitlepicture.h"

namespace
{
const float kScrollStep = 2.0f;
const float kScrollEnd = 600.0f;
const float kDepth = 400.0f;
const float kForestSlide = -0.93f;
// A button's height before the slide; each next button hangs 70 lower.
const float kButtonTop = 780.0f;
const float kButtonSpacing = 70.0f;
const int kEscapeKey = 1;
// The notice caption: below the tree, over the forest, above the captions.
const float kNoticeY = -230.0f;
const GeInt32 kNoticeLayer = 11;

// The caption picture that tells a network notice; NULL for none.
const char *NetNoticePicture(NetNotice notice)
{
    switch (notice)
    {
    case NET_NOTICE_NO_SERVER:
        return "Title/NoServer.png";
    case NET_NOTICE_LOST:
        return "Title/Lost.png";
    case NET_NOTICE_CLOSED_EARLY:
        return "Title/ClosedEarly.png";
    case NET_NOTICE_NO_MAP:
        return "Title/NoMap.png";
    case NET_NOTICE_UNREADABLE:
        return "Title/Unreadable.png";
    default:
        return nullptr;
    }
}

struct ButtonLook
{
    const char *fruit;
    const char *caption;
    float x;
};
const ButtonLook kButtonLooks[CTitleScene::BUTTON_COUNT] = {
    {"Fruit/Absorb.png", "Title/Credit.png", -170.0f},
    {"Fruit/Normal.png", "Title/NetPlay.png", 130.0f},
    {"Fruit/Terminate.png", "Title/Exit.png", -220.0f},
    {"Fruit/Normal.png", "Title/Single.png", 220.0f},
};

CTitlePicture *MakePicture(const char *name, GeInt32 layer, float y)
{
    CTitlePicture *picture = new CTitlePicture();
    picture->Init();
    picture->CreateInterfaceSprite(name);
    picture->SetLayer(layer);
    picture->SetPosition(0.0f, y, kDepth);
    return picture;
}

// The placement keeps x and z; only the height slides.
void SetHeight(CBaseRender *picture, float y)
{
    GeV3d at;
    picture->GetPosition(&at);
    picture->SetPosition(at.x, y, at.z);
}
} // namespace

CTitleScene::CTitleScene()
    : kSky(nullptr), kForest(nullptr), kTree(nullptr), kButton{}, fScroll(0.0f), kNotice(nullptr),
      bNetPlayHeld(false), bConnecting(false), szAddress()
{
}

bool CTitleScene::Init()
{
    kSky = MakePicture("Title/Sky.png", 5, 0.0f);
    kForest = MakePicture("Title/NearForest.png", 7, 0.0f);
    kTree = MakePicture("Title/BigTree.png", 8, 300.0f);
    for (int i = 0; i < BUTTON_COUNT; i++)
    {
        kButton[i] = new CTitleButton();
        kButton[i]->Init();
        kButton[i]->SetPictures(kButtonLooks[i].fruit, kButtonLooks[i].caption);
        kButton[i]->SetPosition(kButtonLooks[i].x, 300.0f, kDepth);
    }
    fScroll = 0.0f;
    bNetPlayHeld = false;
    ShowNotice(TakeNetNotice());
    if (CEffectManager *effects = CSingleton<CEffectManager>::GetInstance())
    {
        effects->AddEffect(EFFECT_TITLE, 0.0f, 0.0f, kDepth);
    }
    if (CMusicManager *music = CSingleton<CMusicManager>::GetInstance())
    {
        music->Play(MUSIC_TITLE);
    }
    return true;
}

void CTitleScene::Release()
{
    if (CMusicManager *music = CSingleton<CMusicManager>::GetInstance())
    {
        music->Stop(MUSIC_TITLE);
    }
    for (CTitleButton *&button : kButton)
    {
        DestroyAndDelete(button);
    }
    DestroyAndDelete(kSky);
    DestroyAndDelete(kForest);
    DestroyAndDelete(kTree);
    DestroyAndDelete(kNotice);
}

// The slide ends at its 300th step; the buttons are live from the first.
void CTitleScene::Update()
{
    fScroll += kScrollStep;
    if (fScroll >= kScrollEnd)
    {
        fScroll = kScrollEnd;
    }
    kSky->Update();
    SetHeight(kForest, kForestSlide * fScroll);
    SetHeight(kTree, 300.0f - fScroll);
    kForest->Update();
    kTree->Update();
    if (bConnecting)
    {
        FinishConnect();
    }
    for (int i = 0; i < BUTTON_COUNT; i++)
    {
        SetHeight(kButton[i], kButtonTop - fScroll - kButtonSpacing * (float)i);
        kButton[i]->Update();
        if (kButton[i]->HitTest())
        {
            Click(i);
        }
        else if (i == BUTTON_NETPLAY)
        {
            bNetPlayHeld = false; // let go: NetPlay may try again
        }
    }
    if (kNotice)
    {
        kNotice->Update();
    }
}

void CTitleScene::Render()
{
    kSky->Render();
    kForest->Render();
    kTree->Render();
    for (CTitleButton *button : kButton)
    {
        button->Render();
    }
    if (kNotice)
    {
        kNotice->Render();
    }
}

void CTitleScene::OnKey(int state, int key)
{
    if (state == KEY_PRESSED && key == kEscapeKey)
    {
        PostQuitMessage(0);
    }
}

// A click counts in every step the button is held; the scene change posted
// in that step ends the screen before the next. NetPlay connects first
// (ConnectToServer); while its connect waits only Exit counts, so that the
// room it may open follows no other screen.
void CTitleScene::Click(int button)
{
    if (bConnecting && button != BUTTON_EXIT)
    {
        return;
    }
    CGameInfo *info = CSingleton<CGameInfo>::GetInstance();
    switch (button)
    {
    case BUTTON_CREDIT:
        PostSceneChange(SCENE_CREDIT);
        break;
    case BUTTON_NETPLAY:
        // A failed connect is not tried again until the button is let go.
        if (!bNetPlayHeld && !ConnectToServer())
        {
            bNetPlayHeld = true;
        }
        break;
    case BUTTON_EXIT:
        PostQuitMessage(0);
        break;
    case BUTTON_SINGLE:
        PostSceneChange(SCENE_ROOM);
        if (info)
        {
            info->SetPlayMode(CGameInfo::PLAY_SINGLE);
        }
        break;
    default:
        break;
    }
}

// NetPlay: the room opens once the server of the address file has accepted
// the connection. Without an address, with one that is not a dotted IPv4
// address, or when nothing answers within the connect's time limit, the
// title stays and says so, so that the player does not wait in a room no
// message will reach. The connect waits on a thread of its own, and the
// title goes on meanwhile; each update step looks for its outcome.
bool CTitleScene::ConnectToServer()
{
    szAddress[0] = '\0';
    ReadFirstLine(szAddress, kServerAddressFile);
    CNetClient *net = CSingleton<CNetClient>::GetInstance();
    if (net == nullptr || net->GetSocket() == nullptr || !net->GetSocket()->BeginConnect(szAddress, kServerPort))
    {
        TellNoServer();
        return false;
    }
    bConnecting = true;
    return true;
}

void CTitleScene::FinishConnect()
{
    CNetClient *net = CSingleton<CNetClient>::GetInstance();
    const int outcome = net && net->GetSocket() ? net->GetSocket()->PollConnect() : CClientSocket::CONNECT_FAILED;
    if (outcome == CClientSocket::CONNECT_WAITING)
    {
        return;
    }
    bConnecting = false;
    // No new try, nor a second connect over this one, until the button is
    // let go.
    bNetPlayHeld = true;
    if (outcome != CClientSocket::CONNECT_MADE)
    {
        TellNoServer();
        return;
    }
    PostSceneChange(SCENE_ROOM);
    if (CGameInfo *info = CSingleton<CGameInfo>::GetInstance())
    {
        info->SetPlayMode(CGameInfo::PLAY_NETWORK);
    }
}

void CTitleScene::TellNoServer()
{
    fprintf(stderr, "title: no server answered at \"%.255s\" port %d (the address is read from %s)\n", szAddress,
            (int)kServerPort, DiskName(kServerAddressFile).c_str());
    ShowNotice(NET_NOTICE_NO_SERVER);
}

void CTitleScene::ShowNotice(int notice)
{
    const char *picture = NetNoticePicture((NetNotice)notice);
    if (picture == nullptr)
    {
        return;
    }
    DestroyAndDelete(kNotice);
    kNotice = new CTitlePicture();
    kNotice->Init();
    kNotice->CreateInterfaceSprite(picture);
    kNotice->SetLayer(kNoticeLayer);
    kNotice->SetPosition(0.0f, kNoticeY, kDepth);
}

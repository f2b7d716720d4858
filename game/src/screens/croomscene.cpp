// croomscene.cpp - the room screen. The scene is its own background
// picture: the picture's operations are called qualified, since the scene's
// Init, Release, Update and Render override them.
#include "screens/croomscene.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "audio/cmusicmanager.h"
#include "audio/csoundmanager.h"
#include "base/application.h"
#include "base/cgameinfo.h"
#include "base/destroyanddelete.h"
#include "base/netnotice.h"
#include "net/cclientsocket.h"
#include "net/cnetclient.h"
#include "net/netmessages.h"
#include "platform/mmsystem.h"
#include "platform/win32.h"
#include "screens/cmappreview.h"
#include "screens/croombutton.h"

namespace
{
const GeReal kDepth = 400.0f;
const GeInt32 kButtonLayer = 6;
const int kEscapeKey = 1;
const GeRGBA kWhite = {255, 255, 255, 255};
const GeRGBA kHoverGreen = {100, 255, 100, 255};
// How the screen shows what cannot be used: the grey of a free slot.
const GeRGBA kUnavailableGrey = {100, 100, 100, 255};

struct Placement
{
    const char *picture;
    GeReal x;
    GeReal y;
};

const Placement kButtons[CRoomScene::BUTTON_COUNT] = {
    {"Room/Button_Left.png", -70.0f, -90.0f},
    {"Room/Button_Right.png", -360.0f, -90.0f},
    {"Room/Button_Start.png", -240.0f, 210.0f},
};
const Placement kExitButton = {"Fruit/Normal.png", -230.0f, -200.0f};
const GeReal kUpLayerX = -244.0f;
const GeReal kUpLayerY = -255.0f;
const GeReal kSlotAt[CRoomScene::SLOT_COUNT][2] = {{260.0f, 50.0f}, {90.0f, 50.0f}, {260.0f, -150.0f}, {90.0f, -150.0f}};

GeInt32 ReadInt(CPacket *packet)
{
    GeInt32 value = 0;
    packet->Read(&value, 4);
    return value;
}

void PlaySound(int id)
{
    if (CSoundManager *sounds = CSingleton<CSoundManager>::GetInstance())
    {
        sounds->Play(id);
    }
}
} // namespace

CRoomScene::CRoomScene()
    : kButton{}, kSlot{}, kUpLayer(nullptr), kExit(nullptr), kPreview(nullptr), bWelcomed(0),
      dwEntered(0), bLeft(0)
{
}

bool CRoomScene::Init()
{
    // The C library's generator, the one the match draws its winds and
    // fruit refills from: from the play settings' seed when one is set.
    CGameInfo *info = CSingleton<CGameInfo>::GetInstance();
    std::srand(info && info->HasRoomSeed() ? info->GetRoomSeed() : (unsigned int)std::time(nullptr));
    CBaseRender::Init();
    CBaseRender::CreateInterfaceSprite("Room/BackGround.png");
    CBaseRender::SetPosition(0.0f, 0.0f, kDepth);

    kUpLayer = new CRoomUpLayer();
    kUpLayer->Init();
    for (CRoomButton *&button : kButton)
    {
        button = new CRoomButton();
        button->Init();
    }
    kExit = new CRoomExitButton();
    kExit->Init();
    for (int i = 0; i < BUTTON_COUNT; ++i)
    {
        kButton[i]->CreateInterfaceSprite(kButtons[i].picture);
        kButton[i]->SetLayer(kButtonLayer);
        kButton[i]->SetPosition(kButtons[i].x, kButtons[i].y, kDepth);
    }
    kExit->CreateInterfaceSprite(kExitButton.picture);
    kExit->SetLayer(kButtonLayer);
    kExit->SetPosition(kExitButton.x, kExitButton.y, kDepth);
    kUpLayer->SetPosition(kUpLayerX, kUpLayerY, kDepth);

    for (int i = 0; i < SLOT_COUNT; ++i)
    {
        kSlot[i] = new CRoomSlot();
        kSlot[i]->Init();
        kSlot[i]->SetPosition(kSlotAt[i][0], kSlotAt[i][1], kDepth);
    }
    kSlot[0]->SetTaken(true);

    kPreview = new CMapPreview();
    kPreview->Init();
    kPreview->Load(1);
    bWelcomed = 0;
    bLeft = 0;
    dwEntered = timeGetTime();
    if (CMusicManager *music = CSingleton<CMusicManager>::GetInstance())
    {
        music->Play(MUSIC_ROOM);
    }
    return true;
}

void CRoomScene::Release()
{
    if (CMusicManager *music = CSingleton<CMusicManager>::GetInstance())
    {
        music->Stop(MUSIC_ROOM);
    }
    CBaseRender::Destroy();
    DestroyAndDelete(kUpLayer);
    DestroyAndDelete(kExit);
    for (CRoomButton *&button : kButton)
    {
        DestroyAndDelete(button);
    }
    for (CRoomSlot *&slot : kSlot)
    {
        DestroyAndDelete(slot);
    }
    DestroyAndDelete(kPreview);
}

void CRoomScene::Step()
{
    CBaseRender::Update();
    kPreview->Update();
    kUpLayer->Update();
    UpdateButtons();
    HandlePackets();
    WaitForWelcome();
    // Drawn after this step: a welcome in it already counts.
    kPreview->SetGuest(IsGuest());
}

void CRoomScene::Render()
{
    CBaseRender::Render();
    kUpLayer->Render();
    kExit->Render();
    kPreview->Render();
    for (CRoomButton *button : kButton)
    {
        button->Render();
    }
    for (CRoomSlot *slot : kSlot)
    {
        slot->Render();
    }
}

void CRoomScene::OnKey(int state, int key)
{
    if (state == KEY_PRESSED && key == kEscapeKey)
    {
        PostQuitMessage(0);
    }
}

bool CRoomScene::IsNetworkPlay() const
{
    CGameInfo *info = CSingleton<CGameInfo>::GetInstance();
    return info && info->GetPlayMode() == CGameInfo::PLAY_NETWORK;
}

bool CRoomScene::IsGuest() const
{
    CGameInfo *info = CSingleton<CGameInfo>::GetInstance();
    return IsNetworkPlay() && bWelcomed && info && info->GetOwnIndex() != 0;
}

bool CRoomScene::HasButtons() const
{
    CGameInfo *info = CSingleton<CGameInfo>::GetInstance();
    return !IsNetworkPlay() || (bWelcomed && info && info->GetOwnIndex() == 0);
}

// The exit, then the slots (clicked in single play only), then the player
// count and map for the match, then the host's map and Start buttons.
void CRoomScene::UpdateButtons()
{
    CGameInfo *info = CSingleton<CGameInfo>::GetInstance();
    const bool network = IsNetworkPlay();
    kExit->Update();
    if (kExit->IsClicked())
    {
        PlaySound(SOUND_TITLE_CLICK);
        LeaveForTitle();
    }

    for (int i = 0; i < SLOT_COUNT; ++i)
    {
        if (!network)
        {
            kSlot[i]->IsClicked();
        }
        kSlot[i]->SetColor(kSlot[i]->IsHovered() ? kHoverGreen : kWhite);
        kSlot[i]->Update();
        // Slot 0 is this computer's player: a click on it is undone at once.
        if (i == 0)
        {
            kSlot[0]->SetTaken(true);
        }
        // In network play the player's own place, once the welcome has told
        // it, shows in the hover green, which no slot shows there otherwise.
        if (network && bWelcomed && info && info->GetOwnIndex() == i)
        {
            kSlot[i]->SetColor(kHoverGreen);
        }
    }
    if (info)
    {
        info->SetPlayerCount(CountPlayers());
        info->SetMap(kPreview->GetMap());
    }
    // Only the host has the map and Start buttons; the others, and a player
    // the welcome has not yet placed, see them greyed. (The settings' map
    // has just been taken from the preview, which so already shows it.)
    if (!HasButtons())
    {
        for (CRoomButton *button : kButton)
        {
            button->SetColor(kUnavailableGrey);
            button->Update();
        }
        return;
    }
    for (int i = 0; i < BUTTON_COUNT; ++i)
    {
        UpdateHostButton(i);
    }
}

// A map button changes the map; Start begins the match (single play) or
// asks the server to (network play). On a map the match would refuse,
// Start shows grey and does nothing.
void CRoomScene::UpdateHostButton(int i)
{
    CRoomButton *button = kButton[i];
    if (i == BUTTON_START && kPreview->GetSize() == 0)
    {
        button->SetColor(kUnavailableGrey);
        button->Update();
        return;
    }
    if (button->IsClicked())
    {
        switch (i)
        {
        case BUTTON_PREV_MAP:
            kPreview->PrevMap();
            SendMapChoice();
            break;
        case BUTTON_NEXT_MAP:
            kPreview->NextMap();
            SendMapChoice();
            break;
        default:
            PlaySound(SOUND_TITLE_CLICK);
            if (IsNetworkPlay())
            {
                SendToServer(CPacket(CS_START));
            }
            else
            {
                PostSceneChange(SCENE_LOADING);
            }
            break;
        }
    }
    button->SetColor(button->IsHovered() ? kHoverGreen : kWhite);
    button->Update();
}

void CRoomScene::SendMapChoice()
{
    CGameInfo *info = CSingleton<CGameInfo>::GetInstance();
    if (!IsNetworkPlay() || info == nullptr)
    {
        return;
    }
    const GeInt32 map = kPreview->GetMap();
    info->SetMap(map);
    CPacket packet(CS_MAP);
    packet.Write(&map, 4);
    SendToServer(packet);
}

void CRoomScene::SendToServer(const CPacket &packet) const
{
    CNetClient *net = CSingleton<CNetClient>::GetInstance();
    // Without a connection the send goes nowhere.
    if (net && net->GetSocket())
    {
        net->GetSocket()->Send(packet);
    }
}

// Single play reads nothing from the server: whatever came in is given back.
void CRoomScene::HandlePackets()
{
    CNetClient *net = CSingleton<CNetClient>::GetInstance();
    if (net == nullptr)
    {
        return;
    }
    if (!IsNetworkPlay())
    {
        net->DiscardReceived();
        return;
    }
    while (CPacket *packet = net->PopReceived())
    {
        const bool lost = net->IsConnectionLost(packet);
        const bool unreadable = net->IsStreamUnreadable(packet);
        if (!lost)
        {
            HandlePacket(packet);
        }
        net->ReleasePacket(packet);
        if (lost)
        {
            LoseConnection(unreadable);
        }
    }
}

// A server closes a newcomer's connection unwelcomed when its room is full,
// while a match is being played or in a flood of connections; so does a
// server stopped after the connect, or a program that is no game server.
// The game cannot tell which, and says only what it knows.
void CRoomScene::LoseConnection(bool unreadable)
{
    NetNotice notice = NET_NOTICE_LOST;
    if (unreadable)
    {
        std::fprintf(stderr, "room: the server sent what this game cannot read; back to the title\n");
        notice = NET_NOTICE_UNREADABLE;
    }
    else if (!bWelcomed)
    {
        std::fprintf(stderr, "room: the server closed the connection before letting this game in; back to the "
                             "title\n");
        notice = NET_NOTICE_CLOSED_EARLY;
    }
    else
    {
        std::fprintf(stderr, "room: the connection to the server is lost; back to the title\n");
    }
    PostNetNotice(notice);
    LeaveForTitle();
}

// The network client has already dropped messages with an index outside
// 0..3 or a map other than 1 and 2; the slots are still never indexed with
// a value the room has not checked. Other ids are given back unread.
void CRoomScene::HandlePacket(CPacket *packet)
{
    CGameInfo *info = CSingleton<CGameInfo>::GetInstance();
    switch (packet->GetId())
    {
    case SC_WELCOME:
    {
        const GeInt32 own = ReadInt(packet);
        const GeInt32 map = ReadInt(packet);
        const GeInt32 seed = ReadInt(packet);
        if (own < 0 || own >= SLOT_COUNT || info == nullptr)
        {
            break;
        }
        info->SetMap(map);
        info->SetOwnIndex(own);
        ShowMap(map);
        for (int i = 0; i <= own; ++i)
        {
            kSlot[i]->SetTaken(true);
        }
        // Every client of the match draws from the server's starting value.
        std::srand((unsigned int)seed);
        bWelcomed = 1;
        break;
    }
    case SC_JOINED:
    {
        const GeInt32 index = ReadInt(packet);
        if (index >= 0 && index < SLOT_COUNT)
        {
            kSlot[index]->SetTaken(true);
        }
        break;
    }
    case SC_MAP:
    {
        const GeInt32 map = ReadInt(packet);
        if (info)
        {
            info->SetMap(map);
        }
        ShowMap(map);
        break;
    }
    case SC_START:
        // A start meant for an earlier visit's match is not this room's.
        if (bWelcomed && kPreview->GetSize() == 0)
        {
            LeaveWithoutMap();
        }
        else if (bWelcomed)
        {
            // A welcome or a join that came in this same step counts too.
            if (info)
            {
                info->SetPlayerCount(CountPlayers());
            }
            PostSceneChange(SCENE_LOADING);
        }
        break;
    default: break;
    }
}

// The host sends its map in every step its button is held: the file is
// read (and a refusal told) only when the map changes.
void CRoomScene::ShowMap(GeInt32 map)
{
    if (map != kPreview->GetMap())
    {
        kPreview->Load(map);
    }
}

// The server starts every player's match together: a game that refuses the
// host's map cannot play it, and leaves the match to the others.
void CRoomScene::LeaveWithoutMap()
{
    std::fprintf(stderr, "room: the match starts on map %d, which this game cannot read; back to the title\n",
                 (int)kPreview->GetMap());
    PostNetNotice(NET_NOTICE_NO_MAP);
    LeaveForTitle();
}

// A server that took the connection but never answers the greeting (a hung
// server, or a program that is no game server) would leave the player in a
// room whose Start does nothing: the title says no server answered instead.
void CRoomScene::WaitForWelcome()
{
    CGameInfo *info = CSingleton<CGameInfo>::GetInstance();
    const DWORD limit = (DWORD)(info && info->GetWelcomeWaitMs() > 0 ? info->GetWelcomeWaitMs() : kWelcomeWaitMs);
    if (!IsNetworkPlay() || bWelcomed || bLeft || timeGetTime() - dwEntered < limit)
    {
        return;
    }
    std::fprintf(stderr,
                 "room: the server took the connection but sent no welcome within %g seconds; back to the title\n",
                 limit / 1000.0);
    PostNetNotice(NET_NOTICE_NO_SERVER);
    LeaveForTitle();
}

GeInt32 CRoomScene::CountPlayers() const
{
    GeInt32 count = 0;
    for (int i = 0; i < SLOT_COUNT; ++i)
    {
        if (kSlot[i]->IsTaken())
        {
            count++;
        }
    }
    return count;
}

void CRoomScene::LeaveForTitle()
{
    bLeft = 1;
    PostSceneChange(SCENE_TITLE);
    CNetClient *net = CSingleton<CNetClient>::GetInstance();
    if (IsNetworkPlay() && net && net->GetSocket())
    {
        // Whatever the server still sends is discarded with the connection.
        net->GetSocket()->Disconnect();
    }
}

// croomscene.h - the room (scene 3), where the players gather and the map is
// chosen before a match. In single play the player takes or frees slots 1
// to 3 (slot 0 is always taken), picks map 1 or 2 and starts; in network
// play the slots and the map follow the server's messages, only the host
// (player 0) chooses the map and asks to start, and the server's start
// message starts every client together. The player count, the map and the
// own index go into the play settings for the match. Until the welcome
// says who hosts, network play shows the buttons greyed, as the other
// players see them. A server that never welcomes the player sends them back
// to the title, which says no server answered. A map whose file the match
// would refuse is told over the preview: the host's Start is greyed, and a
// guest is told that the match may start without it.
#ifndef GAME_SRC_CROOMSCENE_H
#define GAME_SRC_CROOMSCENE_H

#include "platform/wintypes.h"
#include "render/baserender.h"
#include "screens/cpicturescene.h"

class CMapPreview;
class CPacket;
class CRoomButton;
class CRoomExitButton;
class CRoomSlot;
class CRoomUpLayer;

class CRoomScene : public CSceneStep, public CBaseRender
{
public:
    enum
    {
        BUTTON_PREV_MAP = 0,
        BUTTON_NEXT_MAP = 1,
        BUTTON_START = 2,
        BUTTON_COUNT = 3,
        SLOT_COUNT = 4
    };
    // How long network play waits for the server's welcome (101). A server
    // answers a greeting well within a second; one that has said nothing
    // after five never will, and a player left longer in a room where
    // nothing works would think the game hung. Measured on the millisecond
    // clock: a loaded machine runs fewer than 60 update steps a second.
    static constexpr int kWelcomeWaitMs = 5000;

    CRoomScene();

    // Starts the C library's generator from the time, builds the room afresh
    // (map 1, slot 0 alone taken) and plays the room's music.
    bool Init() override;
    // Frees everything Init made.
    void Release() override;
    void Render() override;
    // Esc quits the program.
    void OnKey(int state, int key) override;

    CRoomButton *GetButton(int i) const { return kButton[i]; }
    CRoomSlot *GetSlot(int i) const { return kSlot[i]; }
    CRoomUpLayer *GetUpLayer() const { return kUpLayer; }
    CRoomExitButton *GetExit() const { return kExit; }
    CMapPreview *GetPreview() const { return kPreview; }

protected:
    void Step() override;

private:
    bool IsNetworkPlay() const;
    // Whether this player has the map and Start buttons: always in single
    // play, in network play once the welcome made it the host.
    bool HasButtons() const;
    // A network player the welcome placed other than as host.
    bool IsGuest() const;
    void UpdateButtons();
    void UpdateHostButton(int i);
    // Sends the map (110) after a change by the host in network play.
    void SendMapChoice();
    void SendToServer(const CPacket &packet) const;
    void HandlePackets();
    void HandlePacket(CPacket *packet);
    // The connection is gone (`unreadable`: closed by this game on a stream
    // it cannot cut): back to the title, which says what is known of why.
    void LoseConnection(bool unreadable);
    // Shows the server's map in the preview.
    void ShowMap(GeInt32 map);
    // The players of the match: the taken slots.
    GeInt32 CountPlayers() const;
    // Back to the title; a network player leaves the server too.
    void LeaveForTitle();
    // Network play's start on a map this game refuses: back to the title,
    // which says so.
    void LeaveWithoutMap();
    // Leaves network play without the server's welcome for the title,
    // telling why, once kWelcomeWaitMs (or the play settings' wait, when
    // set) have passed since the room opened.
    void WaitForWelcome();

    CRoomButton *kButton[BUTTON_COUNT];
    CRoomSlot *kSlot[SLOT_COUNT];
    CRoomUpLayer *kUpLayer;
    CRoomExitButton *kExit;
    CMapPreview *kPreview;
    // The server's welcome (101) came in this visit: only then may its start
    // (121) lead to the match.
    BYTE bWelcomed;
    // The millisecond clock when this visit began.
    DWORD dwEntered;
    // This visit has posted its way back to the title.
    BYTE bLeft;
};

#endif

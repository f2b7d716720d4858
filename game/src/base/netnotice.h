// netnotice.h - what the title tells the player about network play that
// failed: no server answered NetPlay's connect, the server closed the
// connection before its welcome (its room is full, a match is being played,
// connections flood it, it was stopped, or it is no game server: the game
// cannot tell which), the server sent what this game cannot read, the
// connection was lost in the room or the match, or the match began on a map
// this game cannot read.
// Kept between scenes like a scene change: set where the failure is seen,
// taken by the title screen, which shows it as a caption.
#ifndef GAME_SRC_NETNOTICE_H
#define GAME_SRC_NETNOTICE_H

enum NetNotice
{
    NET_NOTICE_NONE = 0,
    NET_NOTICE_NO_SERVER = 1,    // NetPlay's connect failed
    NET_NOTICE_LOST = 2,         // the server closed or lost the connection
    NET_NOTICE_CLOSED_EARLY = 3, // the server closed the connection before its welcome
    NET_NOTICE_NO_MAP = 4,       // the host started on a map this game refuses
    NET_NOTICE_UNREADABLE = 5    // this game closed the connection on a stream it cannot cut
};

// Keeps the notice for the next title screen (a later one replaces it).
void PostNetNotice(NetNotice notice);
// The kept notice, forgotten once taken.
NetNotice TakeNetNotice();

#endif

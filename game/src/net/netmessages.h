// netmessages.h - the message catalogue of the game protocol: every id with
// its direction (even ids from the client, odd ids from the server), and the
// check every received message passes before it is queued, so that each client
// drops the same messages.
//
// Fields, in order (i = i32, f = f32):
//   100 none                       101 index i, map i, seed i
//   102 index i                    110/111 map i
//   120/121 none                   200 index i
//   201/309 wind direction f, wind power f
//   298/299, 304/305 x f, z f      300/301, 302/303 none
//   306/307 fruit kind i, power f, elevation f, aim yaw f
//   308 index i                    310/311 none
//   312/313 creature angle f, wave f
//   320 world time f               321 none
//   330/331 index i, emoticon i
#ifndef GAME_SRC_NETMESSAGES_H
#define GAME_SRC_NETMESSAGES_H

#include "platform/wintypes.h"

enum NetMessageId
{
    CS_HELLO = 100,
    SC_WELCOME = 101,
    SC_JOINED = 102,
    CS_MAP = 110,
    SC_MAP = 111,
    CS_START = 120,
    SC_START = 121,
    CS_MATCH_READY = 200,
    SC_MATCH_START = 201,
    CS_STAND = 298,
    SC_STAND = 299,
    CS_WALK_LEFT = 300,
    SC_WALK_LEFT = 301,
    CS_WALK_RIGHT = 302,
    SC_WALK_RIGHT = 303,
    CS_AIM = 304,
    SC_AIM = 305,
    CS_THROW = 306,
    SC_THROW = 307,
    CS_TURN_END = 308,
    SC_NEXT_TURN = 309,
    CS_TIME_OVER = 310,
    SC_TIME_OVER = 311,
    CS_CREATURE = 312,
    SC_CREATURE = 313,
    SC_WORLD_TIME = 320,
    SC_MATCH_OVER = 321,
    CS_EMOTICON = 330,
    SC_EMOTICON = 331
};

// The server's port.
const WORD kServerPort = 30000;

// False for a server message (size bytes, header included) whose fields lie outside what a client or the
// server makes: a player index outside 0..3, a map other than 1 and 2, a
// fruit kind outside 1..4, or a number that is not finite or lies outside its
// range (power 0..100, elevation 0..90, aim yaw -90..90, wind direction
// 0..360, wind power 0..3, |x| and |z| up to 1000, world time, creature angle
// and wave from 0). Fields missing from a short message count as 0. Other ids
// pass: their readers give them back unread.
bool NetMessageIsSound(const BYTE *message, int size);

// True for the relays a match can miss without playing its turns otherwise:
// the turn player's walks and stands (its aim, 305, places it anew) and the
// emoticons. Everything else a turn, the room or the clock depends on.
bool NetMessageIsCosmetic(WORD id);

#endif

// netinject.h - a network client connected to a loopback peer that stands
// for the server, and messages from the server put straight into the
// client's received queue, cut as one receive would cut them.
#ifndef TESTS_SUPPORT_GAME_NETINJECT_H
#define TESTS_SUPPORT_GAME_NETINJECT_H

#include <cstdint>
#include <vector>

class CNetClient;
class LoopbackPeer;

// Makes the network client (after a reset of the sockets' test hooks) and
// connects it to the peer, which takes its hello.
void ConnectClient(LoopbackPeer &peer, CNetClient **net);

// Each message whole (as the loopback peer's Frame builds it); a test fails
// when the stream does not cut into whole messages.
void InjectReceived(CNetClient *net, const std::vector<std::vector<uint8_t>> &messages);

#endif

// netinject.h - messages from the server put straight into the network
// client's received queue, cut as one receive would cut them.
#ifndef TESTS_GAME_NETINJECT_H
#define TESTS_GAME_NETINJECT_H

#include <cstdint>
#include <vector>

class CNetClient;

// Each message whole (as the loopback peer's Frame builds it); a test fails
// when the stream does not cut into whole messages.
void InjectReceived(CNetClient *net, const std::vector<std::vector<uint8_t>> &messages);

#endif

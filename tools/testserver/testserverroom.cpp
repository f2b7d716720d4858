// testserverroom.cpp - the test server's room: connections waiting to greet,
// places dealt on greeting and told of once, the host's map and start.
#include <algorithm>

#include "rules/boardsides.h"
#include "rules/shippedmaps.h"
#include "testserver.h"

bool TestServer::AdmitConnection(uint32_t address)
{
    const auto holdsPlace = [](const Client &c) { return c.link.IsOpen() && c.stage == Stage::Room; };
    if (m_matchRunning || std::count_if(m_clients.begin(), m_clients.end(), holdsPlace) >= 4)
        return false;
    const auto waiting = [](const Client &c) { return c.link.IsOpen() && c.stage == Stage::Joining; };
    const auto waitingFrom = [&](uint32_t from) {
        return std::count_if(m_clients.begin(), m_clients.end(),
                             [&](const Client &c) { return waiting(c) && c.address == from; });
    };
    // Connections are kept in the order they came: an address's first
    // waiting one is its oldest. An address past its own bound gives way
    // itself; past the bound of all, the address with the most gives way.
    uint32_t yielding = address;
    if (waitingFrom(address) < m_options.joiningPerAddress)
    {
        if (std::count_if(m_clients.begin(), m_clients.end(), waiting) < m_options.joiningConnections)
            return true;
        for (const Client &client : m_clients)
            if (waiting(client) && waitingFrom(client.address) > waitingFrom(yielding))
                yielding = client.address;
    }
    m_log.Say("too many connections wait to greet; the oldest from their address closed");
    Drop(*std::find_if(m_clients.begin(), m_clients.end(),
                       [&](const Client &c) { return waiting(c) && c.address == yielding; }));
    return true;
}

bool TestServer::Greet(Client &client)
{
    if (client.stage != Stage::Joining)
        return false;
    if (m_matchRunning)
    {
        m_log.Say("a connection greeted while a match runs; closed");
        Drop(client);
        return true;
    }
    bool used[4] = {};
    for (const Client &other : m_clients)
        if (other.stage == Stage::Room && other.link.IsOpen())
            used[other.index] = true;
    const int place = (int)(std::find(used, used + 4, false) - used);
    if (place == 4)
    {
        m_log.Say("a connection greeted a full room; closed");
        Drop(client);
        return true;
    }
    client.index = place;
    client.stage = Stage::Room;
    // The 101 tells the joiner of places 0 to its own; those above that the
    // room was told of come as 102s. A place freed in the room stays told of
    // (the games hear of no departure there), so only a new one is announced.
    Send(client, EncodeFrame(101, {(uint32_t)place, (uint32_t)m_map, m_seed}));
    for (int above = place + 1; above < m_placesTold; ++above)
        Send(client, EncodeFrame(102, {(uint32_t)above}));
    if (place >= m_placesTold)
    {
        m_placesTold = place + 1;
        for (Client &other : m_clients)
            if (&other != &client && other.stage == Stage::Room)
                Send(other, EncodeFrame(102, {(uint32_t)place}));
    }
    return true;
}

void TestServer::ChooseMap(const Client &client, int map)
{
    if (client.index == 0 && !m_matchRunning && ShippedBoardSize(map) > 0)
    {
        m_map = map;
        SendToAll(EncodeFrame(111, {(uint32_t)m_map}));
    }
}

void TestServer::StartMatch(const Client &client)
{
    if (client.index != 0 || m_matchRunning)
        return;
    m_matchRunning = true;
    m_readyBy = Now() + m_options.owedMs / 1000.0;
    // The games count every place they were told of: one whose player left
    // the room plays as a departed player, its turns ending as they begin.
    m_playerCount = m_placesTold;
    std::fill(m_departed, m_departed + 4, true);
    for (Client &player : m_clients)
    {
        if (player.stage != Stage::Room || !player.link.IsOpen())
            continue;
        player.stage = Stage::Match;
        m_departed[player.index] = false;
        // The games place every player at its side's middle.
        float x, z;
        SideMiddle(player.index, ShippedBoardSize(m_map), &x, &z);
        player.whereabouts.KnownAt(x, z);
    }
    SendToAll(EncodeFrame(121));
}

void TestServer::LeaveRoom()
{
    // Once nobody waits in the room, nobody knows of its places.
    if (std::none_of(m_clients.begin(), m_clients.end(),
                     [](const Client &c) { return c.link.IsOpen() && c.stage == Stage::Room; }))
        m_placesTold = 0;
}

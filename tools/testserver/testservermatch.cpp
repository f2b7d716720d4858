// testservermatch.cpp - the test server's rules of the match: relaying the
// turn player's moves where the games would take them, its throw once the
// games would play it, emoticons, turn ends, the winds, departures and the
// end of a match.
#include <algorithm>

#include "rules/boardsides.h"
#include "rules/shippedmaps.h"
#include "testserver.h"
#include "throwcheck.h"

namespace
{

// Fields each client message carries; -1 for ids a client never sends.
int FieldCount(uint16_t id)
{
    switch (id)
    {
    case 100: case 120: case 300: case 302: case 310: return 0;
    case 110: case 200: case 308: return 1;
    case 298: case 304: case 312: case 330: return 2;
    case 306: return 4;
    default: return -1;
    }
}

bool IsTurnAction(uint16_t id)
{
    switch (id)
    {
    case 298: case 300: case 302: case 304: case 306: case 310: case 312: return true;
    default: return false;
    }
}

} // namespace

bool TestServer::Handle(Client &client, const Frame &frame)
{
    int fields = FieldCount(frame.id);
    if (fields < 0 || frame.body.size() != (size_t)(4 * fields))
        return false;
    if (frame.id == 100)
        return Greet(client);
    if (client.stage == Stage::Joining)
        return false; // every other message comes after the greeting
    if (client.stage == Stage::Done)
        return true; // its match is over
    switch (frame.id)
    {
    case 110: ChooseMap(client, frame.Int(0)); return true;
    case 120: StartMatch(client); return true;
    default: break;
    }
    if (client.stage != Stage::Match)
        return true;
    if (IsTurnAction(frame.id))
    {
        HandleTurnAction(client, frame);
        return true;
    }
    switch (frame.id)
    {
    case 200:
        client.sent200 = true;
        CheckAllReady();
        return true;
    case 308:
        client.sent308 = true;
        CheckTurnEnd();
        return true;
    case 330:
        // A player shows its own emoticons only.
        RelayWithinBudget(client, EncodeFrame(331, {(uint32_t)client.index, (uint32_t)frame.Int(1)}));
        return true;
    default: return true;
    }
}

void TestServer::HandleTurnAction(Client &client, const Frame &frame)
{
    // Another player's move, or one after the turn's throw or time-out,
    // would act for the turn player on everybody's screen.
    if (!m_started201 || client.index != m_turn || m_turnSettled)
        return;
    switch (frame.id)
    {
    case 298:
    case 304: TakePlace(client, frame); break;
    case 306: TakeThrow(client, frame); break;
    case 312: TakeCreature(client, frame); break;
    case 310:
        m_turnSettled = true;
        SendToOthers(client, EncodeFrame(311));
        TurnEnds(Now());
        break;
    default:
        // 300 and 302 are relayed as the next odd id.
        RelayWithinBudget(client, EncodeBody((uint16_t)(frame.id + 1), frame.body));
        break;
    }
}

void TestServer::TakePlace(Client &client, const Frame &frame)
{
    const float x = frame.Float(0), z = frame.Float(1);
    // A place the games would not take: no stand, and no aim.
    if (!CanStandOnSide(client.index, ShippedBoardSize(m_map), x, z))
    {
        m_repeats.Note(client.index, "stood or aimed off its side: ignored");
        return;
    }
    if (!client.whereabouts.CanReach(x, z))
    {
        m_repeats.Note(client.index, "stood or aimed past its walk this turn: ignored");
        return;
    }
    // The turn's first aim begins the throw every game plays: a turn
    // message, never lost to the budget the sender's own walks spent (a game
    // sends one stand or walk a step, on the tests' clock hundreds in a
    // blink). Any later one is held to the budget. An aim reaches every game
    // (a stand may not), which then knows where the player stands, and so
    // does the server.
    if (frame.id == 304 && !m_aimBegun)
    {
        m_aimBegun = true;
        SendToOthers(client, EncodeBody(305, frame.body));
        client.whereabouts.KnownAt(x, z);
        return;
    }
    if (RelayWithinBudget(client, EncodeBody((uint16_t)(frame.id + 1), frame.body)) && frame.id == 304)
        client.whereabouts.KnownAt(x, z);
}

void TestServer::TakeThrow(Client &client, const Frame &frame)
{
    // A throw the games would drop, or would not play for want of an aim,
    // is none: the turn runs on.
    if (!m_aimBegun)
        m_repeats.Note(client.index, "threw without aiming: ignored");
    else if (!ThrowIsSound(frame))
        m_repeats.Note(client.index, "threw out of range: ignored");
    else
        client.pendingThrow = EncodeBody(307, frame.body);
}

void TestServer::TakeCreature(Client &client, const Frame &frame)
{
    if (client.pendingThrow.empty() || !CreatureIsSound(frame))
    {
        m_repeats.Note(client.index, "sent a creature without a sound throw: ignored");
        return;
    }
    // The throw and its creature in one write, so that both reach a game
    // in one step.
    std::vector<uint8_t> relay = client.pendingThrow;
    client.pendingThrow.clear();
    std::vector<uint8_t> creature = EncodeBody(313, frame.body);
    relay.insert(relay.end(), creature.begin(), creature.end());
    m_turnSettled = true;
    SendToOthers(client, relay);
    // The 308s come once the throw has flown and been decided in every
    // game, however slow: the turn player's own 308 says nothing of the
    // others'.
    TurnEnds(Now() + m_options.flightMs / 1000.0);
}

void TestServer::Depart(const Client &client)
{
    m_departed[client.index] = true;
    if (m_started201 && client.index == m_turn && !m_turnSettled)
        EndTurnForItsPlayer();
    if (std::none_of(m_clients.begin(), m_clients.end(),
                     [](const Client &c) { return c.stage == Stage::Match && c.link.IsOpen(); }))
    {
        EndMatch();
        return;
    }
    CheckAllReady();
    CheckTurnEnd();
}

void TestServer::CheckAllReady()
{
    if (!m_matchRunning || m_started201)
        return;
    int players = 0;
    for (const Client &client : m_clients)
    {
        if (client.stage != Stage::Match || !client.link.IsOpen())
            continue;
        if (!client.sent200)
            return;
        ++players;
    }
    if (players == 0)
        return;
    m_started201 = true;
    m_clockStart = Now();
    m_lastWorldTime = m_clockStart;
    m_turn = 0;
    StartTurn(201, false);
}

void TestServer::CheckTurnEnd()
{
    if (!m_started201)
        return;
    int players = 0;
    for (const Client &client : m_clients)
    {
        if (client.stage != Stage::Match || !client.link.IsOpen())
            continue;
        if (!client.sent308)
            return;
        ++players;
    }
    if (players == 0)
        return;
    for (Client &client : m_clients)
        client.sent308 = false;
    m_turn = (m_turn + 1) % m_playerCount;
    ++m_turnsEnded;
    StartTurn(309, WorldTime() >= m_options.matchLength ||
                       (m_options.matchTurns > 0 && m_turnsEnded >= m_options.matchTurns));
}

void TestServer::StartTurn(uint16_t windId, bool matchOver)
{
    m_repeats.EndTurn();
    std::vector<uint8_t> bytes = Wind(windId);
    for (Client &client : m_clients)
        if (client.stage == Stage::Match && client.index == m_turn)
            client.whereabouts.BeginTurn(kTurnStepAllowance);
    m_turnStart = Now();
    m_turnSettled = false;
    m_aimBegun = false;
    m_turnEnd = kNever;
    // A throw left without its creature is not this turn's.
    for (Client &client : m_clients)
        client.pendingThrow.clear();
    std::vector<uint8_t> after;
    if (matchOver)
        after = EncodeFrame(321);
    else if (m_departed[m_turn])
    {
        after = EncodeFrame(311);
        m_turnSettled = true;
        m_turnEnd = m_turnStart;
    }
    bytes.insert(bytes.end(), after.begin(), after.end());
    SendToAll(bytes);
    if (matchOver)
        EndMatch();
}

void TestServer::EndTurnForItsPlayer()
{
    m_turnSettled = true;
    SendToAll(EncodeFrame(311));
    TurnEnds(Now());
}

void TestServer::TurnEnds(double at) { m_turnEnd = std::min(m_turnEnd, at); }

void TestServer::EndMatch()
{
    m_repeats.EndTurn();
    for (Client &client : m_clients)
    {
        if (client.stage == Stage::Match)
        {
            client.stage = Stage::Done;
            client.endedAt = Now();
        }
    }
    m_matchRunning = false;
    m_started201 = false;
    m_playerCount = 0;
    m_turn = 0;
    m_turnsEnded = 0;
    m_turnSettled = false;
    m_aimBegun = false;
    m_turnEnd = kNever;
    std::fill(m_departed, m_departed + 4, false);
    m_placesTold = 0;
    m_map = 1;
    // The next match starts from a value of this one's generator, so that a
    // run of matches is repeated by the server's first value.
    m_seed = (uint32_t)Draw() << 16 ^ (uint32_t)Draw();
    m_random = m_seed;
    m_log.Say("the match is over; the next one starts from %u", m_seed);
}

std::vector<uint8_t> TestServer::Wind(uint16_t id)
{
    float direction = (float)(Draw() % 360);
    float power = (float)(Draw() % 300) * 0.01f;
    return EncodeFrame(id, {FloatBits(direction), FloatBits(power)});
}

int TestServer::Draw()
{
    m_random = m_random * 214013u + 2531011u;
    return (int)((m_random >> 16) & 0x7FFF);
}

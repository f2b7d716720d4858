// testserverdue.cpp - the test server's time limits: a greeting or a message
// left unfinished, a turn past its time, a 200 or 308 owed too long, and the
// pace of the match clock.
#include <algorithm>

#include "testserver.h"

double TestServer::RunDue()
{
    const double now = Now();
    double next = kNever;
    // Whether the moment has come; if not, it is the next one when it is the earliest.
    auto due = [&](double at) {
        next = at > now ? std::min(next, at) : next;
        return at <= now;
    };
    const double join = m_options.joinMs / 1000.0, owed = m_options.owedMs / 1000.0;
    for (Client &client : m_clients)
    {
        if (!client.link.IsOpen())
            continue;
        if (client.stage == Stage::Joining && due(client.connectedAt + join))
        {
            m_log.Say("a connection did not greet in time; closed");
            Drop(client);
        }
        else if (client.link.HasPartial() && due(client.link.PartialSince() + join))
        {
            m_log.Say("client %d left a message unfinished; closed", client.index);
            Drop(client);
        }
    }
    if (m_matchRunning && !m_started201 && due(m_readyBy))
        DropLate(false);
    // A turn with its throw or time-out out has its end already.
    const double turn = ((double)m_options.turnMs + m_options.graceMs) / 1000.0;
    if (m_started201 && !m_turnSettled && due(m_turnStart + turn))
    {
        m_log.Say("player %d's turn ran out without its time-out; ended for it", m_turn);
        EndTurnForItsPlayer();
    }
    if (m_started201 && due(m_turnEnd + owed))
        DropLate(true);
    const double pace = m_options.worldTimeIntervalMs / 1000.0;
    if (m_started201 && due(m_lastWorldTime + pace))
    {
        SendWorldTime();
        due(m_lastWorldTime + pace);
    }
    return next;
}

void TestServer::DropLate(bool turnEnd)
{
    std::vector<Client *> late;
    size_t sent = 0;
    for (Client &client : m_clients)
    {
        if (client.stage != Stage::Match || !client.link.IsOpen())
            continue;
        if (turnEnd ? client.sent308 : client.sent200)
            ++sent;
        else
            late.push_back(&client);
    }
    // A match nobody began never runs. A turn end that as many games left
    // unsent as sent is the games' end of the match (a whole row ends it
    // without a 308): a game still waiting for the next turn ends it by the
    // tiles, and those that ended it drop both messages.
    if (sent == 0 || (turnEnd && late.size() >= sent))
    {
        m_log.Say("%zu of %zu players sent no %s; the match is over", late.size(), late.size() + sent,
                  turnEnd ? "308" : "200");
        if (turnEnd)
            StartTurn(309, true);
        else
            EndMatch();
        return;
    }
    // Gathered first: a drop can start the next turn, after which nobody has
    // sent its 308.
    for (Client *client : late)
    {
        if (client->stage == Stage::Match && client->link.IsOpen())
        {
            m_log.Say("client %d did not send its %s in time; dropped", client->index, turnEnd ? "308" : "200");
            Drop(*client);
        }
    }
}

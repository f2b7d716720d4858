// testserverdue.cpp - the test server's time limits: a greeting or a message
// left unfinished, a turn past its time, a 200 or 308 owed too long, and the
// pace of the match clock.
#include <algorithm>
#include <cstdio>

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
            fprintf(stderr, "testserver: a connection did not greet in time; closed\n");
            Drop(client);
        }
        else if (client.link.HasPartial() && due(client.link.PartialSince() + join))
        {
            fprintf(stderr, "testserver: client %d left a message unfinished; closed\n", client.index);
            Drop(client);
        }
    }
    if (m_matchRunning && !m_started201 && due(m_readyBy))
        DropLate([](const Client &c) { return c.sent200; }, "its 200");
    const double turn = (m_options.turnMs + m_options.graceMs) / 1000.0;
    if (m_started201 && due(m_turnStart + turn))
    {
        if (!m_turnSettled)
        {
            fprintf(stderr, "testserver: player %d's turn ran out without its time-out; ended for it\n", m_turn);
            EndTurnForItsPlayer();
        }
        TurnEnds(m_turnStart + turn);
    }
    if (m_started201 && due(m_turnEnd + owed))
        DropLate([](const Client &c) { return c.sent308; }, "its 308");
    const double pace = m_options.worldTimeIntervalMs / 1000.0;
    if (m_started201 && due(m_lastWorldTime + pace))
    {
        SendWorldTime();
        due(m_lastWorldTime + pace);
    }
    return next;
}

void TestServer::DropLate(bool (*paid)(const Client &), const char *owed)
{
    std::vector<Client *> late;
    bool anyPaid = false;
    for (Client &client : m_clients)
    {
        if (client.stage != Stage::Match || !client.link.IsOpen())
            continue;
        anyPaid = anyPaid || paid(client);
        if (!paid(client))
            late.push_back(&client);
    }
    if (!anyPaid)
    {
        fprintf(stderr, "testserver: no player sent %s; the match is over\n", owed);
        EndMatch();
        return;
    }
    // Gathered first: a drop can start the next turn, after which nobody has
    // sent its 308.
    for (Client *client : late)
    {
        if (client->stage == Stage::Match && client->link.IsOpen())
        {
            fprintf(stderr, "testserver: client %d did not send %s in time; dropped\n", client->index, owed);
            Drop(*client);
        }
    }
}

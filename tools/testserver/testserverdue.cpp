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
        DropThoseLateToStart();
    // A turn with its throw or time-out out has its end already.
    const double turn = ((double)m_options.turnMs + m_options.graceMs) / 1000.0;
    if (m_started201 && !m_turnSettled && due(m_turnStart + turn))
    {
        m_log.Say("player %d's turn ran out without its time-out; ended for it", m_turn);
        EndTurnForItsPlayer();
    }
    if (m_started201 && due(m_turnEnd + owed))
        TakeOutThoseLateToEndTurn();
    const double pace = m_options.worldTimeIntervalMs / 1000.0;
    if (m_started201 && due(m_lastWorldTime + pace))
    {
        SendWorldTime();
        due(m_lastWorldTime + pace);
    }
    return next;
}

std::vector<TestServer::Client *> TestServer::LatePlayers(bool Client::*sent, size_t *sentCount)
{
    std::vector<Client *> late;
    *sentCount = 0;
    for (Client &client : m_clients)
    {
        if (client.stage != Stage::Match || !client.link.IsOpen())
            continue;
        if (client.*sent)
            ++*sentCount;
        else
            late.push_back(&client);
    }
    return late;
}

void TestServer::DropThoseLateToStart()
{
    size_t sent;
    const std::vector<Client *> late = LatePlayers(&Client::sent200, &sent);
    // A match nobody began never runs.
    if (sent == 0)
    {
        m_log.Say("no player sent its 200; the match is over");
        EndMatch();
        return;
    }
    // Gathered first: a drop can start the match.
    for (Client *client : late)
    {
        if (client->stage == Stage::Match && client->link.IsOpen())
        {
            m_log.Say("client %d did not send its 200 in time; dropped", client->index);
            Drop(*client);
        }
    }
}

void TestServer::TakeOutThoseLateToEndTurn()
{
    size_t sent;
    const std::vector<Client *> late = LatePlayers(&Client::sent308, &sent);
    // Nobody ended the turn: the games ended the match by a whole row,
    // which ends it without a 308. Any game still waiting ends it by the
    // tiles; those that ended it drop both messages.
    if (sent == 0)
    {
        m_log.Say("no player sent its 308; the match is over");
        StartTurn(309, true);
        return;
    }
    // A player that ended the turn is never held to one that did not: that
    // one is out of the match, which plays on without it (were the match
    // ended instead, a player leading on tiles could end it by keeping its
    // 308). It keeps its connection as long as an ended match's players: a
    // game whose match a row ended while another sent its 308 still reaches
    // its score screen. Gathered first: taking one out can start the next
    // turn, after which nobody has sent its 308.
    for (Client *client : late)
    {
        if (client->stage == Stage::Match && client->link.IsOpen())
        {
            m_log.Say("client %d did not send its 308 in time; out of the match", client->index);
            TakeOutOfMatch(*client);
        }
    }
}

// testserver.cpp - the test server's one poll loop: accepting, reading frames,
// the rules of the match, and the paced match clock.
#include "testserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "droppable.h"

namespace
{

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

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

} // namespace

TestServer::TestServer(const TestServerOptions &options)
    : m_options(options), m_listener(-1), m_wake(-1), m_wakeRead(-1), m_port(0), m_running(false), m_random(options.seed), m_map(1),
      m_matchRunning(false), m_started201(false), m_playerCount(0), m_turn(0), m_turnsEnded(0), m_thrown(false), m_departed(),
      m_clockStart(0), m_lastWorldTime(0)
{
}

TestServer::~TestServer() { Stop(); }

bool TestServer::Start()
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_options.port);
    if (inet_pton(AF_INET, m_options.address.c_str(), &address.sin_addr) != 1 ||
        bind(m_listener, (sockaddr *)&address, sizeof(address)) != 0 || listen(m_listener, 8) != 0)
    {
        close(m_listener);
        m_listener = -1;
        return false;
    }
    socklen_t size = sizeof(address);
    getsockname(m_listener, (sockaddr *)&address, &size);
    m_port = ntohs(address.sin_port);
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    m_wakeRead = pipeFds[0];
    m_wake = pipeFds[1];
    m_running = true;
    m_thread = std::thread([this, readEnd = pipeFds[0]] {
        std::vector<pollfd> fds;
        while (m_running)
        {
            fds.assign({pollfd{readEnd, POLLIN, 0}, pollfd{m_listener, POLLIN, 0}});
            for (Client &client : m_clients)
                fds.push_back(pollfd{client.fd, POLLIN, 0});
            int timeout = m_started201 ? m_options.worldTimeIntervalMs : -1;
            if (poll(fds.data(), fds.size(), timeout) < 0)
                continue;
            if (fds[0].revents)
                break;
            if (fds[1].revents)
                Accept();
            for (size_t i = 2; i < fds.size(); ++i)
                if (fds[i].revents && m_clients[i - 2].fd >= 0)
                    Read(m_clients[i - 2]);
            m_clients.erase(std::remove_if(m_clients.begin(), m_clients.end(), [](const Client &c) { return c.fd < 0; }),
                            m_clients.end());
            SendWorldTime();
        }
    });
    return true;
}

void TestServer::Stop()
{
    if (m_running)
    {
        m_running = false;
        char byte = 0;
        (void)!write(m_wake, &byte, 1);
        m_thread.join();
        // The read end outlives the thread, so the wake-up write above can
        // never meet a closed pipe (SIGPIPE) when the thread left on its own.
        close(m_wake);
        close(m_wakeRead);
    }
    for (Client &client : m_clients)
        if (client.fd >= 0)
            close(client.fd);
    m_clients.clear();
    if (m_listener >= 0)
        close(m_listener);
    m_listener = -1;
}

void TestServer::Accept()
{
    int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    if (m_matchRunning || m_clients.size() >= 4)
    {
        close(fd);
        return;
    }
    int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
    Client client;
    client.fd = fd;
    m_clients.push_back(client);
}

void TestServer::Read(Client &client)
{
    uint8_t chunk[8192];
    ssize_t n = recv(client.fd, chunk, sizeof(chunk), 0);
    if (n <= 0)
    {
        Drop(client);
        return;
    }
    client.input.insert(client.input.end(), chunk, chunk + n);
    std::vector<Frame> frames;
    bool sound = TakeFrames(&client.input, &frames);
    for (const Frame &frame : frames)
    {
        if (!Handle(client, frame))
        {
            fprintf(stderr, "testserver: client %d sent a malformed message %u\n", client.index, frame.id);
            Drop(client);
            return;
        }
    }
    if (!sound)
    {
        fprintf(stderr, "testserver: client %d sent an impossible length\n", client.index);
        Drop(client);
    }
}

bool TestServer::Handle(Client &client, const Frame &frame)
{
    int fields = FieldCount(frame.id);
    if (fields < 0 || frame.body.size() != (size_t)(4 * fields))
        return false;
    if (frame.id == 100)
    {
        if (client.index >= 0)
            return false;
        bool used[4] = {};
        for (const Client &other : m_clients)
            if (other.index >= 0)
                used[other.index] = true;
        client.index = (int)(std::find(used, used + 4, false) - used);
        Send(client, EncodeFrame(101, {(uint32_t)client.index, (uint32_t)m_map, m_options.seed}));
        for (Client &other : m_clients)
            if (&other != &client && other.index >= 0)
                Send(other, EncodeFrame(102, {(uint32_t)client.index}));
        return true;
    }
    if (client.index < 0)
        return false; // every other message comes after the greeting
    switch (frame.id)
    {
    case 110:
        if (client.index == 0 && !m_matchRunning && (frame.Int(0) == 1 || frame.Int(0) == 2))
        {
            m_map = frame.Int(0);
            SendToAll(EncodeFrame(111, {(uint32_t)m_map}));
        }
        return true;
    case 120:
        if (client.index == 0 && !m_matchRunning)
        {
            m_matchRunning = true;
            for (Client &player : m_clients)
            {
                player.inMatch = player.index >= 0;
                m_playerCount = std::max(m_playerCount, player.index + 1);
            }
            SendToAll(EncodeFrame(121));
        }
        return true;
    default: break;
    }
    if (!client.inMatch)
        return true;
    switch (frame.id)
    {
    case 200:
        client.sent200 = true;
        CheckAllReady();
        return true;
    case 306:
    {
        client.pendingThrow = EncodeBody(307, frame.body);
        return true;
    }
    case 312:
    {
        std::vector<uint8_t> relay = client.pendingThrow;
        client.pendingThrow.clear();
        std::vector<uint8_t> creature = EncodeBody(313, frame.body);
        relay.insert(relay.end(), creature.begin(), creature.end());
        if (client.index == m_turn)
            m_thrown = true;
        SendToOthers(client, relay);
        return true;
    }
    case 308:
        client.sent308 = true;
        CheckTurnEnd();
        return true;
    default:
    {
        // 298, 300, 302, 304, 310 and 330 are relayed as the next odd id.
        SendToOthers(client, EncodeBody((uint16_t)(frame.id + 1), frame.body));
        return true;
    }
    }
}

void TestServer::Drop(Client &client)
{
    close(client.fd);
    client.fd = -1;
    if (!client.inMatch)
        return;
    client.inMatch = false;
    m_departed[client.index] = true;
    bool turnRunning = m_started201 && client.index == m_turn && !client.sent308;
    if (turnRunning && !m_thrown)
        SendToAll(EncodeFrame(311));
    CheckAllReady();
    CheckTurnEnd();
}

void TestServer::Send(Client &client, const std::vector<uint8_t> &message)
{
    std::vector<uint8_t> bytes;
    if (m_options.noise && client.inMatch && client.sent200)
    {
        bytes = DroppableMessages();
    }
    bytes.insert(bytes.end(), message.begin(), message.end());
    size_t sent = 0;
    while (client.fd >= 0 && sent < bytes.size())
    {
        ssize_t n = send(client.fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return; // its close is seen at the next read
        sent += (size_t)n;
    }
}

void TestServer::SendToOthers(const Client &from, const std::vector<uint8_t> &bytes)
{
    for (Client &client : m_clients)
        if (&client != &from && client.fd >= 0 && client.index >= 0)
            Send(client, bytes);
}

void TestServer::SendToAll(const std::vector<uint8_t> &bytes)
{
    for (Client &client : m_clients)
        if (client.fd >= 0 && client.index >= 0)
            Send(client, bytes);
}

void TestServer::CheckAllReady()
{
    if (!m_matchRunning || m_started201)
        return;
    int players = 0;
    for (const Client &client : m_clients)
    {
        if (!client.inMatch)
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
    m_thrown = false;
    std::vector<uint8_t> bytes = Wind(201);
    if (m_departed[m_turn])
    {
        std::vector<uint8_t> timeOver = EncodeFrame(311);
        bytes.insert(bytes.end(), timeOver.begin(), timeOver.end());
    }
    SendToAll(bytes);
}

void TestServer::CheckTurnEnd()
{
    if (!m_started201)
        return;
    int players = 0;
    for (const Client &client : m_clients)
    {
        if (!client.inMatch)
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
    m_thrown = false;
    std::vector<uint8_t> bytes = Wind(309);
    std::vector<uint8_t> after;
    if (WorldTime() >= m_options.matchLength ||
        (m_options.matchTurns > 0 && m_turnsEnded >= m_options.matchTurns))
        after = EncodeFrame(321);
    else if (m_departed[m_turn])
        after = EncodeFrame(311);
    bytes.insert(bytes.end(), after.begin(), after.end());
    SendToAll(bytes);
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

float TestServer::WorldTime() const { return (float)((Now() - m_clockStart) * m_options.clockRate); }

void TestServer::SendWorldTime()
{
    if (!m_started201 || Now() - m_lastWorldTime < m_options.worldTimeIntervalMs / 1000.0)
        return;
    m_lastWorldTime = Now();
    SendToAll(EncodeFrame(320, {FloatBits(WorldTime())}));
}

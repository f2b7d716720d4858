// testserver.cpp - the test server's one poll loop: accepting, reading frames,
// writing without waiting, dropping clients, and the paced match clock.
#include "testserver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include "droppable.h"

namespace
{
// The relays a game can miss without playing its turns otherwise: the turn
// player's walks and stands (its aim places it anew) and the emoticons.
bool IsCosmetic(uint16_t id)
{
    switch (id)
    {
    case 299: case 301: case 303: case 331: return true;
    default: return false;
    }
}
} // namespace

double EndedSeconds(const TestServerOptions &options)
{
    // The slowest pace the owed times allow plays the longest turn end in
    // `flightMs` + `owedMs`.
    const double slowestStepsPerSecond = kLongestTurnEndSteps / ((options.flightMs + options.owedMs) / 1000.0);
    return kScoreScreenSteps / slowestStepsPerSecond;
}

double TestServer::Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TestServer::TestServer(const TestServerOptions &options)
    : m_options(options), m_repeats(&m_log), m_listener(-1), m_wake(-1), m_wakeRead(-1), m_port(0),
      m_running(false), m_acceptAgainAt(0), m_toldShort(false), m_seed(options.seed), m_random(options.seed), m_map(1),
      m_matchRunning(false), m_started201(false), m_playerCount(0), m_turn(0), m_turnsEnded(0), m_turnStart(0),
      m_turnSettled(false), m_aimBegun(false), m_departed(), m_placesTold(0), m_readyBy(0), m_turnEnd(kNever),
      m_clockStart(0), m_lastWorldTime(0)
{
}

TestServer::~TestServer() { Stop(); }

bool TestServer::Start(std::string *why)
{
    // A numeric address only: the games connect to a dotted IPv4 address.
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
    addrinfo *found = nullptr;
    const int lookup = getaddrinfo(m_options.address.c_str(), nullptr, &hints, &found);
    if (lookup != 0)
    {
        if (why)
            *why = std::string(gai_strerror(lookup)) + " (a dotted IPv4 address is expected)";
        return false;
    }
    sockaddr_in address = *(const sockaddr_in *)found->ai_addr;
    freeaddrinfo(found);
    address.sin_port = htons(m_options.port);
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    int pipeFds[2];
    if (m_listener < 0 || setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes)) != 0 ||
        bind(m_listener, (sockaddr *)&address, sizeof(address)) != 0 || listen(m_listener, 8) != 0 ||
        pipe2(pipeFds, O_CLOEXEC) != 0)
    {
        if (why)
        {
            *why = strerror(errno);
            // The system's words alone do not say which address it means.
            if (errno == EADDRNOTAVAIL)
                *why += " (the address is not one of this computer's)";
        }
        if (m_listener >= 0)
            close(m_listener);
        m_listener = -1;
        return false;
    }
    socklen_t size = sizeof(address);
    getsockname(m_listener, (sockaddr *)&address, &size);
    m_port = ntohs(address.sin_port);
    m_wakeRead = pipeFds[0];
    m_wake = pipeFds[1];
    m_running = true;
    m_thread = std::thread([this] { Serve(); });
    return true;
}

void TestServer::Serve()
{
    std::vector<pollfd> fds;
    while (m_running)
    {
        const double due = std::min(RunDue(), CloseEnded());
        DropThoseBehind();
        // All that this round queued goes out in one write per client.
        const double now = Now();
        for (Client &client : m_clients)
            client.link.Flush(now);
        const size_t before = m_clients.size();
        m_clients.erase(std::remove_if(m_clients.begin(), m_clients.end(),
                                       [](const Client &c) { return !c.link.IsOpen(); }),
                        m_clients.end());
        // A closed connection gives back a descriptor for a newcomer.
        if (m_clients.size() < before)
            m_acceptAgainAt = 0;
        // While descriptors are short the listener is left out: it stays
        // readable, and polling it would turn the loop at full speed.
        const bool accepting = m_acceptAgainAt <= Now();
        fds.assign({pollfd{m_wakeRead, POLLIN, 0}, pollfd{accepting ? m_listener : -1, POLLIN, 0}});
        for (const Client &client : m_clients)
            fds.push_back(pollfd{client.link.Fd(), (short)(POLLIN | (client.link.HasQueued() ? POLLOUT : 0)), 0});
        const double wake = accepting ? due : std::min(due, m_acceptAgainAt);
        // In whole milliseconds, and never past what poll takes.
        const int timeout = wake == kNever ? -1
                                           : (int)std::min(std::ceil(std::max(0.0, wake - Now()) * 1000.0),
                                                           (double)std::numeric_limits<int>::max());
        if (poll(fds.data(), fds.size(), timeout) < 0)
            continue;
        if (fds[0].revents)
            break;
        // Reads first: a player leaving frees its place for a newcomer of
        // the same round.
        for (size_t i = 2; i < fds.size(); ++i)
        {
            Client &client = m_clients[i - 2];
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) && client.link.IsOpen())
                Read(client);
        }
        DropThoseBehind();
        if (fds[1].revents)
            Accept();
        else if (accepting)
            m_toldShort = false; // nobody waits to be taken: a shortage to come is told anew
    }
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
        client.link.Close();
    m_clients.clear();
    if (m_listener >= 0)
        close(m_listener);
    m_listener = -1;
}

void TestServer::Accept()
{
    sockaddr_in peer = {};
    socklen_t size = sizeof(peer);
    int fd = accept4(m_listener, (sockaddr *)&peer, &size, SOCK_CLOEXEC);
    if (fd < 0)
    {
        // Out of descriptors or memory: the newcomer waits in the listener's
        // queue until a connection closes, or a second has passed (another
        // program may give some back).
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
        {
            if (!m_toldShort)
                m_log.Say("cannot take a connection (%s); newcomers wait until one closes", strerror(errno));
            m_toldShort = true;
            m_acceptAgainAt = Now() + 1.0;
        }
        return;
    }
    const uint32_t address = ntohl(peer.sin_addr.s_addr);
    if (!AdmitConnection(address))
    {
        close(fd);
        return;
    }
    int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
    // The kernel's buffer is held to the queue's size too: otherwise a client
    // that stops reading is found out only after the megabytes it would take.
    int buffer = (int)std::min<size_t>(m_options.queueBytes, 1u << 30);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof(buffer));
    m_clients.emplace_back(fd, address, m_options.queueBytes, m_options.relayBytesPerSecond,
                           m_options.relayMessagesPerSecond, Now());
}

void TestServer::Read(Client &client)
{
    std::vector<Frame> frames;
    const Connection::Inflow inflow = client.link.Receive(Now(), &frames);
    if (inflow == Connection::Inflow::Closed)
    {
        Drop(client);
        return;
    }
    for (const Frame &frame : frames)
    {
        if (client.behind || !client.link.IsOpen())
            return; // it is closed with what it sent unread
        if (!Handle(client, frame))
        {
            m_log.Say("client %d sent a malformed message %u", client.index, frame.id);
            Drop(client);
            return;
        }
    }
    if (inflow == Connection::Inflow::Broken)
    {
        m_log.Say("client %d sent an impossible length", client.index);
        Drop(client);
    }
}

void TestServer::Drop(Client &client)
{
    client.link.Close();
    if (client.stage == Stage::Match)
        Depart(client);
    else if (client.stage == Stage::Room)
        LeaveRoom();
}

void TestServer::TakeOutOfMatch(Client &client)
{
    client.stage = Stage::Done;
    client.endedAt = Now();
    Depart(client);
}

void TestServer::DropThoseBehind()
{
    // A drop can send, and with it put another client behind.
    for (bool again = true; again;)
    {
        again = false;
        for (Client &client : m_clients)
        {
            if (client.behind && client.link.IsOpen())
            {
                m_log.Say("client %d reads too slowly; closed", client.index);
                Drop(client);
                again = true;
            }
        }
    }
}

double TestServer::CloseEnded()
{
    const double now = Now(), after = EndedSeconds(m_options);
    double next = kNever;
    for (Client &client : m_clients)
    {
        if (client.stage != Stage::Done || !client.link.IsOpen())
            continue;
        if (client.endedAt + after <= now)
        {
            m_log.Say("client %d's match is over; closed", client.index);
            client.link.Close();
        }
        else
            next = std::min(next, client.endedAt + after);
    }
    return next;
}

void TestServer::Send(Client &client, const std::vector<uint8_t> &message)
{
    if (!client.link.IsOpen() || client.behind)
        return;
    std::vector<uint8_t> bytes;
    if (m_options.noise && client.stage == Stage::Match && client.sent200)
    {
        bytes = DroppableMessages();
    }
    bytes.insert(bytes.end(), message.begin(), message.end());
    if (!client.link.Queue(bytes))
        client.behind = true;
}

void TestServer::SendToOthers(const Client &from, const std::vector<uint8_t> &bytes, bool cosmetic)
{
    const double now = Now();
    for (Client &client : m_clients)
    {
        if (&client == &from || (client.stage != Stage::Room && client.stage != Stage::Match))
            continue;
        if (cosmetic && IsLagging(client, now))
            m_repeats.Note(client.index, "lags: a walk, stand or emoticon not sent to it");
        else
            Send(client, bytes);
    }
}

bool TestServer::IsLagging(Client &client, double now)
{
    return now - client.link.WaitingSince(now) > m_options.laggingMs / 1000.0;
}

bool TestServer::RelayWithinBudget(Client &from, const std::vector<uint8_t> &frame)
{
    if (!from.relays.Spend(frame.size(), Now()))
        return false;
    SendToOthers(from, frame, IsCosmetic(FrameId(frame)));
    return true;
}

void TestServer::SendToAll(const std::vector<uint8_t> &bytes)
{
    for (Client &client : m_clients)
        if (client.stage == Stage::Room || client.stage == Stage::Match)
            Send(client, bytes);
}

float TestServer::WorldTime() const { return (float)((Now() - m_clockStart) * m_options.clockRate); }

void TestServer::SendWorldTime()
{
    m_lastWorldTime = Now();
    SendToAll(EncodeFrame(320, {FloatBits(WorldTime())}));
}

// testserverevening_test.cpp - the test server program over a long evening,
// played by scripts/testserver_evening.sh (with PILOTUMBO_EVENING_MATCHES
// set; skipped otherwise, as it waits for the server's own time to close
// ended matches): match after match of four players who stay connected, as
// games on the score screen and the title do, after which the server holds
// again the descriptors it held at the start, within a minute.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "netrun.h"
#include "procstat.h"
#include "rawclient.h"

namespace fs = std::filesystem;

namespace
{
using Clock = std::chrono::steady_clock;

// One match of four players who greet, start, play one turn and hear the
// match's end; they stay connected.
void PlayAMatch(const std::string &address, std::vector<std::unique_ptr<RawClient>> *stayers)
{
    std::vector<std::unique_ptr<RawClient>> players;
    for (int i = 0; i < 4; ++i)
    {
        players.push_back(std::make_unique<RawClient>(30000, address.c_str()));
        players.back()->Send(100);
        ASSERT_EQ(players.back()->NextId(), 101);
        for (int j = 0; j < i; ++j)
            ASSERT_EQ(players[j]->NextId(), 102);
    }
    players[0]->Send(120);
    for (auto &player : players)
        ASSERT_EQ(player->NextId(), 121);
    for (int i = 0; i < 4; ++i)
        players[i]->Send(200, {(uint32_t)i});
    for (auto &player : players)
        ASSERT_EQ(player->NextId(), 201);
    for (int i = 0; i < 4; ++i)
        players[i]->Send(308, {(uint32_t)i});
    for (auto &player : players)
    {
        ASSERT_EQ(player->NextId(), 309);
        ASSERT_EQ(player->NextId(), 321);
    }
    for (auto &player : players)
        stayers->push_back(std::move(player));
}

TEST(TestServerEvening, MatchesOfPlayersWhoStayLeaveNoDescriptorsBehind)
{
    const char *count = getenv("PILOTUMBO_EVENING_MATCHES");
    if (count == nullptr)
        GTEST_SKIP() << "played by scripts/testserver_evening.sh";
    const int matches = atoi(count);
    std::string pattern = (fs::temp_directory_path() / "testserver-evening-XXXXXX").string();
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    const std::string output = pattern + "/server.txt";
    ServerSettings settings;
    settings.address = RunAddress();
    settings.matchTurns = 1;
    ChildProcess server;
    ASSERT_TRUE(StartServer(&server, TESTSERVER_PROGRAM, settings, pattern, output));
    const pid_t pid = server.Pid();
    const int atStart = OpenDescriptors(pid);
    std::vector<std::unique_ptr<RawClient>> stayers;
    for (int match = 0; match < matches; ++match)
    {
        SCOPED_TRACE(match);
        PlayAMatch(settings.address, &stayers);
        if (HasFatalFailure())
            return;
    }
    const Clock::time_point lastEnd = Clock::now();
    const int afterMatches = OpenDescriptors(pid);
    int held = afterMatches;
    while (held != atStart && Clock::now() - lastEnd < std::chrono::seconds(70))
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        held = OpenDescriptors(pid);
    }
    const double took = std::chrono::duration<double>(Clock::now() - lastEnd).count();
    printf("evening: %d matches; the server held %d descriptors at the start, %d after the last match, and %d "
           "%.1f s later\n",
           matches, atStart, afterMatches, held, took);
    EXPECT_EQ(held, atStart);
    EXPECT_LT(took, 60.0);
    // Every player who stayed has seen its connection closed.
    int closed = 0;
    for (auto &player : stayers)
        closed += player->Closed();
    EXPECT_EQ(closed, (int)stayers.size());
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(5000), 0);
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
}

} // namespace

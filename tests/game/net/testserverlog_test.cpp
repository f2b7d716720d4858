// The test server's log: a reader that stops never holds the server up, the
// lines that did not fit are counted and told, and what one player can make
// the server say again and again is told once per turn, with a count.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "netrun.h"
#include "rawclient.h"
#include "serverlog.h"
#include "support/endssoon.h"

namespace fs = std::filesystem;

namespace
{
const int kLines = 100000;

// The whole lines written to the pipe until none comes for waitMs.
std::vector<std::string> ReadPipe(int fd, int waitMs)
{
    std::string text;
    char chunk[4096];
    pollfd ready = {fd, POLLIN, 0};
    while (poll(&ready, 1, waitMs) == 1)
    {
        const ssize_t n = read(fd, chunk, sizeof(chunk));
        if (n <= 0)
            break;
        text.append(chunk, (size_t)n);
    }
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

class ServerLogTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(pipe(fds), 0); }
    void TearDown() override
    {
        close(fds[0]);
        close(fds[1]);
    }
    void Drain() { ReadPipe(fds[0], 0); }

    int fds[2] = {-1, -1};
};

TEST_F(ServerLogTest, ALogReadTooSlowlyHoldsNobodyUpAndTellsHowManyLinesItDropped)
{
    auto log = std::make_unique<ServerLog>(fds[1], 4096);
    EXPECT_TRUE(EndsSoon(
        [&] {
            for (int i = 0; i < kLines; ++i)
                log->Say("line %d", i);
        },
        [&] { Drain(); }))
        << "the lines waited for their reader";
    // Every line is either written or counted, in its place.
    const std::vector<std::string> lines = ReadPipe(fds[0], 2000);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "testserver: line 0");
    int written = 0, dropped = 0, next = 0;
    for (const std::string &line : lines)
    {
        int number = 0;
        if (sscanf(line.c_str(), "testserver: line %d", &number) == 1)
        {
            EXPECT_GE(number, next);
            next = number + 1;
            ++written;
        }
        else if (sscanf(line.c_str(), "testserver: %d log lines dropped", &number) == 1)
            dropped += number;
        else
            ADD_FAILURE() << line;
    }
    EXPECT_GT(dropped, 0);
    EXPECT_EQ(written + dropped, kLines);
    EXPECT_TRUE(EndsSoon([&] { log.reset(); }, [&] { Drain(); }));
}

TEST_F(ServerLogTest, ALogNobodyReadsLetsItsServerStop)
{
    auto log = std::make_unique<ServerLog>(fds[1]);
    EXPECT_TRUE(EndsSoon(
        [&] {
            for (int i = 0; i < kLines; ++i)
                log->Say("line %d", i);
            log.reset();
        },
        [&] { Drain(); }));
}

// The turn player aims and throws off its side, or without an aim, twenty
// thousand times in one turn: the server says so once for each kind, and
// counts the rest at the turn's end.
TEST(TestServerLog, WhatAPlayerRepeatsIsToldOncePerTurnWithItsCount)
{
    std::string folder = (fs::temp_directory_path() / "testserver-log-XXXXXX").string();
    ASSERT_NE(mkdtemp(&folder[0]), nullptr);
    const std::string output = folder + "/server.txt";
    ServerSettings settings;
    settings.address = RunAddress();
    ChildProcess server;
    ASSERT_TRUE(StartServer(&server, TESTSERVER_PROGRAM, settings, folder, output));
    std::vector<std::unique_ptr<RawClient>> players;
    for (int i = 0; i < 2; ++i)
    {
        players.push_back(std::make_unique<RawClient>(30000, settings.address.c_str()));
        players.back()->Send(100);
        ASSERT_EQ(players.back()->NextId(), 101);
    }
    ASSERT_EQ(players[0]->NextId(), 102);
    players[0]->Send(120);
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_EQ(players[i]->NextId(), 121);
        players[i]->Send(200, {(uint32_t)i});
    }
    for (auto &player : players)
        ASSERT_EQ(player->NextId(), 201);
    // On player 1's side of the board.
    const std::vector<uint8_t> offSide = EncodeFrame(304, {FloatBits(0.0f), FloatBits(-360.0f)});
    const std::vector<uint8_t> unaimed =
        EncodeFrame(306, {1, FloatBits(50.0f), FloatBits(45.0f), FloatBits(0.0f)});
    std::vector<uint8_t> repeats;
    for (int i = 0; i < 20000; ++i)
    {
        repeats.insert(repeats.end(), offSide.begin(), offSide.end());
        repeats.insert(repeats.end(), unaimed.begin(), unaimed.end());
    }
    ASSERT_TRUE(players[0]->SendAll(repeats));
    players[0]->Send(310);
    ASSERT_EQ(players[1]->NextIdPastClock(10000), 311);
    for (int i = 0; i < 2; ++i)
        players[i]->Send(308, {(uint32_t)i});
    for (auto &player : players)
        ASSERT_EQ(player->NextIdPastClock(), 309);
    std::vector<std::string> said;
    for (int waited = 0; waited < 5000; waited += 20)
    {
        std::vector<std::string> lines = ReadLines(output);
        said.clear();
        for (const std::string &line : lines)
            if (line.find("player 0") != std::string::npos)
                said.push_back(line);
        if (said.size() >= 4)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::sort(said.begin(), said.end());
    EXPECT_EQ(said, (std::vector<std::string>{
                        "testserver: player 0 stood or aimed off its side: ignored",
                        "testserver: player 0 stood or aimed off its side: ignored (19999 more times in the turn)",
                        "testserver: player 0 threw without aiming: ignored",
                        "testserver: player 0 threw without aiming: ignored (19999 more times in the turn)"}));
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(5000), 0);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace

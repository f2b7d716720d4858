// testserverdescriptors_test.cpp - the test server program held to a few
// descriptors: when it cannot take a connection it says so once, waits
// without using the processor, serves the connections it has, and takes the
// newcomer once one of them closes.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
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

// Whether the condition holds within waitMs.
bool Within(int waitMs, const std::function<bool()> &condition)
{
    for (const Clock::time_point end = Clock::now() + std::chrono::milliseconds(waitMs);;)
    {
        if (condition())
            return true;
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The next frame that is not a 102 (places the room was told of).
Frame NextBut102(RawClient *client)
{
    Frame frame;
    do
        frame = client->Next();
    while (frame.id == 102);
    return frame;
}

TEST(TestServerDescriptors, WithoutDescriptorsTheServerWaitsIdleAndTakesTheNewcomerOnceOneCloses)
{
    std::string pattern = (fs::temp_directory_path() / "testserver-descriptors-XXXXXX").string();
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    const std::string output = pattern + "/server.txt";
    ServerSettings settings;
    settings.address = RunAddress();
    // Connections that never greet hold their descriptors for the whole test,
    // all from the one address this test has.
    settings.arguments = {"--join-ms", "60000", "--joining-per-address", "16"};
    ChildProcess server;
    server.LimitDescriptors(20);
    ASSERT_TRUE(StartServer(&server, TESTSERVER_PROGRAM, settings, pattern, output));
    const pid_t pid = server.Pid();
    const int atStart = OpenDescriptors(pid);
    // Three players in the room (a full room would turn newcomers away);
    // connections that do not greet take the descriptors left, until one is
    // not taken.
    std::vector<std::unique_ptr<RawClient>> players, silent;
    for (int i = 0; i < 3; ++i)
    {
        players.push_back(std::make_unique<RawClient>(30000, settings.address.c_str()));
        players.back()->Send(100);
        ASSERT_EQ(players.back()->NextId(), 101);
    }
    for (bool taken = true; taken;)
    {
        ASSERT_LT(silent.size(), 20u) << "the server took every connection";
        const int held = OpenDescriptors(pid);
        silent.push_back(std::make_unique<RawClient>(30000, settings.address.c_str()));
        ASSERT_TRUE(silent.back()->connected);
        taken = Within(500, [&] { return OpenDescriptors(pid) > held; });
    }
    RawClient &newcomer = *silent.back();
    newcomer.Send(100);
    // While the newcomer waits the server is idle.
    const double used = ProcessorSeconds(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const double waiting = ProcessorSeconds(pid) - used;
    EXPECT_LT(waiting, 0.15) << "processor seconds in 1.5 s of waiting";
    printf("testserver: %.2f processor seconds in 1.5 s without descriptors\n", waiting);
    // And serves the connections it has.
    players[0]->Send(110, {2});
    for (auto &player : players)
        EXPECT_EQ(NextBut102(player.get()).id, 111);
    // A player leaves: the newcomer takes its descriptor and its place.
    players.pop_back();
    Frame welcome = newcomer.Next(3000);
    EXPECT_EQ(welcome.id, 101);
    EXPECT_EQ(welcome.Int(0), 2);
    // Once everybody has left it holds what it held at the start, and stops
    // as usual.
    players.clear();
    silent.clear();
    EXPECT_TRUE(Within(3000, [&] { return OpenDescriptors(pid) == atStart; }));
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(5000), 0);
    int told = 0;
    for (const std::string &line : ReadLines(output))
        told += line.find("cannot take a connection") != std::string::npos;
    EXPECT_EQ(told, 1);
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
}

} // namespace

// netrun_test.cpp - the multi-process helpers on their own: the test server
// program on a run's own address, stopped by a signal or killed, and a
// client's folder with its own server-address file.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "net/serveraddress.h"
#include "netrun.h"
#include "rawclient.h"

namespace fs = std::filesystem;

namespace
{
class NetRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so after it succeeds the pattern string
        // itself holds the new folder's name; &pattern[0] is writable because std::string keeps
        // its characters contiguous.
        std::string pattern = (fs::temp_directory_path() / "netrun-XXXXXX").string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        // Errors from removing the folder are collected here and ignored, so a leftover file
        // cannot fail a test that has already run.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    std::string folder;
};

TEST_F(NetRunTest, TheServerProgramServesOnItsOwnAddressUntilStoppedOrKilled)
{
    struct Case
    {
        int signal;
        int exit;
    } cases[] = {{SIGTERM, 0}, {SIGKILL, -SIGKILL}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.signal);
        ServerSettings settings;
        settings.address = RunAddress();
        settings.seed = 4321;
        ChildProcess server;
        // When the server does not come up, the failure message is the number of lines the program
        // wrote to its output file.
        ASSERT_TRUE(StartServer(&server, TESTSERVER_PROGRAM, settings, folder, folder + "/server.txt"))
            << ReadLines(folder + "/server.txt").size();
        RawClient client(30000, settings.address.c_str());
        ASSERT_TRUE(client.connected);
        // The server answers greeting 100 with welcome 101: field 0 is 0 because this is the first
        // client to join, and field 2 echoes the seed 4321.
        client.Send(100);
        Frame welcome = client.Next();
        ASSERT_EQ(welcome.id, 101);
        EXPECT_EQ(welcome.Int(0), 0);
        EXPECT_EQ(welcome.Int(2), 4321);
        server.Signal(c.signal);
        // Closed keeps reading until the socket reports end of stream, so this shows the server
        // dropped the connection under either signal.
        EXPECT_TRUE(client.Closed());
        EXPECT_EQ(server.Wait(5000), c.exit);
    }
}

TEST_F(NetRunTest, AClientFolderLinksTheDataAndHasItsOwnServerAddress)
{
    const std::string set = folder + "/set";
    fs::create_directories(set + "/Data");
    fs::create_directories(set + "/Image/Textures");
    std::ofstream(set + "/Data/Map01.Dat") << "5\n";
    std::ofstream(set + "/Data/IPAddress.txt") << "127.0.0.1\n";
    std::ofstream(set + "/Image/Textures/a.png") << "png";
    const std::string client = folder + "/client0";
    ASSERT_TRUE(MakeClientFolder(client, set, "127.77.1.2"));
    char address[256] = {};
    ASSERT_NE(ReadFirstLine(address, (client + "/Data/IPAddress.txt").c_str()), nullptr);
    EXPECT_STREQ(address, "127.77.1.2");
    EXPECT_EQ(ReadLines(set + "/Data/IPAddress.txt"), std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(ReadLines(client + "/Data/Map01.Dat"), std::vector<std::string>{"5"});
    EXPECT_EQ(ReadLines(client + "/Image/Textures/a.png"), std::vector<std::string>{"png"});
}

TEST(ChildProcessTest, ExitCodesSignalsAndTimeOutsAreTold)
{
    ChildProcess quick;
    ASSERT_TRUE(quick.Start({"/bin/sh", "-c", "echo out; exit 3"}, "/", "/dev/null"));
    EXPECT_EQ(quick.Wait(5000), 3);
    ChildProcess slow;
    // exec makes the shell replace itself with sleep, so the SIGKILL below reaches the sleeping
    // program itself.
    ASSERT_TRUE(slow.Start({"/bin/sh", "-c", "exec sleep 30"}, "/", "/dev/null"));
    EXPECT_EQ(slow.Wait(50), ChildProcess::STILL_RUNNING);
    slow.Signal(SIGKILL);
    EXPECT_EQ(slow.Wait(5000), -SIGKILL);
    ChildProcess missing;
    // Start succeeds even though the program does not exist; the failure shows up only as exit
    // status 127 from the child.
    ASSERT_TRUE(missing.Start({"/no/such/program"}, "/", "/dev/null"));
    EXPECT_EQ(missing.Wait(5000), 127);
}
} // namespace

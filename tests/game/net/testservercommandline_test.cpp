// testservercommandline_test.cpp - the test server program's command line:
// help and wrong arguments print the usage and stop without serving, and
// every option's value reaches the server's options.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "childprocess.h"
#include "commandline.h"

namespace fs = std::filesystem;

namespace
{
std::string ReadWhole(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(TestServerCommandLine, HelpAndWrongArgumentsPrintTheUsageAndNeverServe)
{
    struct Case
    {
        std::vector<std::string> arguments;
        int exit;
        std::string firstLine; // before the usage; empty for none
    } cases[] = {
        {{"--help"}, 0, ""},
        {{"-h"}, 0, ""},
        {{"--port", "0", "--help"}, 0, ""},
        {{"--bogus"}, 2, "testserver: unknown option \"--bogus\"\n"},
        {{"--port", "0", "--bogus", "1"}, 2, "testserver: unknown option \"--bogus\"\n"},
        {{"--seed"}, 2, "testserver: --seed needs a value: a whole number from 0 to 4294967295\n"},
        {{"--port", "70000"}, 2, "testserver: --port \"70000\": expected a port from 0 to 65535\n"},
        {{"--join-ms", "5s"}, 2, "testserver: --join-ms \"5s\": expected milliseconds\n"},
        {{"--noise", "2"}, 2, "testserver: --noise \"2\": expected 0 or 1\n"},
        {{"--pace", "0"}, 2, "testserver: --pace \"0\": expected milliseconds from 1\n"},
        {{"--clock-rate", "nan"}, 2, "testserver: --clock-rate \"nan\": expected a number not below 0\n"},
        {{"--address", ""}, 2, "testserver: --address \"\": expected an address\n"},
    };
    std::string pattern = (fs::temp_directory_path() / "testserver-options-XXXXXX").string();
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    const std::string output = pattern + "/output.txt";
    for (const Case &c : cases)
    {
        std::vector<std::string> argv = {TESTSERVER_PROGRAM};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(argv.back());
        ChildProcess server;
        ASSERT_TRUE(server.Start(argv, pattern, output));
        EXPECT_EQ(server.Wait(5000), c.exit);
        EXPECT_EQ(ReadWhole(output), c.firstLine + kTestServerUsage);
    }
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
}

TEST(TestServerCommandLine, EveryOptionSetsItsField)
{
    const char *argv[] = {"testserver",
                          "--address", "127.5.6.7", "--port", "30001", "--seed", "4294967295",
                          "--match-length", "90.5", "--clock-rate", "12", "--pace", "250",
                          "--noise", "1", "--match-turns", "8", "--join-ms", "100",
                          "--turn-ms", "200", "--grace-ms", "300", "--owed-ms", "400",
                          "--queue-bytes", "5000", "--joining", "3", "--relay-rate", "1.5",
                          "--joining-per-address", "2", "--relay-messages", "70"};
    TestServerOptions options;
    std::string error;
    ASSERT_EQ(ReadTestServerCommandLine((int)(sizeof argv / sizeof *argv), argv, &options, &error), TESTSERVER_RUN)
        << error;
    EXPECT_EQ(options.address, "127.5.6.7");
    EXPECT_EQ(options.port, 30001);
    EXPECT_EQ(options.seed, 4294967295u);
    EXPECT_EQ(options.matchLength, 90.5f);
    EXPECT_EQ(options.clockRate, 12.0f);
    EXPECT_EQ(options.worldTimeIntervalMs, 250);
    EXPECT_TRUE(options.noise);
    EXPECT_EQ(options.matchTurns, 8);
    EXPECT_EQ(options.joinMs, 100);
    EXPECT_EQ(options.turnMs, 200);
    EXPECT_EQ(options.graceMs, 300);
    EXPECT_EQ(options.owedMs, 400);
    EXPECT_EQ(options.queueBytes, 5000u);
    EXPECT_EQ(options.joiningConnections, 3);
    EXPECT_EQ(options.relayBytesPerSecond, 1.5);
    EXPECT_EQ(options.joiningPerAddress, 2);
    EXPECT_EQ(options.relayMessagesPerSecond, 70);
}
} // namespace

// testservercommandline_test.cpp - the test server program's command line:
// help and wrong arguments print the usage and stop without serving, the
// usage says what each option means, every option's value reaches the
// server's options, the largest accepted keep their meaning, and a server
// that cannot listen says why.
#include <gtest/gtest.h>

#include <netdb.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "childprocess.h"
#include "commandline.h"
#include "rawclient.h"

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
        {{"--join-ms", "5s"}, 2, "testserver: --join-ms \"5s\": expected milliseconds from 100 to 1000000000\n"},
        // Every greeting's connection would be closed before it came.
        {{"--join-ms", "0"}, 2, "testserver: --join-ms \"0\": expected milliseconds from 100 to 1000000000\n"},
        // Every match would be over at its start.
        {{"--owed-ms", "0"}, 2, "testserver: --owed-ms \"0\": expected milliseconds from 100 to 1000000000\n"},
        // Two of them would pass an int: every turn would end at once.
        {{"--turn-ms", "2000000000"},
         2,
         "testserver: --turn-ms \"2000000000\": expected milliseconds from 100 to 1000000000\n"},
        // No move could come within a turn.
        {{"--turn-ms", "0"}, 2, "testserver: --turn-ms \"0\": expected milliseconds from 100 to 1000000000\n"},
        // No connection could wait to greet (and the server would look for
        // one to close among none).
        {{"--joining-per-address", "0"},
         2,
         "testserver: --joining-per-address \"0\": expected a whole number from 1\n"},
        {{"--joining", "0"}, 2, "testserver: --joining \"0\": expected a whole number from 1\n"},
        // The others would lose a walking player's walk.
        {{"--relay-messages", "0"}, 2, "testserver: --relay-messages \"0\": expected a whole number from 120\n"},
        {{"--relay-messages", "119"},
         2,
         "testserver: --relay-messages \"119\": expected a whole number from 120\n"},
        {{"--relay-rate", "0"}, 2, "testserver: --relay-rate \"0\": expected a number from 720\n"},
        {{"--relay-rate", "719.5"}, 2, "testserver: --relay-rate \"719.5\": expected a number from 720\n"},
        {{"--grace-ms", "2000000000"},
         2,
         "testserver: --grace-ms \"2000000000\": expected milliseconds from 0 to 1000000000\n"},
        // Not even a greeting's answer would fit: every client would be closed.
        {{"--queue-bytes", "39"}, 2, "testserver: --queue-bytes \"39\": expected a whole number from 8192\n"},
        // The float match clock would overflow within seconds.
        {{"--clock-rate", "1e30"}, 2, "testserver: --clock-rate \"1e30\": expected a number from 0 to 1000000\n"},
        {{"--noise", "2"}, 2, "testserver: --noise \"2\": expected 0 or 1\n"},
        {{"--pace", "0"}, 2, "testserver: --pace \"0\": expected milliseconds from 1 to 1000000000\n"},
        {{"--clock-rate", "nan"}, 2, "testserver: --clock-rate \"nan\": expected a number from 0 to 1000000\n"},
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
        EXPECT_EQ(ReadWhole(output), c.firstLine + TestServerUsage());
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
                          "--turn-ms", "100", "--grace-ms", "0", "--owed-ms", "400", "--flight-ms", "500",
                          "--queue-bytes", "9000", "--joining", "3", "--relay-rate", "720.5",
                          "--joining-per-address", "2", "--relay-messages", "120"};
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
    EXPECT_EQ(options.turnMs, 100);
    EXPECT_EQ(options.graceMs, 0);
    EXPECT_EQ(options.owedMs, 400);
    EXPECT_EQ(options.flightMs, 500);
    EXPECT_EQ(options.queueBytes, 9000u);
    EXPECT_EQ(options.joiningConnections, 3);
    EXPECT_EQ(options.relayBytesPerSecond, 720.5);
    EXPECT_EQ(options.joiningPerAddress, 2);
    EXPECT_EQ(options.relayMessagesPerSecond, 120);
}

TEST(TestServerCommandLine, TheUsageSaysWhatEachOptionMeans)
{
    const std::string usage = TestServerUsage();
    for (const char *option : {"--address A ", "--port P ", "--seed S ", "--match-length L ", "--clock-rate R ",
                               "--pace MS ", "--noise 0|1 ", "--match-turns N ", "--join-ms MS ", "--turn-ms MS ",
                               "--grace-ms MS ", "--owed-ms MS ", "--flight-ms MS ", "--queue-bytes B ",
                               "--joining N ", "--joining-per-address N ", "--relay-rate B ",
                               "--relay-messages N ", "--help, -h "})
    {
        SCOPED_TRACE(option);
        // A line of its own, the option first and a phrase after it.
        const size_t at = usage.find(std::string("\n  ") + option);
        ASSERT_NE(at, std::string::npos);
        const std::string line = usage.substr(at + 3, usage.find('\n', at + 1) - at - 3);
        const size_t phrase = line.find_first_not_of(' ', strlen(option));
        ASSERT_NE(phrase, std::string::npos) << line;
        EXPECT_NE(line.find(' ', phrase), std::string::npos) << line; // more than one word
    }
}

// 0 is refused where nothing could work with it; where it is taken, the
// usage says what it does (a seed of 0 is a seed like any other, and an
// address is checked when the server listens).
TEST(TestServerCommandLine, WhereZeroIsTakenTheUsageSaysWhatItDoes)
{
    const struct
    {
        const char *option, *meaning;
    } zeroes[] = {{"--port", "0 for any free one"},
                  {"--match-length", "0 for one turn"},
                  {"--clock-rate", "0 for a clock that stands still"},
                  {"--match-turns", "0 for no limit"},
                  {"--grace-ms", "0 for none"},
                  {"--flight-ms", "0 for none"},
                  {"--noise", "1: writes in a match begin"},
                  {"--seed", ""},
                  {"--address", ""}};
    const std::string usage = TestServerUsage();
    for (size_t at = usage.find("\n  --"); at != std::string::npos; at = usage.find("\n  --", at + 1))
    {
        const std::string line = usage.substr(at + 3, usage.find('\n', at + 1) - at - 3);
        const std::string option = line.substr(0, line.find(' '));
        if (option == "--help,")
            continue;
        SCOPED_TRACE(option);
        const char *argv[] = {"testserver", option.c_str(), "0"};
        TestServerOptions options;
        std::string error;
        const bool taken = ReadTestServerCommandLine(3, argv, &options, &error) == TESTSERVER_RUN;
        const auto zero = std::find_if(std::begin(zeroes), std::end(zeroes),
                                       [&](const auto &z) { return option == z.option; });
        EXPECT_EQ(taken, zero != std::end(zeroes)) << error;
        if (taken && zero != std::end(zeroes))
        {
            EXPECT_NE(line.find(zero->meaning), std::string::npos) << line;
        }
    }
}

TEST(TestServerCommandLine, TheLongestTimesAcceptedKeepTheirMeaning)
{
    const char *argv[] = {"testserver", "--port", "0", "--turn-ms", "1000000000", "--grace-ms", "1000000000",
                          "--owed-ms", "1000000000", "--pace", "1000000000"};
    TestServerOptions options;
    std::string error;
    ASSERT_EQ(ReadTestServerCommandLine((int)(sizeof argv / sizeof *argv), argv, &options, &error), TESTSERVER_RUN)
        << error;
    TestServer server(options);
    ASSERT_TRUE(server.Start());
    RawClient host(server.Port());
    host.Send(100);
    ASSERT_EQ(host.NextId(), 101);
    host.Send(120);
    ASSERT_EQ(host.NextId(), 121);
    host.Send(200, {0});
    ASSERT_EQ(host.NextId(), 201);
    // The turn runs on: neither its end nor the clock's message comes.
    EXPECT_EQ(host.NextId(300), 0);
    EXPECT_FALSE(host.closed);
}

TEST(TestServerCommandLine, AServerThatCannotListenSaysWhy)
{
    // A port this test holds.
    const int busy = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(busy, (sockaddr *)&address, sizeof address), 0);
    ASSERT_EQ(listen(busy, 1), 0);
    ASSERT_EQ(getsockname(busy, (sockaddr *)&address, &size), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));
    struct Case
    {
        std::string address, port, reason;
    } cases[] = {
        {"127.0.0.1", port, strerror(EADDRINUSE)},
        // An address kept for documentation, which no machine has.
        {"192.0.2.1", "0", std::string(strerror(EADDRNOTAVAIL)) + " (the address is not one of this computer's)"},
        {"localhost", "0", std::string(gai_strerror(EAI_NONAME)) + " (a dotted IPv4 address is expected)"},
    };
    std::string pattern = (fs::temp_directory_path() / "testserver-listen-XXXXXX").string();
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    const std::string output = pattern + "/output.txt";
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.address);
        ChildProcess server;
        ASSERT_TRUE(server.Start({TESTSERVER_PROGRAM, "--address", c.address, "--port", c.port}, pattern, output));
        EXPECT_EQ(server.Wait(5000), 1);
        EXPECT_EQ(ReadWhole(output),
                  "testserver: cannot listen on " + c.address + ":" + c.port + ": " + c.reason + "\n");
    }
    close(busy);
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
}
} // namespace

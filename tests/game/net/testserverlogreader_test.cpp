// testserverlogreader_test.cpp - the test server program whatever becomes of
// the reader of its output and log: one that has left (`2>&1 | head -1`)
// costs the players nothing, nor the machine a processor, none at all (the
// standard descriptors closed) lets no log text into a socket, and one that
// is stopped or slow holds up no exit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "netrun.h"
#include "procstat.h"
#include "rawclient.h"

namespace fs = std::filesystem;

namespace
{
class TestServerLogReader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = (fs::temp_directory_path() / "testserver-logreader-XXXXXX").string();
        ASSERT_NE(mkdtemp(&folder[0]), nullptr);
        address = RunAddress();
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // The server program with its standard descriptors redirected as the
    // shell's words say, giving a connection 200 ms to greet; true once it
    // takes connections.
    bool Start(const std::string &redirections)
    {
        const std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirections,
                                               TESTSERVER_PROGRAM, "--address", address, "--port", "30000",
                                               "--join-ms", "200"};
        if (!server.Start(argv, folder, folder + "/shell.txt"))
            return false;
        // A connection closed before it greets makes the server say nothing.
        for (int waited = 0; waited < 5000 && server.Wait(10) == ChildProcess::STILL_RUNNING; waited += 10)
            if (RawClient(30000, address.c_str()).connected)
                return true;
        return false;
    }
    // A player that has greeted and been welcomed to the place.
    std::unique_ptr<RawClient> Greet(int place)
    {
        auto player = std::make_unique<RawClient>(30000, address.c_str());
        player->Send(100);
        const Frame welcome = player->Next(3000);
        EXPECT_EQ(welcome.id, 101);
        EXPECT_EQ(welcome.Int(0), place);
        return player;
    }
    // A connection that does not greet in time, which the server closes
    // and says so.
    void WaitOutSilentConnection()
    {
        RawClient silent(30000, address.c_str());
        EXPECT_EQ(silent.Next(3000).id, 0);
        EXPECT_TRUE(silent.closed);
    }
    // Connections from the one address, one more than may wait to greet:
    // the server closes the oldest for each newcomer and says so, a line
    // each. False when it did not.
    bool Crowd(int count)
    {
        std::deque<std::unique_ptr<RawClient>> waiting;
        for (int i = 0; i < count; ++i)
        {
            waiting.push_back(std::make_unique<RawClient>(30000, address.c_str()));
            // At the server's pace: a listener's queue that overflowed would
            // hold a connection back a second.
            if (waiting.size() > 4)
            {
                waiting.front()->Next(3000);
                if (!waiting.front()->closed)
                    return false;
                waiting.pop_front();
            }
        }
        return true;
    }
    // Asks the server to end; its status (0 as ever), or STILL_RUNNING when
    // it has not ended within waitMs, after which it is killed.
    int Terminate(int waitMs)
    {
        server.Signal(SIGTERM);
        const int status = server.Wait(waitMs);
        if (status == ChildProcess::STILL_RUNNING)
        {
            server.Signal(SIGKILL);
            server.Wait(5000);
        }
        return status;
    }

    std::string folder;
    std::string address;
    ChildProcess server;
};

// `testserver 2>&1 | head -1`, whose reader takes the first line and leaves
// before the server says more, and `testserver 2>&1 | true`, whose reader
// has left before the first line.
TEST_F(TestServerLogReader, AServerWhoseOutputsReaderLeftServesOn)
{
    for (const bool readsFirstLine : {true, false})
    {
        SCOPED_TRACE(readsFirstLine ? "the reader left after the first line" : "the reader left before it");
        int output[2];
        ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
        // The server inherits the write end alone.
        fcntl(output[1], F_SETFD, 0);
        if (!readsFirstLine)
            close(output[0]);
        const bool started = Start(">&" + std::to_string(output[1]) + " 2>&1");
        close(output[1]);
        ASSERT_TRUE(started);
        if (readsFirstLine)
        {
            char line[256] = {};
            pollfd ready = {output[0], POLLIN, 0};
            EXPECT_EQ(poll(&ready, 1, 3000), 1);
            EXPECT_GT(read(output[0], line, sizeof(line) - 1), 0);
            EXPECT_NE(std::string(line).find("listening on"), std::string::npos) << line;
            close(output[0]);
        }
        WaitOutSilentConnection();
        EXPECT_EQ(server.Wait(500), ChildProcess::STILL_RUNNING) << "the server ended when it could not write";
        std::unique_ptr<RawClient> host = Greet(0);
        std::unique_ptr<RawClient> second = Greet(1);
        EXPECT_EQ(host->NextId(), 102);
        EXPECT_EQ(Terminate(5000), 0);
    }
}

// A log that can take no line: its reader has closed the pipe (every write
// fails), or another program made the pipe non-blocking and nobody reads it
// (every write fails once it is full). The server serves on, and its log
// costs no processor time while it cannot write: a writer that tried again
// and again would take a processor whole.
TEST_F(TestServerLogReader, ALogThatTakesNoLineCostsNoProcessorTime)
{
    struct Reader
    {
        const char *what;
        bool nonBlocking; // else the reader has closed its end
    };
    for (const Reader &kind :
         {Reader{"the reader closed its end", false}, Reader{"a pipe made non-blocking that nobody reads", true}})
    {
        SCOPED_TRACE(kind.what);
        int output[2];
        ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
        // A page: a few lines fill it.
        fcntl(output[0], F_SETPIPE_SZ, 4096);
        // The server inherits the write end alone.
        fcntl(output[1], F_SETFD, 0);
        if (!kind.nonBlocking)
            close(output[0]);
        const bool started = Start(">&" + std::to_string(output[1]) + " 2>&1");
        // The flag lies on the pipe's end, which the server's descriptors
        // share with this one.
        if (kind.nonBlocking)
            fcntl(output[1], F_SETFL, fcntl(output[1], F_GETFL) | O_NONBLOCK);
        else
            close(output[1]);
        if (started)
        {
            // A line for each connection closed: enough to fill the pipe.
            EXPECT_TRUE(Crowd(200)) << "the server kept a connection over the number that may wait";
            WaitOutSilentConnection();
            if (kind.nonBlocking)
            {
                // Full: the server's next write fails.
                pollfd room = {output[1], POLLOUT, 0};
                EXPECT_EQ(poll(&room, 1, 0), 0) << "the log never filled the pipe";
            }
            const double used = ProcessorSeconds(server.Pid());
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            const double cost = ProcessorSeconds(server.Pid()) - used;
            EXPECT_LT(cost, 0.2) << "processor seconds in 1.5 s of a log that takes no line";
            printf("testserver: %.2f processor seconds in 1.5 s, %s\n", cost, kind.what);
            std::unique_ptr<RawClient> host = Greet(0);
            std::unique_ptr<RawClient> second = Greet(1);
            EXPECT_EQ(host->NextId(), 102);
            EXPECT_EQ(Terminate(5000), 0);
        }
        if (kind.nonBlocking)
        {
            close(output[0]);
            close(output[1]);
        }
        ASSERT_TRUE(started);
    }
}

// Started with standard descriptors closed, the server holds each on
// /dev/null, so that neither its listener, its wake-up pipe nor a connection
// takes one and receives the log's lines.
TEST_F(TestServerLogReader, WithoutStandardDescriptorsTheLogGoesIntoNoSocket)
{
    struct Closed
    {
        const char *redirections;
        std::vector<int> descriptors;
    };
    for (const Closed &closed : {Closed{"<&- >&- 2>&-", {0, 1, 2}}, Closed{"2>&-", {2}}})
    {
        SCOPED_TRACE(closed.redirections);
        ASSERT_TRUE(Start(closed.redirections));
        for (int fd : closed.descriptors)
        {
            const std::string entry = "/proc/" + std::to_string(server.Pid()) + "/fd/" + std::to_string(fd);
            std::error_code error;
            EXPECT_EQ(fs::read_symlink(entry, error).string(), "/dev/null") << entry;
        }
        std::unique_ptr<RawClient> first = Greet(0);
        WaitOutSilentConnection();
        // The server serves on, and the first player reads nothing but the
        // news of the second.
        std::unique_ptr<RawClient> second = Greet(1);
        const Frame joined = first->Next();
        EXPECT_EQ(joined.id, 102);
        EXPECT_EQ(joined.Int(0), 1);
        EXPECT_EQ(Terminate(5000), 0);
    }
}

// The log's reader stops reading, or reads slowly, while lines wait: the
// server still ends within a few seconds of being asked, as usual.
TEST_F(TestServerLogReader, AReaderStoppedOrSlowHoldsUpNoExit)
{
    struct Reader
    {
        const char *what;
        bool terminal;
        bool slow;
    };
    for (const Reader &kind : {Reader{"a pipe nobody reads", false, false}, Reader{"a pipe read slowly", false, true},
                               Reader{"a terminal nobody reads", true, false}})
    {
        SCOPED_TRACE(kind.what);
        std::string path;
        int reader = -1;
        if (kind.terminal)
        {
            reader = posix_openpt(O_RDWR | O_NOCTTY);
            ASSERT_GE(reader, 0);
            ASSERT_EQ(grantpt(reader), 0);
            ASSERT_EQ(unlockpt(reader), 0);
            path = ptsname(reader);
        }
        else
        {
            path = folder + "/log-" + std::to_string(kind.slow);
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
            reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0);
            // A page: a few lines fill it.
            fcntl(reader, F_SETPIPE_SZ, 4096);
        }
        ASSERT_TRUE(Start(">'" + path + "' 2>&1"));
        // A page every half second: more than a few seconds for what waits.
        std::atomic<bool> reading(kind.slow);
        std::thread slowReader([&] {
            char page[4096];
            for (; reading; std::this_thread::sleep_for(std::chrono::milliseconds(500)))
                (void)!read(reader, page, sizeof(page));
        });
        const bool crowded = Crowd(2000);
        const int status = Terminate(3000);
        reading = false;
        slowReader.join();
        close(reader);
        EXPECT_TRUE(crowded) << "the server kept a connection over the number that may wait";
        EXPECT_EQ(status, 0);
    }
}

} // namespace

// testserverfixture.h - the test server in this process, on a port of the
// system's choosing, with raw clients that join it and start its match.
#ifndef TESTS_GAME_NET_TESTSERVERFIXTURE_H
#define TESTS_GAME_NET_TESTSERVERFIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "rawclient.h"
#include "testserver.h"

class TestServerTest : public ::testing::Test
{
protected:
    void SetUp() override { StartServer(Options()); }
    // A port of the system's choosing, seed 42, and no clock messages in the
    // way; every time limit as the program has it unless a test shortens it.
    static TestServerOptions Options()
    {
        TestServerOptions options;
        options.port = 0;
        options.seed = 42;
        options.worldTimeIntervalMs = 60000;
        return options;
    }
    void StartServer(const TestServerOptions &options)
    {
        server.reset();
        server = std::make_unique<TestServer>(options);
        ASSERT_TRUE(server->Start());
    }
    // n more clients greeted in order, each having read its 101 (with the
    // match's seed) and the 102s; with a receive buffer of that size when
    // one is given.
    void Join(int n, uint32_t seed = 42, int receiveBuffer = 0)
    {
        for (int i = (int)clients.size(), last = i + n; i < last; ++i)
        {
            clients.push_back(std::make_unique<RawClient>(server->Port(), "127.0.0.1", nullptr, receiveBuffer));
            clients.back()->Send(100);
            Frame welcome = clients.back()->Next();
            ASSERT_EQ(welcome.id, 101);
            EXPECT_EQ(welcome.Int(0), i);
            EXPECT_EQ((uint32_t)welcome.Int(2), seed);
            for (int j = 0; j < i; ++j)
            {
                Frame joined = clients[j]->Next();
                ASSERT_EQ(joined.id, 102);
                EXPECT_EQ(joined.Int(0), i);
            }
        }
    }
    void StartMatch()
    {
        clients[0]->Send(120);
        for (auto &c : clients)
            ASSERT_EQ(c->NextId(), 121);
        for (size_t i = 0; i < clients.size(); ++i)
            clients[i]->Send(200, {(uint32_t)i});
        for (auto &c : clients)
            ASSERT_EQ(c->NextId(), 201);
    }

    std::unique_ptr<TestServer> server;
    std::vector<std::unique_ptr<RawClient>> clients;
};

#endif

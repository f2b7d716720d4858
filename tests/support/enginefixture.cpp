// enginefixture.cpp - engine start-up and shut-down around each test.
#include "support/enginefixture.h"

// The resource-arena size the game gives the engine.
static const GeUInt32 testArenaSize = 2u << 20;

void EngineTest::SetUp()
{
    TakeError(); // an error left by an earlier test
    ASSERT_TRUE(GeEngineInit(nullptr, InitFlags(), testArenaSize));
    RegisterPlugins();
    GeEngineOpenParams params = {nullptr};
    ASSERT_TRUE(GeEngineOpen(&params));
    ASSERT_TRUE(GeEngineStart());
    reports.Clear();
}

void EngineTest::TearDown()
{
    // Leave the engine idle for the next test whatever state the test left.
    EngineTestShutDown();
}

void EngineTestShutDown()
{
    if (GESRCGLOBAL(engineStatus) == geENGINESTATUSSTARTED)
    {
        EXPECT_TRUE(GeEngineStop());
    }
    if (GESRCGLOBAL(engineStatus) == geENGINESTATUSOPENED)
    {
        EXPECT_TRUE(GeEngineClose());
    }
    if (GESRCGLOBAL(engineStatus) == geENGINESTATUSINITED)
    {
        EXPECT_TRUE(GeEngineTerm());
    }
}

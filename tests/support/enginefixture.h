// enginefixture.h - a GoogleTest fixture that runs the engine on the null
// driver: init, open and start before each test, stop, close and term after
// it, with every report captured.
#ifndef TESTS_SUPPORT_ENGINEFIXTURE_H
#define TESTS_SUPPORT_ENGINEFIXTURE_H

#include <gtest/gtest.h>

#include "support/nulldriver.h"
#include "support/reportcapture.h"

class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs between init and open: the place to register engine plugins.
    virtual void RegisterPlugins() {}
    // Flags for GeEngineInit (geENGINEINITNOFREELISTS for plain allocation).
    virtual GeUInt32 InitFlags() const { return 0; }

    ScopedNullDriver driver;
    ReportCapture reports;
};

// Stops, closes and terms the engine, from whichever of those states it is in.
void EngineTestShutDown();

#endif

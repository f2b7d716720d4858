// cleanrun.cpp - the checks every scripted run of the program ends with.
#include "cleanrun.h"

#include <gtest/gtest.h>

#include "app/csystem.h"
#include "base/cthread.h"
#include "net/cnetclient.h"
#include "platform/testing.h"

// Uses EXPECT, not ASSERT, so one unclean run reports every check it fails; lines is the script's
// step count, as exits_test passes script.size().
void ExpectCleanRun(const ProgramRun &run, size_t lines)
{
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.stepLimitReached) << "the script stalled after line " << run.linesFired;
    EXPECT_EQ(run.linesFired, lines);
    // Both singletons must be gone, so the next scripted run in the same test process starts
    // without either.
    EXPECT_EQ(CSingleton<CSystem>::GetInstance(), nullptr);
    EXPECT_EQ(CSingleton<CNetClient>::GetInstance(), nullptr);
    EXPECT_EQ(CThreadManager::GetInstance()->GetCount(), 0u) << "a network thread was not joined";
    EXPECT_EQ(Win32TestComInitCount(), 0);
}

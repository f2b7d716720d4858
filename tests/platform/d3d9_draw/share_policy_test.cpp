// The worker pool shares its jobs among fewer threads while they stall on
// preempted workers, and among more again once they run clean.
#include <gtest/gtest.h>

#include "../../../platform/d3d9/share_policy.h"

namespace {

using std::chrono::microseconds;
using sw::SharePolicy;

// The caller ran 4 pieces of 100 us each, then waited `wait`.
void job(SharePolicy& policy, microseconds wait)
{
    policy.jobEnded(4, microseconds(400), wait);
}

void cleanJobs(SharePolicy& policy, int count)
{
    for (int i = 0; i < count; ++i) job(policy, microseconds(0));
}

TEST(SharePolicy, QuietJobsKeepEveryThread)
{
    SharePolicy policy(8);
    cleanJobs(policy, 10000);
    EXPECT_EQ(policy.threads(), 8);
}

TEST(SharePolicy, OnlyLongWaitsBeyondTheCallersOwnPiecesAreStalls)
{
    struct Case {
        int callerPieces;
        long long workUs, waitUs;
        int threadsAfter;
    } cases[] = {
        {4, 400, 5000, 4},     // a preempted worker: halved
        {4, 400, 900, 8},      // under the stall time
        {2, 4000, 3000, 8},    // within two of the caller's own (long) pieces
        {2, 4000, 5000, 4},    // beyond them
        {0, 0, 50000, 8},      // the caller ran nothing: tells nothing
    };
    for (const Case& c : cases) {
        SharePolicy policy(8);
        policy.jobEnded(c.callerPieces, microseconds(c.workUs), microseconds(c.waitUs));
        EXPECT_EQ(policy.threads(), c.threadsAfter) << c.callerPieces << " pieces, " << c.workUs << " us, waited "
                                                    << c.waitUs << " us";
    }
}

TEST(SharePolicy, StallsGoDownToTheCallerAloneAndCleanRunsAddThreadsBackOneByOne)
{
    SharePolicy policy(4);
    job(policy, microseconds(5000));
    job(policy, microseconds(5000));
    job(policy, microseconds(5000));
    EXPECT_EQ(policy.threads(), 1);
    for (int threads = 2; threads <= 4; ++threads) {
        cleanJobs(policy, SharePolicy::kFirstProbation - 1);
        EXPECT_EQ(policy.threads(), threads - 1);
        cleanJobs(policy, 1);
        EXPECT_EQ(policy.threads(), threads);
    }
    cleanJobs(policy, 10 * SharePolicy::kFirstProbation);
    EXPECT_EQ(policy.threads(), 4);
}

TEST(SharePolicy, ATryThatStallsWaitsTwiceAsLongBeforeTheNextUpToTheLongest)
{
    SharePolicy policy(2);
    job(policy, microseconds(5000));
    int probation = SharePolicy::kFirstProbation;
    for (int tries = 0; tries < 12; ++tries) {
        cleanJobs(policy, probation - 1);
        ASSERT_EQ(policy.threads(), 1) << "try " << tries;
        cleanJobs(policy, 1);
        ASSERT_EQ(policy.threads(), 2) << "try " << tries;
        job(policy, microseconds(5000));  // still busy
        probation = std::min(2 * probation, SharePolicy::kLongestProbation);
    }
    // A try that runs clean through its probation makes the next wait short again.
    cleanJobs(policy, probation);
    EXPECT_EQ(policy.threads(), 2);
    cleanJobs(policy, probation);
    job(policy, microseconds(5000));
    cleanJobs(policy, SharePolicy::kFirstProbation);
    EXPECT_EQ(policy.threads(), 2);
}

}  // namespace

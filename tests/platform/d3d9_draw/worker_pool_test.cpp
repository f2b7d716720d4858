// The drawing threads fit the processors the process may use: the pool
// follows the affinity mask, a control group's CPU quota caps it, and the
// quota files are read safely; pieces and rows handed out are each done once.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "../../../platform/d3d9/processors.h"
#include "../../../platform/d3d9/worker_pool.h"

namespace {

// Restricts the calling thread to `count` of the processors it may use now,
// and puts the old mask back when it goes.
class AffinityScope {
public:
    explicit AffinityScope(int count)
    {
        sched_getaffinity(0, sizeof old_, &old_);
        cpu_set_t set;
        CPU_ZERO(&set);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &old_)) CPU_SET(cpu, &set), ++taken;
        ok_ = taken == count && sched_setaffinity(0, sizeof set, &set) == 0;
    }
    ~AffinityScope() { sched_setaffinity(0, sizeof old_, &old_); }
    bool ok() const { return ok_; }

private:
    cpu_set_t old_;
    bool ok_ = false;
};

int allowedProcessors()
{
    cpu_set_t set;
    sched_getaffinity(0, sizeof set, &set);
    return CPU_COUNT(&set);
}

TEST(WorkerPool, SizeFollowsTheAffinityMask)
{
    unsetenv("PILOTUMBO_D3D9_THREADS");
    int allowed = allowedProcessors();
    for (int count : {1, 2, 3}) {
        if (count > allowed) break;
        AffinityScope scope(count);
        ASSERT_TRUE(scope.ok());
        sw::setWorkerCount(0);  // worked out again under the new mask
        EXPECT_LE(sw::workerCount(), count);
        // A quota on the test's group may give fewer, never more.
        EXPECT_EQ(sw::workerCount(), std::min(count, sw::usableProcessors()));
    }
    sw::setWorkerCount(0);
}

TEST(WorkerPool, EnvironmentAsksForFewerWorkersNeverMore)
{
    int usable = sw::usableProcessors();
    setenv("PILOTUMBO_D3D9_THREADS", "1", 1);
    sw::setWorkerCount(0);
    EXPECT_EQ(sw::workerCount(), 1);
    setenv("PILOTUMBO_D3D9_THREADS", "4096", 1);
    sw::setWorkerCount(0);
    EXPECT_EQ(sw::workerCount(), std::min(usable, sw::kMaxWorkerThreads));
    unsetenv("PILOTUMBO_D3D9_THREADS");
    sw::setWorkerCount(0);
}

TEST(WorkerPool, OneProcessorRunsJobsOnTheCallingThread)
{
    AffinityScope scope(1);
    ASSERT_TRUE(scope.ok());
    sw::setWorkerCount(0);
    ASSERT_EQ(sw::workerCount(), 1);
    struct Seen {
        std::vector<int> pieces;
        std::vector<sw::PixelScratch*> scratch;
    } seen;
    sw::runPieces(3, [](const void* context, int piece, sw::PixelScratch& scratch) {
        Seen& s = *const_cast<Seen*>(static_cast<const Seen*>(context));
        s.pieces.push_back(piece);
        s.scratch.push_back(&scratch);
    }, &seen);
    EXPECT_EQ(seen.pieces, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(seen.scratch, std::vector<sw::PixelScratch*>(3, &sw::callerScratch()));
    sw::setWorkerCount(0);
}

// Pieces are claimed by whoever is free, the caller included, each run once
// over many short jobs in a row. Jobs of few pieces follow jobs of many, so a
// worker late from one job that reads the next job's piece count must still
// find nothing of the old job to claim.
TEST(WorkerPool, PiecesAreClaimedByWhoeverIsFreeTheCallerIncluded)
{
    sw::setWorkerCount(4);
    // A caller preempted right after publishing a job may find every piece
    // taken, so its share is counted over all the rounds.
    int onCaller = 0;
    for (int round = 0; round < 400; ++round) {
        struct Job {
            int pieces;
            std::atomic<int> runs[64];
            std::atomic<int> outside{0};
            std::thread::id caller;
            std::atomic<int> onCaller{0};
        } job;
        job.pieces = round % 2 ? 64 : 2 + round % 5;
        for (auto& r : job.runs) r.store(0);
        job.caller = std::this_thread::get_id();
        sw::runPieces(job.pieces, [](const void* context, int piece, sw::PixelScratch&) {
            Job& j = *const_cast<Job*>(static_cast<const Job*>(context));
            if (piece < 0 || piece >= j.pieces) return void(j.outside.fetch_add(1));
            j.runs[piece].fetch_add(1);
            if (std::this_thread::get_id() == j.caller) j.onCaller.fetch_add(1);
        }, &job);
        ASSERT_EQ(job.outside.load(), 0) << "round " << round;
        for (int piece = 0; piece < job.pieces; ++piece)
            ASSERT_EQ(job.runs[piece].load(), 1) << "round " << round << " piece " << piece;
        onCaller += job.onCaller.load();
    }
    EXPECT_GE(onCaller, 1);
    sw::setWorkerCount(0);
}

TEST(WorkerPool, RowPiecesCoverEveryRowOnce)
{
    for (int workers : {1, 3})
        for (int count : {0, 1, 31, 32, 33, 600})
            for (int piece : {1, 32}) {
                sw::setWorkerCount(workers);
                std::vector<std::atomic<int>> visits(size_t(count) + 1);
                sw::runRows(count, piece, [](const void* context, int begin, int end) {
                    auto& v = *const_cast<std::vector<std::atomic<int>>*>(
                        static_cast<const std::vector<std::atomic<int>>*>(context));
                    for (int y = begin; y < end; ++y) v[size_t(y)].fetch_add(1);
                }, &visits);
                for (int y = 0; y <= count; ++y)
                    ASSERT_EQ(visits[size_t(y)].load(), y < count ? 1 : 0)
                        << workers << " workers, " << count << " rows in pieces of " << piece << ", row " << y;
            }
    sw::setWorkerCount(0);
}

TEST(WorkerPool, QuotaGivesWholeProcessorsRoundedUp)
{
    struct Case {
        long long quota, period;
        int processors;
    } cases[] = {{-1, 100000, 0}, {100000, 0, 0}, {100000, 100000, 1}, {150000, 100000, 2},
                 {200000, 100000, 2}, {50000, 100000, 1}, {1, 100000, 1}, {800000, 100000, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(sw::processorsForQuota(c.quota, c.period), c.processors) << c.quota << " / " << c.period;
}

TEST(WorkerPool, CpuMaxIsReadOrRefused)
{
    long long quota = 0, period = 0;
    ASSERT_TRUE(sw::parseCpuMax("max 100000\n", &quota, &period));
    EXPECT_EQ(quota, -1);
    EXPECT_EQ(period, 100000);
    ASSERT_TRUE(sw::parseCpuMax("150000 100000", &quota, &period));
    EXPECT_EQ(quota, 150000);
    EXPECT_EQ(period, 100000);
    for (const char* bad : {"", "max", "150000", "x 100000", "150000 y", "1 2 3", "99999999999999999999 1"})
        EXPECT_FALSE(sw::parseCpuMax(bad, &quota, &period)) << '"' << bad << '"';
}

}  // namespace

// share_policy.h - how many threads the worker pool shares its next job
// among. On a busy machine the system preempts a worker in the middle of a
// piece, and the job cannot end until that worker runs again: the caller
// waits on it for milliseconds. The policy notices such waits and shares the
// next jobs among fewer threads (down to the calling thread alone), and tries
// one more thread again after a run of jobs without one, waiting twice as
// long after each try that stalls. On a quiet machine no job waits so, and
// every thread stays in use.
#ifndef PLATFORM_D3D9_SHARE_POLICY_H
#define PLATFORM_D3D9_SHARE_POLICY_H

#include <chrono>

namespace sw {

class SharePolicy {
public:
    // A caller's wait for others' started pieces longer than this is a stall
    // (a piece takes well under a millisecond; a preempted thread waits for
    // the system's next turn, several).
    static constexpr std::chrono::microseconds kStall{1000};
    // Jobs without a stall before one more thread is tried, at first and at most.
    static constexpr int kFirstProbation = 64;
    static constexpr int kLongestProbation = 8192;

    explicit SharePolicy(int threads) : most_(threads), threads_(threads) {}

    // Threads (the caller included) to share the next job among.
    int threads() const { return threads_; }

    // A job has ended. `callerPieces` pieces took the caller `callerWork`
    // in all; then it waited `wait` for the pieces others had started. A wait
    // is a stall only when it is long and longer than two of the caller's
    // own pieces (pieces are alike, so a running thread ends its last one
    // soon after the caller); a job the caller ran none of tells nothing.
    void jobEnded(int callerPieces, std::chrono::nanoseconds callerWork, std::chrono::nanoseconds wait);

private:
    void stalled();
    void ranClean();

    int most_;
    int threads_;
    int clean_ = 0;                   // jobs without a stall since the last change
    int probation_ = kFirstProbation;
    bool trying_ = false;             // the last change added a thread
};

}  // namespace sw

#endif

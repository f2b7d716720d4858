// share_policy.cpp - fewer threads while jobs stall (see share_policy.h).
#include "share_policy.h"

#include <algorithm>

namespace sw {

void SharePolicy::jobEnded(int callerPieces, std::chrono::nanoseconds callerWork, std::chrono::nanoseconds wait)
{
    if (callerPieces == 0) return;
    if (wait > kStall && wait > 2 * callerWork / callerPieces)
        stalled();
    else
        ranClean();
}

void SharePolicy::stalled()
{
    // A stall just after a thread was added: the machine is still busy, so
    // the next try waits longer.
    if (trying_) probation_ = std::min(2 * probation_, kLongestProbation);
    trying_ = false;
    threads_ = std::max(1, threads_ / 2);
    clean_ = 0;
}

void SharePolicy::ranClean()
{
    if (++clean_ < probation_) return;
    clean_ = 0;
    // A whole probation without a stall after an added thread: the machine
    // is quiet again, and the next thread is tried as soon as at first.
    if (trying_) probation_ = kFirstProbation;
    trying_ = threads_ < most_;
    if (trying_) ++threads_;
}

}  // namespace sw

// other_load.h - how much of the processors the device may use other
// programs keep busy, so that the worker pool shares its jobs among only as
// many threads as there are processors left. A worker beside a busy program
// on its processor is preempted in the middle of its pieces, and every job
// then waits on it; the calling thread alone is faster than that. The
// processors' busy time comes from /proc/stat, the process's own from
// getrusage; the difference is the others'. Measuring allocates nothing, so
// the frames of an idle game allocate nothing either.
#ifndef PLATFORM_D3D9_OTHER_LOAD_H
#define PLATFORM_D3D9_OTHER_LOAD_H

#include <sched.h>

#include <chrono>
#include <string_view>

namespace sw {

class OtherLoad {
public:
    // Measured over at least this long, so that the system's tick-counted
    // times are a fair figure.
    static constexpr std::chrono::milliseconds kWindow{200};

    // The processors' worth of time other processes used on the processors
    // of this process's affinity mask since the last measure, and the count
    // of those processors. False until a window has passed since the last
    // measure (or the first call), or when the times cannot be read.
    bool measure(double* othersBusy, int* processors);

private:
    bool readMaskTicks(long long* busy, int* processors);

    // The start of /proc/stat, which lists the processors first (room for
    // about 200 of them; a larger machine's mask may be missed, and then
    // nothing is measured).
    char stat_[16384];
    bool started_ = false;
    std::chrono::steady_clock::time_point at_;
    long long busyTicks_ = 0;        // of the mask's processors, at `at_`
    double ownSeconds_ = 0;          // this process's CPU time at `at_`
};

// Sums the busy ticks of the processors in `cpus` from the text of
// /proc/stat (lines "cpuN user nice system idle iowait irq softirq steal
// ..."; busy is all but idle and iowait). False when a processor of `cpus`
// has no line or a line cannot be read.
bool cpuBusyTicks(std::string_view stat, const cpu_set_t& cpus, long long* busy);

// Threads to share jobs among: the processors left beside the others' use,
// from 1 to `most`. A processor others leave a quarter of counts as left: a
// display server's bursts take no worker away, a program that never sleeps
// does.
int threadsBeside(int most, int processors, double othersBusy);

}  // namespace sw

#endif

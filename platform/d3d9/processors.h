// processors.h - how many processors the software Direct3D 9 device may draw
// on: the processors of the process's affinity mask, held to the CPU quota of
// its control group where one is set (cgroup v2 cpu.max, cgroup v1
// cpu.cfs_quota_us over cpu.cfs_period_us, on the process's own group and the
// groups above it). A container given two processors' worth of time on an
// eight-core machine thus draws with two threads, not eight.
#ifndef PLATFORM_D3D9_PROCESSORS_H
#define PLATFORM_D3D9_PROCESSORS_H

namespace sw {

// At least 1.
int usableProcessors();

// Processors a quota of `quota` microseconds per `period` gives, rounded up
// (at least 1); 0 when there is no limit (quota < 0 or period <= 0).
int processorsForQuota(long long quota, long long period);

// Reads a cgroup v2 cpu.max value ("max 100000" or "150000 100000"): the
// quota (-1 for "max") and the period. False when the text is neither.
bool parseCpuMax(const char* text, long long* quota, long long* period);

}  // namespace sw

#endif

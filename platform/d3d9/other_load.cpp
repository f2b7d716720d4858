// other_load.cpp - other programs' use of this process's processors (see
// other_load.h).
#include "other_load.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>

namespace sw {

namespace {

// User plus system time of the whole process, in seconds, or 0 when getrusage fails. Seconds and
// microseconds are summed separately, so the microsecond sum may pass one million; for example
// 600000 + 500000 us scales to 1.1 s and gives 2.1 s beside 1 s.
double ownCpuSeconds()
{
    rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

}  // namespace

// Reads the affinity mask, then as much of /proc/stat as fits in stat_. The read loop ends on a
// full buffer, at end of file or on an error. A cut-off last line is left to cpuBusyTicks to drop.
bool OtherLoad::readMaskTicks(long long* busy, int* processors)
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return false;
    int file = open("/proc/stat", O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    size_t length = 0;
    for (ssize_t got; length < sizeof stat_ && (got = read(file, stat_ + length, sizeof stat_ - length)) > 0;)
        length += size_t(got);
    close(file);
    *processors = CPU_COUNT(&cpus);
    return cpuBusyTicks(std::string_view(stat_, length), cpus, busy);
}

// The first successful read only records a baseline and returns false. Each later read advances
// the baseline. For example, 60 ticks at 100 Hz is 0.6 s; minus 0.2 s of our own time leaves 0.4 s
// of others' time, which over 0.2 s gives 2 processors.
bool OtherLoad::measure(double* othersBusy, int* processors)
{
    auto now = std::chrono::steady_clock::now();
    if (started_ && now - at_ < kWindow) return false;
    long long busy;
    int count;
    if (!readMaskTicks(&busy, &count)) return false;
    double own = ownCpuSeconds();
    bool measured = started_;
    if (measured) {
        // Seconds per scheduler tick, read once for the process.
        static const double kTick = 1.0 / double(sysconf(_SC_CLK_TCK));
        double seconds = std::chrono::duration<double>(now - at_).count();
        // Tick-counted totals are coarser than getrusage, so the difference can be negative; it is
        // then reported as 0.
        double others = double(busy - busyTicks_) * kTick - (own - ownSeconds_);
        *othersBusy = others > 0 ? others / seconds : 0;
        *processors = count;
    }
    started_ = true;
    at_ = now;
    busyTicks_ = busy;
    ownSeconds_ = own;
    return measured;
}

bool cpuBusyTicks(std::string_view stat, const cpu_set_t& cpus, long long* busy)
{
    long long sum = 0;
    int found = 0;
    while (!stat.empty()) {
        size_t end = stat.find('\n');
        if (end == std::string_view::npos) break;  // a line cut off by the end of what was read
        std::string_view line = stat.substr(0, end);
        stat.remove_prefix(end + 1);
        // "cpu" alone is the sum over every processor; "cpuN" is one.
        if (line.size() < 4 || line.substr(0, 3) != "cpu" || line[3] < '0' || line[3] > '9') continue;
        // Fields: the processor's number, then user nice system idle iowait
        // irq softirq steal; guest time is already counted in user and nice.
        long long value[9] = {};
        int read = 0;
        // Parsing starts just after "cpu", so the first number read is the processor's index.
        for (size_t at = 3; read < 9;) {
            while (at < line.size() && line[at] == ' ') ++at;
            if (at == line.size() || line[at] < '0' || line[at] > '9') break;
            long long v = 0;
            for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) v = v * 10 + (line[at] - '0');
            value[read++] = v;
        }
        long long cpu = value[0];
        // Lines for processors outside the mask are skipped before their field count is checked.
        if (cpu >= CPU_SETSIZE || !CPU_ISSET(int(cpu), &cpus)) continue;
        // The index plus user, nice, system and idle must all be present.
        if (read < 5) return false;
        for (int i = 1; i < read; ++i)
            if (i != 4 && i != 5) sum += value[i];
        ++found;
    }
    // Each processor of the mask must have had a line; otherwise no total is reported.
    if (found != CPU_COUNT(&cpus)) return false;
    *busy = sum;
    return true;
}

// For example, 8 processors with others at 2.3 give floor(6.45) = 6; with others at 2.8 they give
// floor(5.95) = 5. The result is then clamped to between 1 and most.
int threadsBeside(int most, int processors, double othersBusy)
{
    long left = long(std::floor(double(processors) - othersBusy + 0.75));
    if (left < 1) return 1;
    return left < most ? int(left) : most;
}

}  // namespace sw

// other_load.cpp - other programs' use of this process's processors (see
// other_load.h).
#include "other_load.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace sw {

namespace {

double ownCpuSeconds()
{
    rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

bool readMaskTicks(long long* busy, int* processors)
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return false;
    std::ifstream in("/proc/stat");
    std::ostringstream text;
    text << in.rdbuf();
    *processors = CPU_COUNT(&cpus);
    return in && cpuBusyTicks(text.str(), cpus, busy);
}

}  // namespace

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
        static const double kTick = 1.0 / double(sysconf(_SC_CLK_TCK));
        double seconds = std::chrono::duration<double>(now - at_).count();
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

bool cpuBusyTicks(const std::string& stat, const cpu_set_t& cpus, long long* busy)
{
    long long sum = 0;
    int found = 0;
    std::istringstream lines(stat);
    std::string line;
    while (std::getline(lines, line)) {
        // "cpu" alone is the sum over every processor; "cpuN" is one.
        if (line.compare(0, 3, "cpu") != 0 || line.size() < 4 || line[3] < '0' || line[3] > '9') continue;
        std::istringstream fields(line.substr(3));
        int cpu;
        if (!(fields >> cpu) || cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &cpus)) continue;
        // user nice system idle iowait irq softirq steal; guest time is
        // already counted in user and nice.
        long long value[8] = {};
        int read = 0;
        while (read < 8 && fields >> value[read]) ++read;
        if (read < 4) return false;
        for (int i = 0; i < read; ++i)
            if (i != 3 && i != 4) sum += value[i];
        ++found;
    }
    if (found != CPU_COUNT(&cpus)) return false;
    *busy = sum;
    return true;
}

int threadsBeside(int most, int processors, double othersBusy)
{
    long left = long(std::floor(double(processors) - othersBusy + 0.75));
    if (left < 1) return 1;
    return left < most ? int(left) : most;
}

}  // namespace sw

// processors.cpp - affinity mask and control group CPU quota (see processors.h).
#include "processors.h"

#include <sched.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sw {

namespace {

// The processors of the calling thread's affinity mask (0 when unknown).
int affinityProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    return CPU_COUNT(&set);
}

bool readFile(const std::string& path, std::string* out)
{
    std::ifstream in(path);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    *out = text.str();
    return true;
}

// A whole decimal number (leading and trailing white space allowed).
bool parseNumber(const std::string& text, long long* out)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(begin, &end, 10);
    if (end == begin || errno != 0) return false;
    while (*end == ' ' || *end == '\n' || *end == '\t') ++end;
    if (*end != 0) return false;
    *out = v;
    return true;
}

// One mounted cgroup hierarchy that controls CPU time.
struct CgroupMount {
    std::string mountPoint;   // where it is mounted
    std::string root;         // the group of the hierarchy shown at the mount point
    bool v2;
};

// cgroup mounts from /proc/self/mountinfo: "id parent major:minor root
// mountpoint options ... - fstype source superoptions".
std::vector<CgroupMount> cpuMounts()
{
    std::vector<CgroupMount> mounts;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint, field;
        if (!(fields >> id >> parent >> device >> root >> mountPoint)) continue;
        while (fields >> field && field != "-") {
        }
        std::string type, source, options;
        if (!(fields >> type >> source >> options)) continue;
        if (type == "cgroup2") {
            mounts.push_back({mountPoint, root, true});
        } else if (type == "cgroup") {
            // The v1 hierarchy with the cpu controller ("cpu" among its options).
            std::istringstream opts(options);
            std::string opt;
            while (std::getline(opts, opt, ','))
                if (opt == "cpu") {
                    mounts.push_back({mountPoint, root, false});
                    break;
                }
        }
    }
    return mounts;
}

// The process's group in the v2 hierarchy ("0::path") or in the v1 hierarchy
// holding the cpu controller ("n:cpu,cpuacct:path"), from /proc/self/cgroup.
bool groupPath(bool v2, std::string* out)
{
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos) continue;
        std::string controllers = line.substr(a + 1, b - a - 1);
        bool match = false;
        if (v2) {
            match = controllers.empty() && line.compare(0, a, "0") == 0;
        } else {
            std::istringstream list(controllers);
            std::string c;
            while (std::getline(list, c, ','))
                if (c == "cpu") match = true;
        }
        if (match) {
            *out = line.substr(b + 1);
            return true;
        }
    }
    return false;
}

// The quota of one group's directory, 0 when it sets none.
int groupLimit(const std::string& dir, bool v2)
{
    std::string text;
    long long quota = -1, period = 0;
    if (v2) {
        if (!readFile(dir + "/cpu.max", &text) || !parseCpuMax(text.c_str(), &quota, &period)) return 0;
    } else {
        if (!readFile(dir + "/cpu.cfs_quota_us", &text) || !parseNumber(text, &quota)) return 0;
        if (!readFile(dir + "/cpu.cfs_period_us", &text) || !parseNumber(text, &period)) return 0;
    }
    return processorsForQuota(quota, period);
}

// The tightest quota on the process's group and the groups above it (up to
// the mount point), 0 when none is set.
int cgroupProcessors()
{
    int best = 0;
    for (const CgroupMount& m : cpuMounts()) {
        std::string path;
        if (!groupPath(m.v2, &path)) continue;
        // Inside a cgroup namespace the mount shows the group itself; the path
        // then starts with the mount's root, which the mount point stands for.
        if (m.root != "/" && path.compare(0, m.root.size(), m.root) == 0) path = path.substr(m.root.size());
        if (path.find("..") != std::string::npos) continue;
        while (!path.empty() && path.back() == '/') path.pop_back();
        for (;;) {
            int limit = groupLimit(m.mountPoint + path, m.v2);
            if (limit > 0 && (best == 0 || limit < best)) best = limit;
            size_t slash = path.find_last_of('/');
            if (slash == std::string::npos) break;
            path.resize(slash);
        }
    }
    return best;
}

}  // namespace

int usableProcessors()
{
    int n = affinityProcessors();
    int quota = cgroupProcessors();
    if (quota > 0 && (n == 0 || quota < n)) n = quota;
    return n < 1 ? 1 : n;
}

int processorsForQuota(long long quota, long long period)
{
    if (quota < 0 || period <= 0) return 0;
    long long n = quota / period + (quota % period != 0 ? 1 : 0);
    if (n < 1) return 1;
    return n > 1 << 20 ? 1 << 20 : int(n);
}

bool parseCpuMax(const char* text, long long* quota, long long* period)
{
    std::istringstream in(text);
    std::string q, p, rest;
    if (!(in >> q >> p) || (in >> rest)) return false;
    long long pv;
    if (!parseNumber(p, &pv)) return false;
    long long qv = -1;
    if (q != "max" && !parseNumber(q, &qv)) return false;
    *quota = qv;
    *period = pv;
    return true;
}

}  // namespace sw

# Configures a build folder with Ninja, whose build with nothing to do
# returns at once (make's dependency scan takes a minute on a busy machine).
# A folder configured earlier with another generator is configured afresh.
# Sourced by run.sh and test.sh.
# Usage: configure_build FOLDER [cmake options...]
configure_build() {
    local build="$1"
    shift
    local cache="$build/CMakeCache.txt"
    if [ -f "$cache" ] && ! grep -qx "CMAKE_GENERATOR:INTERNAL=Ninja" "$cache"; then
        rm -rf "$cache" "$build/CMakeFiles"
    fi
    cmake -S . -B "$build" -G Ninja "$@" >/dev/null
}

# The processors this machine lets us use: nproc (the affinity mask), capped
# by a control group's CPU quota (cgroup v2's cpu.max or v1's cfs files),
# which nproc does not read. Running more jobs than the quota gives only
# makes each one wait its turn.
usable_processors() {
    local n quota="" period=""
    n=$(nproc)
    if [ -r /sys/fs/cgroup/cpu.max ]; then
        read -r quota period < /sys/fs/cgroup/cpu.max
    elif [ -r /sys/fs/cgroup/cpu/cpu.cfs_quota_us ] && [ -r /sys/fs/cgroup/cpu/cpu.cfs_period_us ]; then
        read -r quota < /sys/fs/cgroup/cpu/cpu.cfs_quota_us
        read -r period < /sys/fs/cgroup/cpu/cpu.cfs_period_us
    fi
    case "$quota$period" in
        *[!0-9]* | "") ;;   # no quota ("max", -1) or nothing readable
        *)
            if [ "$period" -gt 0 ] && [ "$quota" -gt 0 ]; then
                quota=$(( (quota + period - 1) / period ))
                [ "$quota" -lt "$n" ] && n=$quota
            fi
            ;;
    esac
    echo "$n"
}

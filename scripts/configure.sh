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
# by a control group's CPU quota, which nproc does not read. Running more jobs
# than the quota gives only makes each one wait its turn.
usable_processors() {
    local n quota period
    n=$(nproc)
    if [ -r /sys/fs/cgroup/cpu.max ] && read -r quota period < /sys/fs/cgroup/cpu.max && [ "$quota" != max ] && [ "${period:-0}" -gt 0 ]; then
        quota=$(( (quota + period - 1) / period ))
        [ "$quota" -ge 1 ] && [ "$quota" -lt "$n" ] && n=$quota
    fi
    echo "$n"
}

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

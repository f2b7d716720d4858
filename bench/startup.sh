#!/usr/bin/env bash
# Times the program's start-up: five fresh launches of the program's WinMain
# (bench/startup_program.cpp: the left button held, so the logo and the
# opening pass at once) from the launch to its first title frame, each
# beside a launch of the reference (bench/startup_reference.cpp: an 800 x 600
# SDL window, the logo's and the title's pictures decoded with libpng, one
# frame presented). Windows on a virtual display, sound and music as in
# play. Builds in Release and makes the data files in build-release/play, as
# run.sh does. Goal: a median under 1 s and at most 4 times the reference's.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=build-release
RUNS=5

if [ "${1:-}" != "--measure" ]; then
    . scripts/packages.sh
    install_missing_packages
    cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DPILOTUMBO_TESTS=OFF >/dev/null
    cmake --build "$BUILD" -j "$(nproc)" --target startup_program startup_reference assetgen >/dev/null
    mkdir -p "$BUILD/play"
    "$BUILD/tools/assetgen/assetgen" "$BUILD/play" >/dev/null
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --measure
fi

cd "$BUILD/play"
# The full-screen question would wait for an answer on a display.
export PILOTUMBO_FULLSCREEN=0
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
program=() reference=()
for ((i = 1; i <= RUNS; i++)); do
    program+=("$(../bench/startup_program "$(date +%s%N)")")
    reference+=("$(../bench/startup_reference "$(date +%s%N)")")
done
program_median=$(printf '%s\n' "${program[@]}" | median)
reference_median=$(printf '%s\n' "${reference[@]}" | median)
echo "launch to first title frame, seconds, $RUNS fresh launches each (load average: $(cut -d' ' -f1-3 /proc/loadavg))"
echo "  program:   ${program[*]}   median $program_median"
echo "  reference: ${reference[*]}   median $reference_median"
awk -v p="$program_median" -v r="$reference_median" 'BEGIN {
    ratio = p / r
    printf "  program / reference: %.2f\n", ratio
    printf "  goal (median under 1 s, at most 4 times the reference): %s\n", (p < 1.0 && ratio <= 4.0) ? "met" : "not met"
}'

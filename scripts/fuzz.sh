#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, and runs each for a while. The
# corpora (begun from inputs the engine's own writers make) and any crash,
# leak or timeout input stay in build-fuzz/, out of the tree.
#
#   scripts/fuzz.sh [-t SECONDS] [-j JOBS] [TARGET...]
#
# -t: time per target (default 300); -j: targets run at once (default 1);
# TARGET: names of files in fuzz/targets/ without .cpp (default: all).
# Prints executions and coverage per target; exits 1 when an input failed.
# An input fails when it crashes, leaks, times out, makes the engine assert
# (the harness aborts on any assertion) or asks for one allocation above
# MALLOC_LIMIT_MB, the same cap the replay executables run under in ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
PACKAGES="$PACKAGES clang libclang-rt-14-dev"
install_missing_packages

SECONDS_EACH=300
JOBS=1
MALLOC_LIMIT_MB=64
while getopts "t:j:" option; do
  case $option in
    t) SECONDS_EACH=$OPTARG ;;
    j) JOBS=$OPTARG ;;
    *) echo "usage: $0 [-t SECONDS] [-j JOBS] [TARGET...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
  for source in fuzz/targets/*.cpp; do TARGETS+=("$(basename "$source" .cpp)"); done
fi

BUILD=build-fuzz
cmake -S . -B "$BUILD" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DPILOTUMBO_SANITIZE=ON \
      -DPILOTUMBO_FUZZ=ON -DPILOTUMBO_TESTS=OFF -DPILOTUMBO_BENCHMARKS=OFF >/dev/null
for target in "${TARGETS[@]}"; do
  cmake --build "$BUILD" -j "$(nproc)" --target "fuzz_$target" "fuzz_replay_$target"
done

run_target() {
  local target=$1
  local corpus=$BUILD/corpus/$target crashes=$BUILD/crashes/$target
  mkdir -p "$corpus" "$crashes"
  local dictionary=fuzz/chunks.dict
  [ -f "fuzz/targets/$target.dict" ] && dictionary=fuzz/targets/$target.dict
  "$BUILD/fuzz/fuzz_replay_$target" --write-seeds "$corpus/seeds" >/dev/null
  # New inputs go to the first folder; the starting inputs are read from the second.
  PILOTUMBO_HEADLESS=1 "$BUILD/fuzz/fuzz_$target" "$corpus" "$corpus/seeds" \
      -dict="$dictionary" -max_total_time="$SECONDS_EACH" -timeout=10 \
      -rss_limit_mb=2048 -malloc_limit_mb="$MALLOC_LIMIT_MB" -print_final_stats=1 -artifact_prefix="$crashes/" \
      >"$BUILD/$target.log" 2>&1 || true
}

running=0
for target in "${TARGETS[@]}"; do
  echo "fuzzing $target for ${SECONDS_EACH}s"
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then wait -n; running=$((running - 1)); fi
done
wait

failed=0
printf '%-12s %12s %8s %8s %8s %s\n' target executions cov ft corpus result
for target in "${TARGETS[@]}"; do
  log=$BUILD/$target.log
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corpus=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  found=$(find "$BUILD/crashes/$target" -type f | wc -l)
  result=ok
  if [ "$found" -gt 0 ] || ! grep -q '^Done ' "$log"; then
    result="FAILED: see $log and $BUILD/crashes/$target/"
    failed=1
  fi
  printf '%-12s %12s %8s %8s %8s %s\n' "$target" "${executions:-?}" "${cov:-?}" "${ft:-?}" \
         "${corpus:-?}" "$result"
done
exit $failed

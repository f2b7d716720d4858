#!/usr/bin/env bash
# Plays many numbered four-client network matches through the test server, each
# client its own process running the whole program (with the sanitizers of
# the test build), and fails on the first match whose clients end a turn with
# different boards, or whose client or server crashes or stalls. ctest plays
# one match of each kind (NetMatchTest); this plays many.
#
# With -f it plays the flood run instead: three games in real time (a
# Release build, in build-net-release) beside a peer that floods the match
# with emoticons at 32 KB a second, one game stopped for 3 seconds every 25,
# each match of 16 turns ending alike, to the same winner, on the three.
#
#   scripts/net_soak.sh [-f] [-n MATCHES] [-s FIRST_SEED]
#
# -n: matches (default 100, with -f 1); -s: number of the first match
# (default 1), which the test server starts its generator from.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
. scripts/configure.sh
install_missing_packages

MATCHES=
FIRST=1
FLOOD=
while getopts "fn:s:" option; do
  case $option in
    f) FLOOD=1 ;;
    n) MATCHES=$OPTARG ;;
    s) FIRST=$OPTARG ;;
    *) echo "usage: $0 [-f] [-n MATCHES] [-s FIRST_SEED]" >&2; exit 2 ;;
  esac
done

if [ -n "$FLOOD" ]; then
  MATCHES=${MATCHES:-1}
  BUILD=build-net-release
  configure_build "$BUILD" -DCMAKE_BUILD_TYPE=Release
  TEST=NetMatchTest.ThreeGamesBesideAFlooderWithOneStalledEndAlike
else
  MATCHES=${MATCHES:-100}
  BUILD=build-test
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
        -DPILOTUMBO_SANITIZE=ON >/dev/null
  TEST=NetMatchTest.FourClientsEndEveryTurnWithTheSameBoard
fi
cmake --build "$BUILD" -j "$(usable_processors)" --target test_game_net testserver assetgen
# The clients play in the generated data set the tests use.
SET="$BUILD/tests/assetgen-sets/a"
if [ ! -f "$SET/assetgen.manifest" ]; then
  rm -rf "$SET"
  PILOTUMBO_HEADLESS=1 "$BUILD/tools/assetgen/assetgen" "$SET"
fi
cd "$BUILD/tests"
env PILOTUMBO_HEADLESS=1 PILOTUMBO_NET_MATCHES="$MATCHES" PILOTUMBO_NET_SEED="$FIRST" ${FLOOD:+PILOTUMBO_NET_FLOOD=1} \
  ./test_game_net --gtest_filter="$TEST"
if [ -n "$FLOOD" ]; then
  echo "net_soak: $MATCHES flood runs from number $FIRST, every turn end alike on the three games"
else
  echo "net_soak: $MATCHES matches from number $FIRST, every turn end alike on all four clients"
fi

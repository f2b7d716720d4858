#!/usr/bin/env bash
# Plays many numbered four-client network matches through the test server, each
# client its own process running the whole program (with the sanitizers of
# the test build), and fails on the first match whose clients end a turn with
# different boards, or whose client or server crashes or stalls. ctest plays
# one match of each kind (NetMatchTest); this plays many.
#
#   scripts/net_soak.sh [-n MATCHES] [-s FIRST_SEED]
#
# -n: matches (default 100); -s: number of the first match (default 1),
# which the test server starts its generator from.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
install_missing_packages

MATCHES=100
FIRST=1
while getopts "n:s:" option; do
  case $option in
    n) MATCHES=$OPTARG ;;
    s) FIRST=$OPTARG ;;
    *) echo "usage: $0 [-n MATCHES] [-s FIRST_SEED]" >&2; exit 2 ;;
  esac
done

BUILD=build-test
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
      -DPILOTUMBO_SANITIZE=ON >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target test_game_net testserver assetgen
# The clients play in the generated data set the tests use.
SET="$BUILD/tests/assetgen-sets/a"
if [ ! -f "$SET/assetgen.manifest" ]; then
  rm -rf "$SET"
  PILOTUMBO_HEADLESS=1 "$BUILD/tools/assetgen/assetgen" "$SET"
fi
cd "$BUILD/tests"
PILOTUMBO_HEADLESS=1 PILOTUMBO_NET_MATCHES=$MATCHES PILOTUMBO_NET_SEED=$FIRST \
  ./test_game_net --gtest_filter='NetMatchTest.FourClientsEndEveryTurnWithTheSameBoard'
echo "net_soak: $MATCHES matches from number $FIRST, every turn end alike on all four clients"

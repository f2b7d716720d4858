#!/usr/bin/env bash
# A long evening of the test server program, with the sanitizers of the test
# build: match after match of players who stay connected (as games on the
# score screen and the title do), after which the server's descriptors
# (/proc/<pid>/fd) come back to where they started within a minute; then the
# server held to a few descriptors, idle while it cannot take a connection
# and welcoming the newcomer once a player leaves. ctest plays the second
# part (TestServerDescriptors); the first waits for the server's own time to
# close ended matches, so it is played only here.
#
#   scripts/testserver_evening.sh [-n MATCHES]
#
# -n: matches of four players (default 25).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
. scripts/configure.sh
install_missing_packages

MATCHES=25
while getopts "n:" option; do
  case $option in
    n) MATCHES=$OPTARG ;;
    *) echo "usage: $0 [-n MATCHES]" >&2; exit 2 ;;
  esac
done

BUILD=build-test
configure_build "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DPILOTUMBO_SANITIZE=ON
cmake --build "$BUILD" -j "$(usable_processors)" --target test_game_net testserver
cd "$BUILD/tests"
PILOTUMBO_EVENING_MATCHES=$MATCHES ./test_game_net \
  --gtest_filter='TestServerEvening.*:TestServerDescriptors.*'
echo "testserver_evening: $MATCHES matches left no descriptors behind; without descriptors the server waited idle"

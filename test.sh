#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test (under a virtual X server, so
# that the few tests that open a real window have one).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/packages.sh
. scripts/configure.sh
install_missing_packages

BUILD=build-test
# Line tables (-g1) are all the sanitizers need for their reports.
configure_build "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DPILOTUMBO_SANITIZE=ON
JOBS=$(usable_processors)
cmake --build "$BUILD" -j "$JOBS"
cd "$BUILD"
# A test that hangs fails on its own after 15 minutes, named, not the whole run.
xvfb-run -a -s "-screen 0 1024x768x24" ctest --output-on-failure --timeout 900 -j "$JOBS"

#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the game in its
# working folder in the build tree (build-release/play), where it looks for
# its data files. Files it cannot find are reported and left out.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/packages.sh
install_missing_packages

BUILD=build-release
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DPILOTUMBO_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
mkdir -p "$BUILD/play"
cd "$BUILD/play"
exec ../game/pilotumbo "$@"

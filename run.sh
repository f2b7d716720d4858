#!/usr/bin/env bash
# Installs what is missing, builds in Release, makes the game's data files in
# its working folder in the build tree (build-release/play; only what is
# missing or stale is made again) and starts the game there.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/packages.sh
install_missing_packages

BUILD=build-release
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DPILOTUMBO_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
mkdir -p "$BUILD/play"
"$BUILD/tools/assetgen/assetgen" "$BUILD/play"
cd "$BUILD/play"
exec ../game/pilotumbo "$@"

#!/usr/bin/env bash
# Installs what is missing, builds in Release what playing needs (the game,
# the asset generator and the test server for network play), makes the game's
# data files in its working folder in the build tree (build-release/play; only
# what is missing or stale is made again) and starts the game there.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/packages.sh
. scripts/configure.sh
install_missing_packages

BUILD=build-release
configure_build "$BUILD" -DCMAKE_BUILD_TYPE=Release -DPILOTUMBO_TESTS=OFF
cmake --build "$BUILD" -j "$(usable_processors)" --target pilotumbo assetgen testserver
mkdir -p "$BUILD/play"
"$BUILD/tools/assetgen/assetgen" "$BUILD/play"
cd "$BUILD/play"
exec ../game/pilotumbo "$@"

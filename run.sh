#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the game.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/packages.sh
install_missing_packages

BUILD=build-release
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DPILOTUMBO_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
echo "Built the engine and its platform layer. The game itself is not built yet, so there is nothing to start."

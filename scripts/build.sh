#!/usr/bin/env bash
# Configures and builds Noonstride into ./build (or $BUILD_DIR).
# Warnings become errors when CI=true or NOONSTRIDE_WERROR=ON.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
werror=${NOONSTRIDE_WERROR:-OFF}
[ "${CI:-}" = "true" ] && werror=ON
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} \
  -DNOONSTRIDE_WARNINGS_AS_ERRORS="$werror" "$@"
cmake --build "$build" --parallel "$(nproc)"

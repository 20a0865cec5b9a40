#!/usr/bin/env bash
# Configures and builds into build/ (or $PASTA_BUILD): every target, or only those named in
# $ALVOS (separated by spaces). Extra arguments go to CMake's configure step.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${PASTA_BUILD:-$raiz/build}
cmake -S "$raiz" -B "$build" -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
alvos=()
for alvo in ${ALVOS:-}; do alvos+=(--target "$alvo"); done
cmake --build "$build" -j "$(nproc)" "${alvos[@]}"

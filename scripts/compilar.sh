#!/usr/bin/env bash
# Configures and builds into build/ (or $PASTA_BUILD): every target, or only those named in
# $ALVOS (separated by spaces). Extra arguments go to CMake's configure step.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${PASTA_BUILD:-$raiz/build}
# ccache when the machine has it and no launcher is chosen already: a fresh clone compiles only
# what changed since the last build here.
lancador=()
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null; then
    lancador=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$raiz" -B "$build" -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} "${lancador[@]}" \
    "$@" >/dev/null
alvos=()
for alvo in ${ALVOS:-}; do alvos+=(--target "$alvo"); done
cmake --build "$build" -j "$(nproc)" "${alvos[@]}"

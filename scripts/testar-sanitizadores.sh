#!/usr/bin/env bash
# Builds the libraries without a GUI, their tests and the fuzz targets with Clang,
# AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitizadores/ (or
# $PASTA_BUILD_SANITIZADORES), then runs those tests once and each fuzz target for TEMPO_FUZZ
# seconds (60 by default). Any finding fails. Extra arguments go to CMake's configure step.
#   --so-compilar   builds and stops;  --so-testar   runs what an earlier --so-compilar built.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${PASTA_BUILD_SANITIZADORES:-$raiz/build-sanitizadores}
etapa=tudo
case "${1:-}" in
--so-compilar | --so-testar) etapa=${1#--so-}; shift ;;
esac
if [ "$etapa" != testar ]; then
    cmake -S "$raiz" -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DINTERFACE_GRAFICA=OFF -DSANITIZADORES=ON -DTEMPO_FUZZ="${TEMPO_FUZZ:-60}" "$@" >/dev/null
    cmake --build "$build" -j "$(nproc)"
fi
[ "$etapa" != compilar ] || exit 0
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_stack_use_after_return=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$raiz/scripts/vazamentos-de-terceiros.supp:print_suppressions=0}
ctest --test-dir "$build" --output-on-failure -j 2

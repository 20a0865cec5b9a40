#!/usr/bin/env bash
# scripts/abrir.sh with no display: it says so in Portuguese at once, before installing or
# building anything (an empty build folder stays uncreated).
# Argument: the source tree.
set -uo pipefail
fonte=$1
temp=$(mktemp -d)
trap 'rm -rf "$temp"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY PASTA_BUILD="$temp/build" bash "$fonte/scripts/abrir.sh" \
    >"$temp/saida" 2>"$temp/erros"
status=$?
falha() {
    echo "FALHA: $*" >&2
    cat "$temp/saida" "$temp/erros" >&2
    exit 1
}
[ "$status" -eq 1 ] || falha "status $status, não 1"
grep -q "não há tela para abrir o Torvelina" "$temp/erros" || falha "sem a mensagem"
[ ! -e "$temp/build" ] || falha "compilou sem tela"
[ ! -s "$temp/saida" ] || falha "instalou ou compilou antes de ver que não há tela"
echo ok

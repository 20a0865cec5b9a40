#!/usr/bin/env bash
# Installs what is missing, builds the program (not the tests) and opens it.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
# A window needs a display: say so before minutes of installing and building, not after.
if [ "$(uname -s)" = Linux ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "abrir.sh: não há tela para abrir o Torvelina (DISPLAY e WAYLAND_DISPLAY vazios);" \
        "rode numa sessão gráfica, ou com uma tela virtual: xvfb-run -a bash scripts/abrir.sh" >&2
    exit 1
fi
"$raiz/scripts/instalar-dependencias.sh"
# The program and the restore program its notices send the user to; the tests, benchmarks and
# fuzzers are built by scripts/testar.sh.
ALVOS="torvelina torvelina-restaurar" "$raiz/scripts/compilar.sh"
. "$raiz/scripts/ambiente-navegador.sh"
exec "${PASTA_BUILD:-$raiz/build}/app/torvelina"

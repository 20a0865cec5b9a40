#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, under a virtual display when there is none.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
"$raiz/scripts/instalar-dependencias.sh"
"$raiz/scripts/compilar.sh"
. "$raiz/scripts/ambiente-navegador.sh"
export QT_QPA_PLATFORM=xcb
if [ -z "${DISPLAY:-}" ]; then
    # A window manager is needed for windows to really take their maximized size.
    xvfb-run -a -s "-screen 0 1920x1080x24" bash -c \
        'openbox >/dev/null 2>&1 & sleep 1; ctest --test-dir "$1" --output-on-failure -j 2' \
        _ "${PASTA_BUILD:-$raiz/build}"
else
    ctest --test-dir "${PASTA_BUILD:-$raiz/build}" --output-on-failure -j 2
fi
# The libraries without a GUI again under the sanitizers, and the fuzz targets.
"$raiz/scripts/testar-sanitizadores.sh"

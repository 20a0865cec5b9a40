#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, under a virtual display when there is none.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
"$raiz/scripts/instalar-dependencias.sh"
"$raiz/scripts/compilar.sh"
# The sanitizers' build meanwhile, at the lowest priority: the web-engine tests leave much of the
# processor idle while they wait for pages and windows, and this build takes only that.
log_sanitizadores=$(mktemp)
trap 'rm -f "$log_sanitizadores"' EXIT
nice -n 19 "$raiz/scripts/testar-sanitizadores.sh" --so-compilar >"$log_sanitizadores" 2>&1 &
compilacao_sanitizadores=$!
. "$raiz/scripts/ambiente-navegador.sh"
export QT_QPA_PLATFORM=xcb
status=0
if [ -z "${DISPLAY:-}" ]; then
    # A window manager is needed for windows to really take their maximized size.
    xvfb-run -a -s "-screen 0 1920x1080x24" bash -c \
        'openbox >/dev/null 2>&1 & sleep 1; ctest --test-dir "$1" --output-on-failure -j 2' \
        _ "${PASTA_BUILD:-$raiz/build}" || status=$?
else
    ctest --test-dir "${PASTA_BUILD:-$raiz/build}" --output-on-failure -j 2 || status=$?
fi
if ! wait "$compilacao_sanitizadores"; then
    cat "$log_sanitizadores"
    echo "FALHA: a compilação com os sanitizadores" >&2
    exit 1
fi
[ "$status" -eq 0 ] || exit "$status"
# The libraries without a GUI again under the sanitizers, and the fuzz targets.
"$raiz/scripts/testar-sanitizadores.sh" --so-testar

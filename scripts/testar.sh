#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, under a virtual display when there is none.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
"$raiz/scripts/instalar-dependencias.sh"
"$raiz/scripts/compilar.sh"
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
# The web engine reads file names through the locale: without a UTF-8 one (a bare "C", as in
# some CI shells) accented names such as "relatório.txt" cannot be written.
case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
    *UTF-8* | *utf8* | *UTF8* | *utf-8*) ;;
    *) export LC_ALL=C.UTF-8 ;;
esac
export QT_QPA_PLATFORM=xcb
if [ -z "${DISPLAY:-}" ]; then
    # A window manager is needed for windows to really take their maximized size.
    exec xvfb-run -a -s "-screen 0 1920x1080x24" bash -c \
        'openbox >/dev/null 2>&1 & sleep 1; ctest --test-dir "$1" --output-on-failure -j 2' \
        _ "${PASTA_BUILD:-$raiz/build}"
fi
ctest --test-dir "${PASTA_BUILD:-$raiz/build}" --output-on-failure -j 2

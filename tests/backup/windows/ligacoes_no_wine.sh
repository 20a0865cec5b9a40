#!/usr/bin/env bash
# Runs the Windows test of the removal of the program's folders under Wine: makes the folders and
# the links it needs (Wine cannot make links itself), a Wine prefix of its own in a temporary
# folder (never the user's), runs the program and ends the prefix's server, also on failure.
#
#   ligacoes_no_wine.sh TESTES_LIGACOES_EXE
set -euo pipefail
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
tmp=$(mktemp -d)
export WINEPREFIX="$tmp/prefixo" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
# No display: Wine runs headless, and a test never opens a window on the user's screen.
unset DISPLAY WAYLAND_DISPLAY
fim() {
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$tmp"
}
trap fim EXIT

dados="$tmp/dados"
mkdir -p "$dados/Documentos/Fotos" "$dados/arvore/sub"
echo contrato >"$dados/Documentos/contrato.pdf"
echo ferias >"$dados/Documentos/Fotos/ferias.jpg"
echo a >"$dados/arvore/a.txt"
echo b >"$dados/arvore/sub/b.txt"
echo r >"$dados/arvore/somente_leitura.txt"
# Wine shows a file without write permission as read-only.
chmod a-w "$dados/arvore/somente_leitura.txt"
ln -s ../../Documentos "$dados/arvore/sub/ligada"
ln -s Documentos "$dados/ligacao"

# The server is started apart, its output to a file, so that it holds no pipe of whoever runs
# this script (a test runner waits for every holder of its pipe to close it).
wineboot -i >"$tmp/wineboot.log" 2>&1
status=0
wine "$exe" "Z:${dados//\//\\}" || status=$?
# Checked from outside too: the user's files, byte for byte.
[ "$(cat "$dados/Documentos/contrato.pdf" "$dados/Documentos/Fotos/ferias.jpg")" = \
    "$(printf 'contrato\nferias')" ] || { echo "FALHOU the user's files changed"; status=1; }
exit "$status"

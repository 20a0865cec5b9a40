#!/usr/bin/env bash
# Runs the Windows test program under Wine: signs the stand-in installer with certificates from a
# test authority made here, makes a Wine prefix of its own in a temporary folder (never the
# user's), runs the program and ends the prefix's server, also on failure.
#
#   no_wine.sh PASTA_EXES     (holds testes_windows.exe and instalador_substituto.exe)
set -euo pipefail
exes=$(cd "$1" && pwd)
tmp=$(mktemp -d)
export WINEPREFIX="$tmp/prefixo" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
# No display: Wine runs headless, and a test never opens a window on the user's screen.
unset DISPLAY WAYLAND_DISPLAY
fim() {
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$tmp"
}
trap fim EXIT

agora() { date +%s.%N; }
duracao() { awk -v a="$1" -v b="$(agora)" 'BEGIN { printf "%.1f s", b - a }'; }

# The publisher's name carries accents, as a Brazilian company's may.
editor="Editora Ação Teste Ltda"
outro="Outra Editora Ltda"
dados="$tmp/dados"
mkdir -p "$dados" "$tmp/ca"
cp "$exes/testes_windows.exe" "$exes/instalador_substituto.exe" "$dados/"

inicio=$(agora)
cd "$tmp/ca"
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -utf8 \
    -subj "/CN=Autoridade de Teste Torvelina" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    2>/dev/null
printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature" \
    "extendedKeyUsage=codeSigning" >assinatura.ext
assinar() {  # assinar NOME ENTRADA SAIDA
    local chave="$RANDOM$RANDOM"
    openssl req -newkey rsa:2048 -nodes -keyout "$chave.key" -out "$chave.csr" -utf8 \
        -subj "/CN=$1" 2>/dev/null
    openssl x509 -req -in "$chave.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
        -extfile assinatura.ext -out "$chave.pem" 2>/dev/null
    cat "$chave.pem" ca.pem >"$chave-cadeia.pem"
    osslsigncode sign -certs "$chave-cadeia.pem" -key "$chave.key" -n "Torvelina teste" \
        -in "$2" -out "$3" >/dev/null
}
assinar "$editor" "$dados/instalador_substituto.exe" "$dados/assinado.exe"
assinar "$outro" "$dados/instalador_substituto.exe" "$dados/outro.exe"
cp "$dados/instalador_substituto.exe" "$dados/sem_assinatura.exe"
# One byte in the middle of the program's code, well before the signature at the end.
cp "$dados/assinado.exe" "$dados/alterado.exe"
meio=$(($(stat -c %s "$dados/instalador_substituto.exe") / 2))
byte=$(od -An -tu1 -j "$meio" -N1 "$dados/alterado.exe" | tr -d ' ')
printf "\\$(printf %03o $(((byte + 1) % 256)))" |
    dd of="$dados/alterado.exe" bs=1 seek="$meio" conv=notrunc status=none
echo "assinaturas: $(duracao "$inicio")"

# The server is started apart, its output to a file, so that it holds no pipe of whoever runs
# this script (a test runner waits for every holder of its pipe to close it).
inicio=$(agora)
wineboot -i >"$tmp/wineboot.log" 2>&1
echo "prefixo do Wine: $(duracao "$inicio")"

inicio=$(agora)
status=0
wine "$dados/testes_windows.exe" "Z:${dados//\//\\}" "$editor" "$outro" || status=$?
echo "testes sob o Wine: $(duracao "$inicio")"
exit "$status"

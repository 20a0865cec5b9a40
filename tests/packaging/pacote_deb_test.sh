#!/usr/bin/env bash
# The Debian package as a user gets it: made by CPack from a packaged build of its own (with a page
# key made here), unpacked and moved elsewhere, started for a new user under the display, its
# window seen from outside, then ended by the system (SIGTERM).
# Arguments: source tree, build folder for the package, C++ compiler, CMake generator.
set -euo pipefail
fonte=$1 build=$2 compilador=$3 gerador=$4

falha() {
    echo "FALHA: $*" >&2
    exit 1
}

# A packaged build needs the publisher's page key: one made here, as docs/atualizacoes.md says,
# and kept with the build so that the next run builds nothing again for a new key.
mkdir -p "$build"
chave_editor=$build/chave-editor-teste.pem
[ -f "$chave_editor" ] || openssl genpkey -algorithm ed25519 -out "$chave_editor"
chave=$(openssl pkey -in "$chave_editor" -pubout -outform DER | tail -c 32 | openssl base64 -A)

# ccache, when the machine has it: a fresh clone's package then costs only what changed since
# the last package built here (the settings below are compiled into the program, so the suite's own
# build cannot be packaged).
lancador=()
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null; then
    lancador=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Only what the package needs; the update check looks at a closed port on this machine.
cmake -S "$fonte" -B "$build" -G "$gerador" -DCMAKE_CXX_COMPILER="$compilador" "${lancador[@]}" \
    -DCMAKE_BUILD_TYPE=Release -DEMPACOTADO=ON -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF \
    -DURL_VERSAO=https://127.0.0.1:9/versao.json -DCHAVE_PUBLICA_PAGINA="$chave" >/dev/null
# Only the programs the package installs (the publisher's tool is built for nothing here); cpack
# installs without building, so a target installed but not built here fails at once. The test
# runs alone: every core is its own.
cmake --build "$build" -j "$(nproc)" --target torvelina torvelina-restaurar >/dev/null
rm -f "$build"/torvelina_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
pacotes=("$build"/torvelina_*.deb)
[ ${#pacotes[@]} -eq 1 ] && [ -f "${pacotes[0]}" ] || falha "nenhum pacote em $build"
deb=${pacotes[0]}

# Depends filled from the libraries the program links, and the platform plugin.
depende=$(dpkg-deb -f "$deb" Depends)
for p in libqt6webenginewidgets6 libqt6webenginecore6 libqt6widgets6 libc6 qt6-qpa-plugins; do
    grep -Eq "(^|[ ,])$p( |,|$)" <<<"$depende" || falha "Depends sem $p: $depende"
done

tmp=$(mktemp -d)
programa=
terminar() {
    [ -z "$programa" ] || kill -KILL "$programa" 2>/dev/null || true
    rm -rf "$tmp"
}
trap terminar EXIT

dpkg-deb -x "$deb" "$tmp/desempacotado"
# The tree works wherever it is moved.
mv "$tmp/desempacotado/usr" "$tmp/movido"
rm -rf "$tmp/desempacotado"
arvore=$tmp/movido
for f in bin/torvelina bin/torvelina-restaurar share/torvelina/vandrelia-gestao.html \
    share/applications/torvelina.desktop share/applications/torvelina-restaurar.desktop \
    share/icons/hicolor/scalable/apps/torvelina.svg; do
    [ -f "$arvore/$f" ] || falha "o pacote não traz $f"
done
# The publisher's tool is not the clinics'.
[ ! -e "$arvore/bin/torvelina-publicar" ] || falha "o pacote traz torvelina-publicar"
# The program checks pages against the key it was built with.
grep -qF "$chave" "$arvore/bin/torvelina" || falha "o programa não traz a chave da página"
desktop-file-validate "$arvore/share/applications/torvelina.desktop"
desktop-file-validate "$arvore/share/applications/torvelina-restaurar.desktop"

# A new user: nothing in the data folder yet.
mkdir -p "$tmp/casa"
HOME=$tmp/casa APPDATA=$tmp/dados XDG_CONFIG_HOME= XDG_DATA_HOME= XDG_CACHE_HOME= \
    "$arvore/bin/torvelina" &
programa=$!

pasta=$tmp/dados/VandreliaGestao
# The tree is read whole first: with pipefail, grep -q leaving early would fail xwininfo's write.
janela_vista() {
    grep -q '"Torvelina"' <<<"$(xwininfo -root -tree 2>/dev/null)"
}
# xwininfo can fail while the engine makes and destroys its helper windows: seen once is enough.
vista=
for _ in $(seq 600); do
    if [ -f "$pasta/versao.json" ] && [ -f "$pasta/app/vandrelia-gestao.html" ] && janela_vista; then
        vista=1
        break
    fi
    kill -0 "$programa" 2>/dev/null || falha "o programa terminou antes de abrir a janela"
    sleep 0.1
done
[ -n "$vista" ] || falha "nenhuma janela \"Torvelina\" em 60 s"
cmp "$pasta/app/vandrelia-gestao.html" "$arvore/share/torvelina/vandrelia-gestao.html" ||
    falha "a página instalada não é a do pacote"
versao=$(sed -n 's/^set(VERSAO "\(.*\)")$/\1/p' "$fonte/CMakeLists.txt")
grep -q "\"html\": \"$versao\"" "$pasta/versao.json" ||
    falha "registro de versão inesperado: $(cat "$pasta/versao.json")"

kill -TERM "$programa"
status=0
wait "$programa" || status=$?
programa=
[ "$status" -eq 0 ] || falha "o programa terminou com $status depois do SIGTERM"
echo "pacote $(basename "$deb") funciona"

#!/usr/bin/env bash
# Installs, from Debian's archive, whatever the build and the tests need and is not there yet.
set -euo pipefail
pacotes=(cmake make g++ pkg-config qt6-base-dev qt6-webengine-dev qt6-webchannel-dev
    nlohmann-json3-dev libsodium-dev libgtest-dev libgmock-dev xvfb xauth openbox openssl curl
    python3 g++-mingw-w64-x86-64 fonts-dejavu-core qt6-translations-l10n libqt6webengine6-data
    poppler-utils wine wine64 osslsigncode dpkg-dev file desktop-file-utils x11-utils clang-14
    libclang-rt-14-dev g++-mingw-w64-x86-64-posix qt6-svg-dev librsvg2-bin icnsutils wmctrl)
faltando=()
for p in "${pacotes[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || faltando+=("$p")
done
if ((${#faltando[@]})); then
    echo "Instalando: ${faltando[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq \
        "${faltando[@]}" >/dev/null
fi

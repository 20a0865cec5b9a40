#!/usr/bin/env bash
# Installs what is missing, builds and opens the program.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
"$raiz/scripts/instalar-dependencias.sh"
"$raiz/scripts/compilar.sh"
. "$raiz/scripts/ambiente-navegador.sh"
exec "${PASTA_BUILD:-$raiz/build}/app/torvelina"

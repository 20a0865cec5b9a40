#!/usr/bin/env python3
"""A release build cannot be configured without the publisher's page key.

    pacote_sem_chave_test.py FONTE GERADOR

Configures FONTE, each time in a new folder, as the Debian package, the macOS bundle and the
Windows installer (the windows-msvc preset's own settings, read from CMakePresets.json: that
preset runs only on Windows) are configured, without CHAVE_PUBLICA_PAGINA or with it empty. Each
must fail with the message that names the setting and how to make the key.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

fonte, gerador = sys.argv[1], sys.argv[2]


def preset_windows():
    """The -D settings `cmake --preset windows-msvc` gives, $env{...} left empty as when unset."""
    with open(os.path.join(fonte, "CMakePresets.json")) as f:
        presets = json.load(f)["configurePresets"]
    preset = next(p for p in presets if p["name"] == "windows-msvc")
    definicoes = []
    for nome, valor in preset["cacheVariables"].items():
        valor = re.sub(r"\$env\{[^}]*\}", "", valor.replace("${sourceDir}", fonte))
        definicoes.append("-D%s=%s" % (nome, valor))
    return definicoes


casos = {
    "pacote Debian": ["-DEMPACOTADO=ON", "-DCMAKE_BUILD_TYPE=Release",
                      "-DCMAKE_INSTALL_PREFIX=/usr", "-DBUILD_TESTING=OFF"],
    "pacote macOS": ["-DEMPACOTADO=ON", "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF",
                     "-DCMAKE_OSX_DEPLOYMENT_TARGET=11.0"],
    "instalador Windows (preset windows-msvc)": preset_windows(),
    "pacote com a chave vazia": ["-DEMPACOTADO=ON", "-DCHAVE_PUBLICA_PAGINA="],
}
# What the message must say, whatever line breaks CMake puts in it.
esperados = ["CHAVE_PUBLICA_PAGINA is empty", "EMPACOTADO=ON",
             "-DCHAVE_PUBLICA_PAGINA=<public key>",
             "torvelina-publicar chave <folder>",
             'docs/atualizacoes.md, "Publishing a release"']

falhas = 0
for nome, definicoes in casos.items():
    with tempfile.TemporaryDirectory() as pasta:
        r = subprocess.run(["cmake", "-S", fonte, "-B", pasta, "-G", gerador] + definicoes,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    saida = " ".join(r.stdout.split())
    faltando = [e for e in esperados if e not in saida]
    if r.returncode == 0 or faltando:
        falhas += 1
        print("FALHOU %s: status %d, faltando %s\n%s" % (nome, r.returncode, faltando, r.stdout))
    else:
        print("ok     %s: recusado sem a chave" % nome)
sys.exit(1 if falhas else 0)

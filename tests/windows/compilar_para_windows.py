#!/usr/bin/env python3
"""Every source of the Windows program through mingw-w64's compiler front end, here.

    compilar_para_windows.py FONTE PASTA GERADOR PREFIXO_CMAKE [-D VAR=VALOR]... [--antes ALVO]...

Configures FONTE for Windows in PASTA (toolchain mingw_posix.cmake beside this file, the -D
settings added), so that CMake itself chooses each target's sources (every if(WIN32)),
definitions, include folders and flags, and reports them through its file API. Then builds the
targets named by --antes in that tree (what the build generates and the compiles read: the icon
for the resource scripts), and
runs g++ -fsyntax-only on every C++ source and windres on every resource script, two at a time.
Any error fails, naming the file and line; generated sources (moc's) are left out.

A C++ source whose preprocessed text and command passed before (verificados.txt in PASTA) is
not parsed again: the preprocessor takes a tenth of the parse, and the text it gives is all the
compiler reads.
"""
import hashlib
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile
import time

AQUI = os.path.dirname(os.path.abspath(__file__))


def falhar(mensagem, saida=""):
    if saida:
        sys.stderr.write(saida if saida.endswith("\n") else saida + "\n")
    sys.stderr.write("FALHA: " + mensagem + "\n")
    sys.exit(1)


def executar(comando, **opcoes):
    # UTF-8, so that the compiler quotes accented source lines as they are written.
    return subprocess.run(comando, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          env=dict(os.environ, LC_ALL="C.UTF-8"), **opcoes)


def configurar(fonte, pasta, gerador, prefixo, definicoes):
    consulta = os.path.join(pasta, ".cmake", "api", "v1", "query", "client-compilacao-windows")
    os.makedirs(consulta, exist_ok=True)
    with open(os.path.join(consulta, "query.json"), "w") as f:
        json.dump({"requests": [{"kind": "codemodel", "version": 2},
                                {"kind": "toolchains", "version": 1}]}, f)
    r = executar(["cmake", "-S", fonte, "-B", pasta, "-G", gerador,
                  "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(AQUI, "mingw_posix.cmake"),
                  "-DCMAKE_PREFIX_PATH=" + prefixo, "-DBUILD_TESTING=OFF"]
                 + ["-D" + d for d in definicoes])
    if r.returncode != 0:
        falhar("a configuração para Windows falhou", r.stdout)


def ler_resposta(pasta):
    resposta = os.path.join(pasta, ".cmake", "api", "v1", "reply")
    indices = sorted(n for n in os.listdir(resposta) if n.startswith("index-"))
    with open(os.path.join(resposta, indices[-1])) as f:
        indice = json.load(f)["reply"]["client-compilacao-windows"]["query.json"]["responses"]
    arquivos = {r["kind"]: r["jsonFile"] for r in indice}

    def ler(nome):
        with open(os.path.join(resposta, nome)) as f:
            return json.load(f)

    return ler, ler(arquivos["codemodel"]), ler(arquivos["toolchains"])


def comandos(ler, modelo, ferramentas, saidas):
    """(file, command) for every source CMake compiles for Windows, with the target's options."""
    compiladores = {t["language"]: t["compiler"]["path"] for t in ferramentas["toolchains"]}
    fonte = modelo["paths"]["source"]
    vistos = set()
    lista = []
    for configuracao in modelo["configurations"]:
        for referencia in configuracao["targets"]:
            alvo = ler(referencia["jsonFile"])
            for fonte_alvo in alvo.get("sources", []):
                if fonte_alvo.get("isGenerated") or "compileGroupIndex" not in fonte_alvo:
                    continue
                grupo = alvo["compileGroups"][fonte_alvo["compileGroupIndex"]]
                caminho = os.path.join(fonte, fonte_alvo["path"])
                definicoes = ["-D" + d["define"] for d in grupo.get("defines", [])]
                fragmentos = [f["fragment"] for f in grupo.get("compileCommandFragments", [])]
                if grupo["language"] == "CXX":
                    pastas = []
                    for p in grupo.get("includes", []):
                        pastas += ["-isystem" if p.get("isSystem") else "-I", p["path"]]
                    comando = ([compiladores["CXX"]] + definicoes + pastas
                               + " ".join(fragmentos).split() + ["-fsyntax-only", caminho])
                elif grupo["language"] == "RC":
                    pastas = ["-I" + p["path"] for p in grupo.get("includes", [])]
                    saida = os.path.join(saidas, "%d.res" % len(lista))
                    comando = ([compiladores["RC"], "-O", "coff"] + definicoes + pastas
                               + " ".join(fragmentos).split() + [caminho, saida])
                else:
                    falhar("%s: linguagem %s sem verificação" % (caminho, grupo["language"]))
                chave = tuple(comando[:-1] if grupo["language"] == "RC" else comando)
                if chave not in vistos:
                    vistos.add(chave)
                    lista.append((caminho, comando))
    return lista


def main():
    argumentos = argparse.ArgumentParser()
    for nome in ("fonte", "pasta", "gerador", "prefixo"):
        argumentos.add_argument(nome)
    argumentos.add_argument("-D", dest="definicoes", action="append", default=[])
    argumentos.add_argument("--antes", action="append", default=[])
    a = argumentos.parse_args()
    fonte, pasta = a.fonte, a.pasta
    inicio = time.monotonic()
    configurar(fonte, pasta, a.gerador, a.prefixo, a.definicoes)
    for alvo in a.antes:
        r = executar(["cmake", "--build", pasta, "--target", alvo])
        if r.returncode != 0:
            falhar("o alvo %s não foi feito na árvore para Windows" % alvo, r.stdout)
    configurado = time.monotonic()
    ler, modelo, ferramentas = ler_resposta(pasta)
    with tempfile.TemporaryDirectory() as saidas:
        lista = comandos(ler, modelo, ferramentas, saidas)
        if not lista:
            falhar("a configuração para Windows não listou nenhum fonte")
        arquivo_verificados = os.path.join(pasta, "verificados.txt")
        verificados = set()
        if os.path.exists(arquivo_verificados):
            with open(arquivo_verificados) as f:
                verificados = set(f.read().split())

        def verificar(item):
            caminho, comando = item
            marca = None
            if comando[-2] == "-fsyntax-only":
                texto = subprocess.run(comando[:-2] + ["-E", comando[-1]], cwd=pasta,
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                if texto.returncode == 0:
                    marca = hashlib.sha256("\0".join(comando).encode() + b"\0"
                                           + texto.stdout).hexdigest()
                    if marca in verificados:
                        return caminho, None, marca
            return caminho, executar(comando, cwd=pasta), marca

        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as grupo:
            resultados = list(grupo.map(verificar, lista))
        with open(arquivo_verificados, "w") as f:
            f.writelines(marca + "\n" for _, r, marca in resultados
                         if marca and (r is None or r.returncode == 0))
    erros = []
    for caminho, r, _ in resultados:
        relativo = os.path.relpath(caminho, fonte)
        if r is not None and r.returncode != 0:
            sys.stderr.write(r.stdout)
            # "file:line:col: error: ..." from g++, "windres: file:line: syntax error" from windres.
            locais = [m.groups() for linha in r.stdout.splitlines() if "error" in linha
                      for m in [re.search(r"([^\s:]+):(\d+):", linha)] if m]
            if locais:
                erros += ["%s:%s" % (os.path.relpath(a, fonte) if os.path.isabs(a) else a, linha)
                          for a, linha in locais]
            else:
                erros.append(relativo)
    print("%d fontes para Windows (%d C++, %d recursos; %d já verificados sem mudança): "
          "configuração %.1f s, compilação %.1f s"
          % (len(lista), sum(1 for c, _ in lista if not c.endswith(".rc")),
             sum(1 for c, _ in lista if c.endswith(".rc")),
             sum(1 for _, r, _ in resultados if r is None), configurado - inicio,
             time.monotonic() - configurado))
    if erros:
        falhar("não compila para Windows:\n  " + "\n  ".join(dict.fromkeys(erros)))


if __name__ == "__main__":
    main()

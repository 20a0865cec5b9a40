#!/usr/bin/env python3
"""Every source of the Windows program through mingw-w64's compiler front end, here.

    compilar_para_windows.py FONTE PASTA GERADOR PREFIXO_CMAKE [-D VAR=VALOR]... [--antes ALVO]...
                             [--nativos compile_commands.json]

Configures FONTE for Windows in PASTA (toolchain mingw_posix.cmake beside this file, the -D
settings added), so that CMake itself chooses each target's sources (every if(WIN32)),
definitions, include folders and flags, and reports them through its file API. Then builds the
targets named by --antes in that tree (what the build generates and the compiles read: the icon
for the resource scripts), and
runs g++ -fsyntax-only on every C++ source and windres on every resource script, two at a time.
Any error fails, naming the file and line; generated sources (moc's) are left out.

The library headers that most sources include (cabecalhos_comuns.h beside this file) are parsed
once for each set of options, into a precompiled header that every source of that set reads
first, provided this machine's own build compiles that source too (--nativos: its compile
commands): that build, without the precompiled header, shows the source includes what it uses.
A source compiled only for Windows is parsed as it is.

A C++ source whose preprocessed text and command passed before (verificados.txt in PASTA) is
not parsed again: the text the preprocessor gives is all the compiler reads, and it costs a
tenth of the parse (the precompiled header stands in it as its own mark).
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
    """(file, options, command) for every source CMake compiles for Windows, with the target's
    options; options (the command without the file) is None for a resource script."""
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
                    opcoes = ([compiladores["CXX"]] + definicoes + pastas
                              + " ".join(fragmentos).split())
                    comando = opcoes + ["-fsyntax-only", caminho]
                elif grupo["language"] == "RC":
                    pastas = ["-I" + p["path"] for p in grupo.get("includes", [])]
                    saida = os.path.join(saidas, "%d.res" % len(lista))
                    opcoes = None
                    comando = ([compiladores["RC"], "-O", "coff"] + definicoes + pastas
                               + " ".join(fragmentos).split() + [caminho, saida])
                else:
                    falhar("%s: linguagem %s sem verificação" % (caminho, grupo["language"]))
                chave = tuple(comando[:-1] if grupo["language"] == "RC" else comando)
                if chave not in vistos:
                    vistos.add(chave)
                    lista.append((caminho, opcoes, comando))
    return lista


def cabecalhos_comuns(opcoes):
    """The lines of cabecalhos_comuns.h that these options can include: a library header only
    when one of their include folders has it (a library without a GUI has no Qt Widgets)."""
    pastas = [opcoes[i + 1] for i, o in enumerate(opcoes) if o in ("-I", "-isystem")]
    linhas = []
    with open(os.path.join(AQUI, "cabecalhos_comuns.h")) as f:
        for linha in f:
            m = re.match(r"#include <(.+)>", linha)
            if m and ("/" in m.group(1) or m.group(1)[0] == "Q") and not any(
                    os.path.isfile(os.path.join(p, m.group(1))) for p in pastas):
                continue
            if m:
                linhas.append(linha)
    return linhas


def preparar_pch(pasta, numero, opcoes):
    """Precompiles the common headers for these options in PASTA/pch/NUMERO, unless the one there
    was made from the same text and options. Returns (header, mark) or fails."""
    destino = os.path.join(pasta, "pch", str(numero))
    os.makedirs(destino, exist_ok=True)
    cabecalho = os.path.join(destino, "cabecalhos_comuns.h")
    texto = "#pragma once\n" + "".join(cabecalhos_comuns(opcoes))
    atual = None
    if os.path.exists(cabecalho):
        with open(cabecalho) as f:
            atual = f.read()
    if atual != texto:
        with open(cabecalho, "w") as f:
            f.write(texto)
    comando = opcoes + ["-x", "c++-header", cabecalho, "-o", cabecalho + ".gch"]
    r = subprocess.run(opcoes + ["-x", "c++-header", "-E", cabecalho], cwd=pasta,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if r.returncode != 0:
        falhar("os cabeçalhos comuns não compilam para Windows", r.stdout.decode(errors="replace"))
    marca = hashlib.sha256("\0".join(comando).encode() + b"\0" + r.stdout).hexdigest()
    arquivo_marca = cabecalho + ".marca"
    if os.path.exists(arquivo_marca) and os.path.exists(cabecalho + ".gch"):
        with open(arquivo_marca) as f:
            if f.read() == marca:
                return cabecalho, marca
    r = executar(comando, cwd=pasta)
    if r.returncode != 0:
        falhar("os cabeçalhos comuns não compilam para Windows", r.stdout)
    with open(arquivo_marca, "w") as f:
        f.write(marca)
    return cabecalho, marca


def com_pch(pasta, lista, nativos):
    """The list with a precompiled header read first by every C++ source of NATIVOS, one header
    for each set of options that two or more of them share; (file, command, header mark)."""
    grupos = {}
    for caminho, opcoes, _ in lista:
        if opcoes is not None and os.path.realpath(caminho) in nativos:
            grupos.setdefault(tuple(opcoes), []).append(caminho)
    compartilhadas = [list(o) for o, fontes in grupos.items() if len(fontes) >= 2]
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as grupo:
        feitos = list(grupo.map(lambda i: preparar_pch(pasta, i, compartilhadas[i]),
                                range(len(compartilhadas))))
    pch = {tuple(o): feito for o, feito in zip(compartilhadas, feitos)}
    resultado = []
    for caminho, opcoes, comando in lista:
        if opcoes is not None and tuple(opcoes) in pch and os.path.realpath(caminho) in nativos:
            cabecalho, marca = pch[tuple(opcoes)]
            resultado.append((caminho, opcoes + ["-Winvalid-pch", "-include", cabecalho,
                                                 "-fsyntax-only", caminho], marca))
        else:
            resultado.append((caminho, comando, ""))
    return resultado


def main():
    argumentos = argparse.ArgumentParser()
    for nome in ("fonte", "pasta", "gerador", "prefixo"):
        argumentos.add_argument(nome)
    argumentos.add_argument("-D", dest="definicoes", action="append", default=[])
    argumentos.add_argument("--antes", action="append", default=[])
    argumentos.add_argument("--nativos")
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
        nativos = set()
        if a.nativos:
            with open(a.nativos) as f:
                nativos = {os.path.realpath(os.path.join(e["directory"], e["file"]))
                           for e in json.load(f)}
        lista = com_pch(pasta, lista, nativos)
        arquivo_verificados = os.path.join(pasta, "verificados.txt")
        verificados = set()
        if os.path.exists(arquivo_verificados):
            with open(arquivo_verificados) as f:
                verificados = set(f.read().split())

        def verificar(item):
            caminho, comando, marca_pch = item
            marca = None
            if comando[-2] == "-fsyntax-only":
                # With a precompiled header, the text names it instead of repeating it.
                texto = subprocess.run(comando[:-2] + ["-E", "-fpch-preprocess", comando[-1]],
                                       cwd=pasta, stdout=subprocess.PIPE,
                                       stderr=subprocess.DEVNULL)
                if texto.returncode == 0:
                    marca = hashlib.sha256("\0".join(comando + [marca_pch]).encode() + b"\0"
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
    sem_pch = [os.path.relpath(c, fonte) for c, _, m in lista if not m and not c.endswith(".rc")]
    # g++ says so (-Winvalid-pch) when it cannot use a precompiled header: the source was then
    # parsed whole, correct but slow.
    recusado = [os.path.relpath(c, fonte) for c, r, _ in resultados
                if r is not None and r.returncode == 0 and ".gch" in r.stdout]
    if recusado:
        print("cabeçalho pré-compilado recusado em: " + " ".join(recusado))
    print("%d fontes para Windows (%d C++, %d recursos; %d já verificados sem mudança; "
          "sem cabeçalho pré-compilado: %s): configuração %.1f s, compilação %.1f s"
          % (len(lista), sum(1 for c, _, _ in lista if not c.endswith(".rc")),
             sum(1 for c, _, _ in lista if c.endswith(".rc")),
             sum(1 for _, r, _ in resultados if r is None),
             " ".join(sem_pch) or "nenhum", configurado - inicio,
             time.monotonic() - configurado))
    if erros:
        falhar("não compila para Windows:\n  " + "\n  ".join(dict.fromkeys(erros)))


if __name__ == "__main__":
    main()

// The removal of the program's folders on Windows (plain Win32) run under Wine: a self-checking
// program (GoogleTest does not build for mingw here) that prints one line per check and ends with
// status 0 only when every check passed.
//
//   testes_ligacoes.exe PASTA
//
// PASTA holds, made beforehand by the driver (Wine cannot make links itself): "Documentos" (the
// user's folder: contrato.pdf, Fotos/ferias.jpg), "ligacao" (a link to it), and "arvore" (the
// program's folder: a.txt, somente_leitura.txt read-only, sub/b.txt, and sub/ligada, a link to
// "Documentos").
//
// Measured under Wine 8: a link to a folder is a reparse point there, as a junction or a folder
// link is on Windows, but RemoveDirectoryW refuses to remove it (on Windows it removes the link
// and leaves its target as it is), so under Wine the links stay; what they lead to must stay
// untouched in both.
#include <windows.h>

#include <cstdio>
#include <string>

#include "backup/ligacoes_windows.h"

namespace {

int falhas = 0;

void checar(bool ok, const char* caso) {
    std::printf("%s %s\n", ok ? "ok     " : "FALHOU ", caso);
    std::fflush(stdout);
    if (!ok) ++falhas;
}

bool existe(const std::wstring& caminho) {
    return GetFileAttributesW(caminho.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    using torvelina::windows::apagar_arvore;
    using torvelina::windows::e_ligacao;
    const std::wstring pasta = argv[1];
    const std::wstring documentos = pasta + L"\\Documentos";
    const std::wstring arvore = pasta + L"\\arvore";
    const auto intactos = [&] {
        return existe(documentos + L"\\contrato.pdf") &&
               existe(documentos + L"\\Fotos\\ferias.jpg");
    };

    checar(e_ligacao(pasta + L"\\ligacao"), "a link to a folder is told as a link");
    checar(e_ligacao(arvore + L"\\sub\\ligada"), "a link below a folder is told as a link");
    checar(!e_ligacao(arvore) && !e_ligacao(arvore + L"\\a.txt") && !e_ligacao(pasta + L"\\nada"),
           "a folder, a file and nothing are not links");
    checar(intactos(), "the user's folder is there to begin with");

    const bool tudo = apagar_arvore(pasta + L"\\ligacao");
    checar(intactos(), "removing a link leaves what it leads to untouched");
    checar(tudo == !existe(pasta + L"\\ligacao"), "the link gone exactly when it says so");

    const bool arvore_toda = apagar_arvore(arvore);
    checar(intactos(), "removing a tree leaves what a link below it leads to untouched");
    checar(!existe(arvore + L"\\a.txt") && !existe(arvore + L"\\somente_leitura.txt") &&
               !existe(arvore + L"\\sub\\b.txt"),
           "every file of the tree is removed, a read-only one too");
    checar(arvore_toda == !existe(arvore), "the tree gone exactly when it says so");
    checar(apagar_arvore(pasta + L"\\nada"), "nothing to remove is all removed");

    std::printf("%d falha(s)\n", falhas);
    return falhas == 0 ? 0 : 1;
}

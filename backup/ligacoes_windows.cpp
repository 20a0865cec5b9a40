#include "backup/ligacoes_windows.h"

#include <windows.h>

namespace torvelina::windows {

bool e_ligacao(const std::wstring& caminho) {
    const DWORD atributos = GetFileAttributesW(caminho.c_str());
    return atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Our own walk: QDir::removeRecursively enters a junction (Qt counts only symbolic links as
// links), and mingw's std::filesystem::remove_all deleted the folder a link led to (under Wine).
bool apagar_arvore(const std::wstring& caminho) {
    const DWORD atributos = GetFileAttributesW(caminho.c_str());
    if (atributos == INVALID_FILE_ATTRIBUTES) {
        const DWORD erro = GetLastError();
        return erro == ERROR_FILE_NOT_FOUND || erro == ERROR_PATH_NOT_FOUND;
    }
    const bool ligacao = atributos & FILE_ATTRIBUTE_REPARSE_POINT;
    // Never on a link: what that changes may be its target's.
    if ((atributos & FILE_ATTRIBUTE_READONLY) && !ligacao)
        SetFileAttributesW(caminho.c_str(), atributos & ~DWORD(FILE_ATTRIBUTE_READONLY));
    if (!(atributos & FILE_ATTRIBUTE_DIRECTORY)) return DeleteFileW(caminho.c_str());
    // A junction or a folder link: the link alone, even when what it leads to is not empty.
    if (ligacao) return RemoveDirectoryW(caminho.c_str());
    bool tudo = true;
    WIN32_FIND_DATAW item;
    const HANDLE busca = FindFirstFileExW((caminho + L"\\*").c_str(), FindExInfoBasic, &item,
                                          FindExSearchNameMatch, nullptr, 0);
    if (busca != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring nome = item.cFileName;
            if (nome != L"." && nome != L"..") tudo = apagar_arvore(caminho + L"\\" + nome) && tudo;
        } while (FindNextFileW(busca, &item));
        FindClose(busca);
    }
    return RemoveDirectoryW(caminho.c_str()) && tudo;
}

}  // namespace torvelina::windows

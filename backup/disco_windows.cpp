#include <windows.h>

#include <QDir>
#include <stdexcept>
#include <string>

#include "backup/disco.h"

namespace torvelina {

void forcar_ao_disco(const QString& caminho) {
    // FlushFileBuffers needs a handle opened for writing; nothing is written through it.
    const std::wstring nome = QDir::toNativeSeparators(caminho).toStdWString();
    HANDLE h = CreateFileW(nome.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const BOOL feito = h != INVALID_HANDLE_VALUE && FlushFileBuffers(h);
    const DWORD erro = GetLastError();
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (!feito)
        throw std::runtime_error("não foi possível gravar no disco " + caminho.toStdString() +
                                 ": erro " + std::to_string(erro));
}

void forcar_pasta_ao_disco(const QString&) {
    // NTFS journals its folders' entries itself, and Windows offers no flush of a folder.
}

}  // namespace torvelina

#include <windows.h>

#include <QDir>
#include <QString>
#include <stdexcept>

#include "update/substituir.h"

namespace torvelina {

namespace {

std::runtime_error falha(const char* o_que, const QString& caminho) {
    const DWORD codigo = GetLastError();
    wchar_t* texto = nullptr;
    FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, codigo, 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
    const QString descricao =
        texto ? QString::fromWCharArray(texto).trimmed() : QString::number(codigo);
    LocalFree(texto);
    return std::runtime_error(std::string(o_que) + " " + caminho.toStdString() + ": " +
                              descricao.toStdString());
}

std::wstring nativo(const QString& caminho) {
    return QDir::toNativeSeparators(caminho).toStdWString();
}

}  // namespace

void substituir_arquivo(const QString& de, const QString& para) {
    const std::wstring origem = nativo(de);
    HANDLE h = CreateFileW(origem.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw falha("não foi possível abrir", de);
    const BOOL sincronizado = FlushFileBuffers(h);
    const DWORD erro = GetLastError();
    CloseHandle(h);
    SetLastError(erro);
    if (!sincronizado) throw falha("não foi possível gravar no disco", de);
    // QFile::rename will not replace an existing file; MoveFileEx does, in one step.
    if (!MoveFileExW(origem.c_str(), nativo(para).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw falha("não foi possível substituir", para);
}

}  // namespace torvelina

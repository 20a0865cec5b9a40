#include "update/substituir_windows.h"

#include <windows.h>

#include <stdexcept>

#include "update/erros_windows.h"

namespace torvelina::windows {

namespace {

std::runtime_error falha(const char* o_que, const std::wstring& caminho, DWORD codigo) {
    return std::runtime_error(std::string(o_que) + " " + utf8(caminho) + ": " +
                              descricao_erro(codigo));
}

// Errors another process's open handle causes; they pass when it closes the file.
bool preso_por_outro(DWORD codigo) {
    return codigo == ERROR_SHARING_VIOLATION || codigo == ERROR_LOCK_VIOLATION ||
           codigo == ERROR_ACCESS_DENIED;
}

// How one attempt ended: ERROR_SUCCESS, or the error with the step and the file it concerns.
struct Tentativa {
    DWORD codigo = ERROR_SUCCESS;
    const char* o_que = "";
    const std::wstring* caminho = nullptr;
};

Tentativa tentar(const std::wstring& de, const std::wstring& para) {
    HANDLE h = CreateFileW(de.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {GetLastError(), "não foi possível abrir", &de};
    const BOOL sincronizado = FlushFileBuffers(h);
    const DWORD erro = GetLastError();
    CloseHandle(h);
    if (!sincronizado) return {erro, "não foi possível gravar no disco", &de};
    if (!MoveFileExW(de.c_str(), para.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {GetLastError(), "não foi possível substituir", &para};
    return {};
}

}  // namespace

void substituir_arquivo(const std::wstring& de, const std::wstring& para) {
    // Scanners usually let go of a file within a second; a file still held after three is held
    // for good, and the caller reports it.
    const ULONGLONG limite = GetTickCount64() + 3000;
    for (;;) {
        const Tentativa t = tentar(de, para);
        if (t.codigo == ERROR_SUCCESS) return;
        if (!preso_por_outro(t.codigo) || GetTickCount64() >= limite)
            throw falha(t.o_que, *t.caminho, t.codigo);
        Sleep(100);
    }
}

}  // namespace torvelina::windows

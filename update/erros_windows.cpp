#include "update/erros_windows.h"

#include <windows.h>

#include <cstdio>

namespace torvelina::windows {

std::string utf8(const std::wstring& texto) {
    if (texto.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, texto.data(), int(texto.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string saida(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, texto.data(), int(texto.size()), saida.data(), n, nullptr,
                            nullptr);
    return saida;
}

std::string descricao_erro(unsigned long codigo) {
    wchar_t* texto = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(codigo), 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
    std::wstring mensagem = n && texto ? std::wstring(texto, n) : std::wstring();
    if (texto) LocalFree(texto);
    while (!mensagem.empty() && (mensagem.back() == L'\r' || mensagem.back() == L'\n' ||
                                 mensagem.back() == L' ' || mensagem.back() == L'.'))
        mensagem.pop_back();
    char hex[16];
    std::snprintf(hex, sizeof(hex), "0x%08lX", codigo);
    return mensagem.empty() ? std::string("erro ") + hex : utf8(mensagem) + " (" + hex + ")";
}

}  // namespace torvelina::windows

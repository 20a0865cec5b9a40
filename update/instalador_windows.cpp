#include "update/instalador_windows.h"

// clang-format off
#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>
// clang-format on

#include <cstdio>
#include <stdexcept>

#include "update/instalador_linha.h"

namespace torvelina::windows {

namespace {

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

// The system's own description of an error code (in the system's language).
std::string descricao_erro(DWORD codigo) {
    wchar_t* texto = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, codigo, 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
    std::wstring mensagem = n && texto ? std::wstring(texto, n) : std::wstring();
    if (texto) LocalFree(texto);
    while (!mensagem.empty() && (mensagem.back() == L'\r' || mensagem.back() == L'\n' ||
                                 mensagem.back() == L' ' || mensagem.back() == L'.'))
        mensagem.pop_back();
    char hex[16];
    std::snprintf(hex, sizeof(hex), "0x%08lX", static_cast<unsigned long>(codigo));
    return mensagem.empty() ? std::string("erro ") + hex : utf8(mensagem) + " (" + hex + ")";
}

// The simple display name (usually the CN) of the certificate that signed the checked file.
std::wstring nome_do_signatario(HANDLE estado) {
    CRYPT_PROVIDER_DATA* dados = WTHelperProvDataFromStateData(estado);
    CRYPT_PROVIDER_SGNR* signatario =
        dados ? WTHelperGetProvSignerFromChain(dados, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* certificado =
        signatario ? WTHelperGetProvCertFromChain(signatario, 0) : nullptr;
    if (!certificado || !certificado->pCert) return {};
    const DWORD n = CertGetNameStringW(certificado->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0,
                                       nullptr, nullptr, 0);
    if (n <= 1) return {};
    std::wstring nome(n, L'\0');
    CertGetNameStringW(certificado->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nome.data(),
                       n);
    nome.resize(n - 1);
    return nome;
}

}  // namespace

void verificar_assinatura(const std::wstring& arquivo, const std::wstring& editor) {
    WINTRUST_FILE_INFO info_arquivo{};
    info_arquivo.cbStruct = sizeof(info_arquivo);
    info_arquivo.pcwszFilePath = arquivo.c_str();

    WINTRUST_DATA dados{};
    dados.cbStruct = sizeof(dados);
    dados.dwUIChoice = WTD_UI_NONE;
    // A revoked publisher certificate must be refused; the root itself is trusted as installed.
    dados.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    dados.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;
    dados.dwUnionChoice = WTD_CHOICE_FILE;
    dados.pFile = &info_arquivo;
    dados.dwStateAction = WTD_STATEACTION_VERIFY;

    GUID acao = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG resultado = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &acao, &dados);
    std::wstring nome;
    if (resultado == ERROR_SUCCESS) nome = nome_do_signatario(dados.hWVTStateData);
    dados.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &acao, &dados);

    if (resultado == TRUST_E_NOSIGNATURE || resultado == TRUST_E_SUBJECT_FORM_UNKNOWN ||
        resultado == TRUST_E_PROVIDER_UNKNOWN)
        throw std::runtime_error("o arquivo não tem assinatura digital");
    if (resultado != ERROR_SUCCESS)
        throw std::runtime_error("a assinatura digital não é válida ou não é confiável: " +
                                 descricao_erro(DWORD(resultado)));
    if (nome != editor)
        throw std::runtime_error("foi assinado por \"" + utf8(nome) + "\", não por \"" +
                                 utf8(editor) + "\"");
}

void iniciar_destacado(const std::wstring& exe, const std::vector<std::wstring>& args) {
    // CreateProcessW may write into the command line, so it gets a buffer of its own.
    std::wstring linha = linha_de_comando(exe, args);
    STARTUPINFOW inicio{};
    inicio.cb = sizeof(inicio);
    PROCESS_INFORMATION processo{};
    if (!CreateProcessW(exe.c_str(), linha.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS,
                        nullptr, nullptr, &inicio, &processo))
        throw std::runtime_error("não foi possível iniciar o instalador: " +
                                 descricao_erro(GetLastError()));
    CloseHandle(processo.hThread);
    CloseHandle(processo.hProcess);
}

}  // namespace torvelina::windows

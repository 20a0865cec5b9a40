#include "update/instalador_windows.h"

// clang-format off
#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>
// clang-format on

#include <stdexcept>
#include <utility>

#include "update/erros_windows.h"
#include "update/instalador_linha.h"

namespace torvelina::windows {

namespace {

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

// Whether `caminho` names the file open at `h` (same volume, same file number).
bool mesmo_arquivo(HANDLE h, const std::wstring& caminho) {
    // Reading attributes needs no share: the hold never refuses this open.
    HANDLE outro = CreateFileW(caminho.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (outro == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    const bool lidos = GetFileInformationByHandle(h, &a) && GetFileInformationByHandle(outro, &b);
    CloseHandle(outro);
    return lidos && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// The revocation status could not be obtained (no server reachable, no cached list): this says
// nothing about the certificate having been revoked.
bool revogacao_indisponivel(long resultado) {
    return resultado == CERT_E_REVOCATION_FAILURE || resultado == CRYPT_E_REVOCATION_OFFLINE ||
           resultado == CRYPT_E_NO_REVOCATION_CHECK;
}

}  // namespace

InstaladorPreso::InstaladorPreso(std::wstring caminho)
    : caminho_(std::move(caminho)),
      // Others may read it (the system starting it, a scanner), nothing more.
      handle_(CreateFileW(caminho_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr)) {
    if (handle_ == INVALID_HANDLE_VALUE)
        throw std::runtime_error("não foi possível abrir o instalador " + utf8(caminho_) + ": " +
                                 descricao_erro(GetLastError()));
}

InstaladorPreso::~InstaladorPreso() {
    CloseHandle(handle_);
}

Confianca consultar_confianca(const InstaladorPreso& arquivo, bool revogacao) {
    WINTRUST_FILE_INFO info_arquivo{};
    info_arquivo.cbStruct = sizeof(info_arquivo);
    info_arquivo.pcwszFilePath = arquivo.caminho().c_str();
    // The bytes are read through the held handle, never reopened by name.
    info_arquivo.hFile = arquivo.handle();

    WINTRUST_DATA dados{};
    dados.cbStruct = sizeof(dados);
    dados.dwUIChoice = WTD_UI_NONE;
    // The root itself is trusted as installed; every certificate below it is checked.
    dados.fdwRevocationChecks = revogacao ? WTD_REVOKE_WHOLECHAIN : WTD_REVOKE_NONE;
    dados.dwProvFlags = revogacao ? WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT : 0;
    dados.dwUnionChoice = WTD_CHOICE_FILE;
    dados.pFile = &info_arquivo;
    dados.dwStateAction = WTD_STATEACTION_VERIFY;

    GUID acao = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    Confianca resposta;
    resposta.resultado = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &acao, &dados);
    if (resposta.resultado == ERROR_SUCCESS)
        resposta.signatario = nome_do_signatario(dados.hWVTStateData);
    dados.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &acao, &dados);
    return resposta;
}

void verificar_assinatura(const InstaladorPreso& arquivo, const std::wstring& editor,
                          const std::function<Confianca(const InstaladorPreso&, bool)>& consultar) {
    Confianca resposta = consultar(arquivo, true);
    // A revoked certificate is always refused. A clinic behind a strict firewall never reaches
    // the revocation servers, and refusing then would block every update for good: when the
    // status is only unavailable, the same check without revocation (signature, digest, chain)
    // decides.
    if (revogacao_indisponivel(resposta.resultado)) resposta = consultar(arquivo, false);

    const long r = resposta.resultado;
    if (r == TRUST_E_NOSIGNATURE || r == TRUST_E_SUBJECT_FORM_UNKNOWN ||
        r == TRUST_E_PROVIDER_UNKNOWN)
        throw std::runtime_error("o arquivo não tem assinatura digital");
    if (r == CERT_E_REVOKED || r == CRYPT_E_REVOKED)
        throw std::runtime_error("o certificado da assinatura digital foi revogado: " +
                                 descricao_erro(DWORD(r)));
    if (r != ERROR_SUCCESS)
        throw std::runtime_error("a assinatura digital não é válida ou não é confiável: " +
                                 descricao_erro(DWORD(r)));
    if (resposta.signatario != editor)
        throw std::runtime_error("foi assinado por \"" + utf8(resposta.signatario) +
                                 "\", não por \"" + utf8(editor) + "\"");
}

void iniciar_destacado(const InstaladorPreso& exe, const std::vector<std::wstring>& args) {
    // The system starts a program by name only. Held, the file itself cannot change or leave
    // its name; this catches its folder being swapped under it while it was checked.
    if (!mesmo_arquivo(exe.handle(), exe.caminho()))
        throw std::runtime_error(
            "não foi possível iniciar o instalador: o arquivo verificado foi trocado ou mudou de "
            "pasta");
    // CreateProcessW may write into the command line, so it gets a buffer of its own.
    std::wstring linha = linha_de_comando(exe.caminho(), args);
    STARTUPINFOW inicio{};
    inicio.cb = sizeof(inicio);
    PROCESS_INFORMATION processo{};
    if (!CreateProcessW(exe.caminho().c_str(), linha.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS, nullptr, nullptr, &inicio, &processo))
        throw std::runtime_error("não foi possível iniciar o instalador: " +
                                 descricao_erro(GetLastError()));
    CloseHandle(processo.hThread);
    CloseHandle(processo.hProcess);
}

}  // namespace torvelina::windows

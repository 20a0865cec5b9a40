#pragma once

// The installer's Windows operations in plain Win32, free of Qt. Failures raise
// std::runtime_error with a UTF-8 description. Any thread may call these.
#include <functional>
#include <string>
#include <vector>

namespace torvelina::windows {

// The downloaded installer, held open for reading and sharing only reading for as long as this
// object lives: no other process can write to it, delete it, move it or move another file over
// it meanwhile, so the file whose signature is checked is the file that is started. Raises
// std::runtime_error naming the file when it cannot be opened. One thread at a time.
class InstaladorPreso {
  public:
    explicit InstaladorPreso(std::wstring caminho);
    ~InstaladorPreso();
    InstaladorPreso(const InstaladorPreso&) = delete;
    InstaladorPreso& operator=(const InstaladorPreso&) = delete;

    const std::wstring& caminho() const { return caminho_; }
    // The system's HANDLE, readable; valid while this object lives.
    void* handle() const { return handle_; }

  private:
    std::wstring caminho_;
    void* handle_;
};

// What the system answered about a file's signature: WinVerifyTrust's result and, when it is
// ERROR_SUCCESS, the simple name (usually the CN) of the certificate that signed the file.
struct Confianca {
    long resultado = 0;
    std::wstring signatario;
};

// Asks WinVerifyTrust whether the held file's Authenticode signature is valid and its chain
// trusted, reading the file through its handle, also checking the revocation status of every
// certificate below the root when `revogacao`. Never fails: the answer is in `resultado`.
Confianca consultar_confianca(const InstaladorPreso& arquivo, bool revogacao);

// Accepts the held file only when its Authenticode signature is valid and trusted and the signing
// certificate's name is exactly `editor`. A revoked certificate is refused; when the revocation
// status cannot be obtained at all, the rest of the check decides. `consultar` is the system's
// answer (a test may stand in for it).
void verificar_assinatura(
    const InstaladorPreso& arquivo, const std::wstring& editor,
    const std::function<Confianca(const InstaladorPreso&, bool)>& consultar = consultar_confianca);

// Starts the held file with `args` as a detached process (DETACHED_PROCESS) that inherits no
// handles, without waiting for it. Starts nothing, raising std::runtime_error, when its path no
// longer names the held file (its folder moved away and another put in its place).
void iniciar_destacado(const InstaladorPreso& exe, const std::vector<std::wstring>& args);

}  // namespace torvelina::windows

#pragma once

// The installer's Windows operations in plain Win32, free of Qt. Failures raise
// std::runtime_error with a UTF-8 description. Any thread may call these.
#include <functional>
#include <string>
#include <vector>

namespace torvelina::windows {

// What the system answered about a file's signature: WinVerifyTrust's result and, when it is
// ERROR_SUCCESS, the simple name (usually the CN) of the certificate that signed the file.
struct Confianca {
    long resultado = 0;
    std::wstring signatario;
};

// Asks WinVerifyTrust whether `arquivo`'s Authenticode signature is valid and its chain trusted,
// also checking the revocation status of every certificate below the root when `revogacao`.
// Never fails: the answer is in `resultado`.
Confianca consultar_confianca(const std::wstring& arquivo, bool revogacao);

// Accepts `arquivo` only when its Authenticode signature is valid and trusted and the signing
// certificate's name is exactly `editor`. A revoked certificate is refused; when the revocation
// status cannot be obtained at all, the rest of the check decides. `consultar` is the system's
// answer (a test may stand in for it).
void verificar_assinatura(
    const std::wstring& arquivo, const std::wstring& editor,
    const std::function<Confianca(const std::wstring&, bool)>& consultar = consultar_confianca);

// Starts `exe` with `args` as a detached process (DETACHED_PROCESS) that inherits no handles,
// without waiting for it.
void iniciar_destacado(const std::wstring& exe, const std::vector<std::wstring>& args);

}  // namespace torvelina::windows

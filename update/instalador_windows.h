#pragma once

// The installer's Windows operations in plain Win32, free of Qt. Failures raise
// std::runtime_error with a UTF-8 description.
#include <string>
#include <vector>

namespace torvelina::windows {

// Accepts `arquivo` only when its Authenticode signature is valid and trusted (certificate chain
// and revocation checked) and the signing certificate's name is exactly `editor`.
void verificar_assinatura(const std::wstring& arquivo, const std::wstring& editor);

// Starts `exe` with `args` as a detached process (DETACHED_PROCESS) that inherits no handles,
// without waiting for it.
void iniciar_destacado(const std::wstring& exe, const std::vector<std::wstring>& args);

}  // namespace torvelina::windows

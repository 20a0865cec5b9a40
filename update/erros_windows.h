#pragma once

// Texts of Windows errors for the plain Win32 code, free of Qt. Any thread may call these.
#include <string>

namespace torvelina::windows {

// `texto` in UTF-8; an empty text for an empty one.
std::string utf8(const std::wstring& texto);

// The system's own description of the error `codigo` (in the system's language) followed by the
// code in hexadecimal, or "erro 0x…" when the system has none. Never fails.
std::string descricao_erro(unsigned long codigo);

}  // namespace torvelina::windows

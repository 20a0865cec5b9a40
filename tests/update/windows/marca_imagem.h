#pragma once

// What tells two builds of the same program apart once one of them runs: the checksum in its PE
// header and the size of its code signature (zero when unsigned), both written by osslsigncode.
// The stand-in reads them from the image the system mapped for it, the test from the files it
// checked, so a match says which file really ran.
// clang-format off
#include <windows.h>
// clang-format on

#include <string>

namespace torvelina::teste {

// The mark of the PE image whose first byte (the DOS header) is at `inicio`: the file's bytes or
// a loaded module's base. The image must be a valid 64-bit PE.
inline std::wstring marca_imagem(const unsigned char* inicio) {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(inicio);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(inicio + dos->e_lfanew);
    return std::to_wstring(nt->OptionalHeader.CheckSum) + L"-" +
           std::to_wstring(nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_SECURITY].Size);
}

}  // namespace torvelina::teste

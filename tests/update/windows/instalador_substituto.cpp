// A stand-in for the publisher's installer, built for Windows: it writes down how it was started
// in "registro.txt" beside itself (its command line split as the C runtime splits it, whether it
// has a console, whether the handle named by TORVELINA_TESTE_HANDLE reached it, its process id,
// the mark of the image the system mapped for it), then waits until the test sets the event
// "Local\TorvelinaTesteLiberar", 30 s at most.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cwchar>
#include <string>

#include "tests/update/windows/marca_imagem.h"

namespace {

std::wstring variavel(const wchar_t* nome) {
    wchar_t valor[1024];
    const DWORD n = GetEnvironmentVariableW(nome, valor, 1024);
    return n > 0 && n < 1024 ? std::wstring(valor, n) : std::wstring();
}

bool mesmo_arquivo(HANDLE h, const std::wstring& caminho) {
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    if (!GetFileInformationByHandle(h, &a)) return false;
    HANDLE proprio = CreateFileW(caminho.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (proprio == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(proprio, &b);
    CloseHandle(proprio);
    return ok && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// Whether the starter's inheritable handle on the marker file is usable here as the same file.
bool recebeu_handle() {
    const std::wstring valor = variavel(L"TORVELINA_TESTE_HANDLE");
    if (valor.empty()) return false;
    HANDLE h =
        reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::wcstoull(valor.c_str(), nullptr, 16)));
    return mesmo_arquivo(h, variavel(L"TORVELINA_TESTE_HERDADO"));
}

}  // namespace

int wmain() {
    wchar_t exe[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    const std::wstring caminho(exe, n);
    const std::wstring pasta = caminho.substr(0, caminho.find_last_of(L'\\') + 1);

    std::wstring registro = L"linha=" + std::wstring(GetCommandLineW()) + L"\n";
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 0; argv && i < argc; ++i) registro += L"arg=" + std::wstring(argv[i]) + L"\n";
    LocalFree(argv);
    DWORD processos[8];
    const bool console = GetConsoleWindow() != nullptr || GetConsoleProcessList(processos, 8) > 0;
    registro += L"console=" + std::to_wstring(console) + L"\n";
    registro += L"herdado=" + std::to_wstring(recebeu_handle()) + L"\n";
    registro += L"pid=" + std::to_wstring(GetCurrentProcessId()) + L"\n";
    registro += L"imagem=" +
                torvelina::teste::marca_imagem(
                    reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr))) +
                L"\n";

    // Written aside and renamed, so the test never reads half a record.
    const std::wstring parcial = pasta + L"registro.parcial", final = pasta + L"registro.txt";
    HANDLE f = CreateFileW(parcial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD escritos = 0;
    WriteFile(f, registro.data(), DWORD(registro.size() * sizeof(wchar_t)), &escritos, nullptr);
    CloseHandle(f);
    MoveFileExW(parcial.c_str(), final.c_str(), MOVEFILE_REPLACE_EXISTING);

    HANDLE liberar = OpenEventW(SYNCHRONIZE, FALSE, L"Local\\TorvelinaTesteLiberar");
    if (liberar) WaitForSingleObject(liberar, 30000);
    return 0;
}

#include "update/instalador_linha.h"

namespace torvelina {

namespace {

// Windows has no quoting function of its own: this follows the parser's rules for backslashes,
// which only escape when they precede a quote.
void acrescentar_argumento(std::wstring& linha, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        linha += arg;
        return;
    }
    linha += L'"';
    std::size_t barras = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++barras;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote itself escaped.
        linha.append(c == L'"' ? barras * 2 + 1 : barras, L'\\');
        barras = 0;
        linha += c;
    }
    // Backslashes before the closing quote are doubled too.
    linha.append(barras * 2, L'\\');
    linha += L'"';
}

}  // namespace

std::wstring linha_de_comando(const std::wstring& exe, const std::vector<std::wstring>& args) {
    std::wstring linha = L"\"" + exe + L"\"";
    for (const std::wstring& a : args) {
        linha += L' ';
        acrescentar_argumento(linha, a);
    }
    return linha;
}

}  // namespace torvelina

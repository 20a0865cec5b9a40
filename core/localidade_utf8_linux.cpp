#include <langinfo.h>
#include <strings.h>

#include <clocale>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "core/localidade_utf8.h"

namespace torvelina {

namespace {

// Whether the system has the locale `nome` ("" is the environment's), with UTF-8 characters.
bool utf8(const char* nome) {
    if (!std::setlocale(LC_CTYPE, nome)) return false;
    const char* codigo = nl_langinfo(CODESET);
    return ::strcasecmp(codigo, "UTF-8") == 0 || ::strcasecmp(codigo, "utf8") == 0;
}

std::string variavel(const char* nome) {
    const char* valor = std::getenv(nome);
    return valor ? valor : "";
}

}  // namespace

void usar_localidade_utf8() {
    const bool todas = !variavel("LC_ALL").empty();
    // The locale the environment chooses for characters, as setlocale reads it.
    std::string atual = variavel("LC_ALL");
    if (atual.empty()) atual = variavel("LC_CTYPE");
    if (atual.empty()) atual = variavel("LANG");
    // Qt sets every category at once, and one category naming a locale the system lacks (a LANG
    // of a language never installed, say) leaves the whole process in "C": that is not UTF-8
    // either, and only LC_ALL, which overrides them all, mends it.
    const bool inteira = std::setlocale(LC_ALL, "") != nullptr;
    std::setlocale(LC_ALL, "C");
    const bool ja_utf8 = inteira && utf8("");
    // The process's own locale stays "C" until Qt sets it from the environment.
    std::setlocale(LC_CTYPE, "C");
    if (ja_utf8) return;
    const std::string escolhida = localidade_utf8(atual, [](const std::string& nome) {
        const bool existe = utf8(nome.c_str());
        std::setlocale(LC_CTYPE, "C");
        return existe;
    });
    if (!escolhida.empty()) {
        ::setenv(todas || !inteira ? "LC_ALL" : "LC_CTYPE", escolhida.c_str(), 1);
        return;
    }
    throw std::runtime_error(
        "este computador não tem uma configuração de idioma com UTF-8 (a atual é “" +
        (atual.empty() ? std::string("C") : atual) +
        "”), e sem ela os dados do sistema não seriam guardados. Peça ao suporte técnico que "
        "instale a configuração “C.UTF-8” ou “pt_BR.UTF-8” (pacote “locales”).");
}

}  // namespace torvelina

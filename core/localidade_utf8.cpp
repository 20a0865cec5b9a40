/*
 * Builds a list of UTF-8 locales in order of preference and returns the first the caller's probe
 * accepts.
 */
#include "core/localidade_utf8.h"

#include <vector>

namespace torvelina {

std::string localidade_utf8(const std::string& atual,
                            const std::function<bool(const std::string&)>& existe_utf8) {
    std::vector<std::string> opcoes;
    // Stops at the codeset or modifier: "ca_ES@euro" gives "ca_ES"; with neither, the whole string
    // stays.
    const std::string lingua = atual.substr(0, atual.find_first_of(".@"));
    if (!lingua.empty() && lingua != "C" && lingua != "POSIX") opcoes.push_back(lingua + ".UTF-8");
    opcoes.insert(opcoes.end(), {"C.UTF-8", "C.utf8", "en_US.UTF-8"});
    for (const std::string& opcao : opcoes)
        if (existe_utf8(opcao)) return opcao;
    return {};
}

}  // namespace torvelina

#include "core/contagem_recente.h"

#include <algorithm>

namespace torvelina {

std::size_t contar_no_intervalo(std::vector<std::chrono::steady_clock::time_point>& momentos,
                                std::chrono::steady_clock::time_point agora,
                                std::chrono::steady_clock::duration janela) {
    std::erase_if(momentos, [&](auto t) { return agora - t >= janela; });
    momentos.push_back(agora);
    return momentos.size();
}

}  // namespace torvelina

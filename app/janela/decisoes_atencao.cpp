/*
 * Limits how often the page can raise the window.
 */
#include "app/janela/decisoes_atencao.h"

namespace torvelina {

bool trazer_a_frente(const MomentosAtencao& m, std::chrono::steady_clock::time_point agora) {
    const auto recente = [agora](const auto& momento) {
        // An unset moment never blocks; at exactly one minute the block ends.
        return momento && agora - *momento < INTERVALO_ATENCAO;
    };
    return !recente(m.trazida) && !recente(m.afastada);
}

}  // namespace torvelina

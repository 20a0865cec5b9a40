#include "app/dados/decisoes_disco.h"

namespace torvelina {

NivelDisco nivel_disco(qint64 livre) {
    if (livre < 0 || livre >= LIVRE_MINIMO_AVISO) return NivelDisco::Folgado;
    if (livre >= LIVRE_MUITO_POUCO) return NivelDisco::QuaseCheio;
    if (livre >= MARGEM_GRAVACAO) return NivelDisco::MuitoCheio;
    return NivelDisco::NaMargem;
}

bool avisar_disco(NivelDisco& avisado, qint64 livre) {
    if (livre >= LIVRE_RECUPERADO) avisado = NivelDisco::Folgado;
    const NivelDisco agora = nivel_disco(livre);
    if (agora <= avisado) return false;
    avisado = agora;
    return true;
}

}  // namespace torvelina

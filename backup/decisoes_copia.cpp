#include "backup/decisoes_copia.h"

namespace torvelina {

namespace {

// The Monday that starts the calendar week of `quando`.
QDate inicio_da_semana(const QDateTime& quando) {
    const QDate dia = quando.toLocalTime().date();
    return dia.addDays(1 - dia.dayOfWeek());
}

}  // namespace

bool precisa_copiar(const std::vector<Copia>& copias, const QDateTime& agora, const QString& versao,
                    bool ha_dados) {
    if (!ha_dados) return false;
    for (const Copia& c : copias) {
        if (c.tipo != Copia::Tipo::Copia) continue;
        return c.feita.toLocalTime().date() < agora.toLocalTime().date() || c.versao != versao;
    }
    return true;
}

std::vector<bool> copias_a_manter(const std::vector<Copia>& copias) {
    std::vector<bool> manter(copias.size(), false);
    int recentes = 0;
    QDate semana_mais_antiga;
    // Weeks already given their newest copy, counted back from the oldest recent one.
    QDate ultima_semana_guardada;
    for (size_t i = 0; i < copias.size(); ++i) {
        const Copia& c = copias[i];
        if (c.tipo != Copia::Tipo::Copia) {
            manter[i] = true;
            continue;
        }
        const QDate semana = inicio_da_semana(c.feita);
        if (recentes < COPIAS_RECENTES) {
            manter[i] = true;
            ++recentes;
            semana_mais_antiga = semana;
            continue;
        }
        // Newest first: the first copy met in an earlier week is that week's newest.
        if (semana >= semana_mais_antiga || semana == ultima_semana_guardada) continue;
        if (semana < semana_mais_antiga.addDays(-7 * SEMANAS_ANTERIORES)) continue;
        manter[i] = true;
        ultima_semana_guardada = semana;
    }
    return manter;
}

const Copia* copia_a_oferecer(const std::vector<Copia>& copias) {
    for (const Copia& c : copias)
        if (c.tipo == Copia::Tipo::Copia && !c.danificada) return &c;
    return nullptr;
}

}  // namespace torvelina

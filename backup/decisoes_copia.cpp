#include "backup/decisoes_copia.h"

#include <QFileInfo>
#include <set>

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
        return c.feita.toLocalTime().date() != agora.toLocalTime().date() || c.versao != versao;
    }
    return true;
}

std::vector<bool> copias_a_manter(const std::vector<Copia>& copias, const QString& nova) {
    std::vector<bool> manter(copias.size(), false);
    int recentes = 0, semanais = 0, substituidos = 0;
    // The weeks that have their copy kept. Counted, never bounded by a date: a clock set wrong
    // once gives a copy a date far off, which must not take the other weeks' copies away.
    std::set<QDate> semanas;
    for (size_t i = 0; i < copias.size(); ++i) {
        const Copia& c = copias[i];
        if (!nova.isEmpty() && c.pasta == nova) manter[i] = true;
        if (c.tipo != Copia::Tipo::Copia) {
            if (substituidos++ < SUBSTITUIDOS_GUARDADOS) manter[i] = true;
            continue;
        }
        const QDate semana = inicio_da_semana(c.feita);
        if (recentes < COPIAS_RECENTES) {
            manter[i] = true;
            ++recentes;
            semanas.insert(semana);
            continue;
        }
        // Newest first: the first copy met in a week not yet kept is that week's newest.
        if (semanais == SEMANAS_ANTERIORES || semanas.contains(semana)) continue;
        manter[i] = true;
        ++semanais;
        semanas.insert(semana);
    }
    return manter;
}

const Copia* copia_a_oferecer(const std::vector<Copia>& copias) {
    const QString restaurada = !copias.empty() && copias[0].tipo == Copia::Tipo::Substituidos
                                   ? copias[0].restaurada
                                   : QString();
    for (const Copia& c : copias)
        if (c.tipo == Copia::Tipo::Copia && !c.danificada &&
            (restaurada.isEmpty() || QFileInfo(c.pasta).fileName() != restaurada))
            return &c;
    return nullptr;
}

SituacaoCopia situacao_copia(const std::optional<Copia>& registro, const Medida& no_disco) {
    if (!registro) return SituacaoCopia::Ausente;
    if (registro->danificada) return SituacaoCopia::Danificada;
    const bool bytes_certos = registro->tamanho < 0 || registro->tamanho == no_disco.bytes;
    const bool arquivos_certos = registro->arquivos < 0 || registro->arquivos == no_disco.arquivos;
    return bytes_certos && arquivos_certos ? SituacaoCopia::Boa : SituacaoCopia::Incompleta;
}

bool dano_ja_recusado(const QStringList& danos, const std::optional<Recusa>& recusa,
                      const QString& oferta) {
    if (!recusa || danos.isEmpty()) return false;
    if (!recusa->danos) return !oferta.isEmpty() && oferta == recusa->copia;
    for (const QString& d : danos)
        if (!recusa->danos->contains(d)) return false;
    return true;
}

}  // namespace torvelina

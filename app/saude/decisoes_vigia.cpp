#include "app/saude/decisoes_vigia.h"

#include <algorithm>

namespace torvelina {

namespace {

// A check later than this after the one before means the checks did not run meanwhile: the
// computer slept, or the program was stopped. Its silence is not the page's.
milliseconds lacuna(const TemposVigia& t) {
    return 2 * t.intervalo + milliseconds(1000);
}

// Whether the checks have not run for a while up to `agora`: time that the next check will not
// count, and that nothing counts meanwhile.
bool em_lacuna(const Vigia& v, MomentoVigia agora, const TemposVigia& t) {
    return v.ultimo_tique != MomentoVigia{} && agora - v.ultimo_tique > lacuna(t);
}

}  // namespace

void iniciar_vigia(Vigia& v, MomentoVigia agora) {
    v.ultima_resposta = agora;
    v.ultimo_tique = agora;
    v.descontado = milliseconds(0);
    v.perguntando = false;
}

AcaoVigia no_tique(Vigia& v, MomentoVigia agora, bool dialogo_aberto, const TemposVigia& t) {
    const bool primeiro = v.ultimo_tique == MomentoVigia{};
    const bool depois_de_lacuna = em_lacuna(v, agora, t);
    const MomentoVigia anterior = v.ultimo_tique;
    v.ultimo_tique = agora;
    if (depois_de_lacuna || dialogo_aberto) {
        if (!primeiro && agora > anterior)
            v.descontado += std::chrono::duration_cast<milliseconds>(agora - anterior);
        v.ultima_resposta = agora;
        return AcaoVigia::Nada;
    }
    // A check that comes late was held by a busy computer, which holds the page's answer too:
    // the lateness is the computer's, not the page's silence.
    if (!primeiro && agora - anterior > t.intervalo) {
        const auto atraso =
            std::chrono::duration_cast<milliseconds>(agora - anterior - t.intervalo);
        v.descontado += atraso;
        v.ultima_resposta = std::min(agora, v.ultima_resposta + atraso);
    }
    if (v.perguntando || !travada(v, agora, t)) return AcaoVigia::Nada;
    v.perguntando = true;
    return AcaoVigia::Perguntar;
}

MomentoVigia tempo_da_prova(const Vigia& v, MomentoVigia agora, const TemposVigia& t) {
    return (em_lacuna(v, agora, t) ? v.ultimo_tique : agora) - v.descontado;
}

bool na_resposta(Vigia& v, MomentoVigia agora) {
    v.ultima_resposta = agora;
    return v.perguntando;
}

void esperar_mais(Vigia& v, MomentoVigia agora) {
    v.perguntando = false;
    v.ultima_resposta = agora;
}

bool travada(const Vigia& v, MomentoVigia agora, const TemposVigia& t) {
    return !em_lacuna(v, agora, t) && agora - v.ultima_resposta >= t.sem_resposta;
}

Veredito julgar_prova(const Prova& p, MomentoVigia agora, bool pagina_travada,
                      const TemposVigia& t) {
    const auto falhou = [](const char* motivo) { return Veredito{ResultadoProva::Falhou, motivo}; };
    if (p.carga_falhou) return falhou("a página não carregou");
    if (p.renderizador_caiu) return falhou("o processo da página terminou com uma falha");
    if (pagina_travada) return falhou("a página parou de responder");
    if (!p.carregada) return {};
    if (!p.com_toast)
        return p.sem_toast && *p.sem_toast - *p.carregada >= t.toast
                   ? falhou("a página não definiu a função toast")
                   : Veredito{};
    if (agora - *p.com_toast >= t.prova) return {ResultadoProva::Aprovada, {}};
    return {};
}

}  // namespace torvelina

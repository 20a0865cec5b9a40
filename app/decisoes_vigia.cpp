#include "app/decisoes_vigia.h"

namespace torvelina {

namespace {

// A check later than this after the one before means the checks did not run meanwhile: the
// computer slept, or the program was stopped. Its silence is not the page's.
milliseconds lacuna(const TemposVigia& t) {
    return 2 * t.intervalo + milliseconds(1000);
}

}  // namespace

void iniciar_vigia(Vigia& v, MomentoVigia agora) {
    v.ultima_resposta = agora;
    v.ultimo_tique = agora;
}

AcaoVigia no_tique(Vigia& v, MomentoVigia agora, bool dialogo_aberto, const TemposVigia& t) {
    const bool depois_de_lacuna =
        v.ultimo_tique != MomentoVigia{} && agora - v.ultimo_tique > lacuna(t);
    v.ultimo_tique = agora;
    if (depois_de_lacuna || dialogo_aberto) {
        v.ultima_resposta = agora;
        return AcaoVigia::Nada;
    }
    if (v.perguntando || !travada(v, agora, t)) return AcaoVigia::Nada;
    v.perguntando = true;
    return AcaoVigia::Perguntar;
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
    return agora - v.ultima_resposta >= t.sem_resposta;
}

Veredito julgar_prova(const Prova& p, MomentoVigia agora, bool pagina_travada,
                      const TemposVigia& t) {
    const auto falhou = [](const char* motivo) { return Veredito{ResultadoProva::Falhou, motivo}; };
    if (p.carga_falhou) return falhou("a página não carregou");
    if (p.renderizador_caiu) return falhou("o processo da página terminou com uma falha");
    if (pagina_travada) return falhou("a página parou de responder");
    if (!p.carregada) return {};
    if (!p.com_toast)
        return agora - *p.carregada >= t.toast ? falhou("a página não definiu a função toast")
                                               : Veredito{};
    if (agora - *p.com_toast >= t.prova) return {ResultadoProva::Aprovada, {}};
    return {};
}

}  // namespace torvelina

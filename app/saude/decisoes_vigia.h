#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace torvelina {

using RelogioVigia = std::chrono::steady_clock;
using MomentoVigia = RelogioVigia::time_point;
using std::chrono::milliseconds;

// The times of the page's watch. A test shortens them; the program uses these.
struct TemposVigia {
    // Between two checks that the page's script answers.
    milliseconds intervalo{5000};
    // Silence that makes the page frozen: the question, or a failed trial.
    milliseconds sem_resposta{15000};
    // A new page on trial must define `toast` this long after it has loaded...
    milliseconds toast{10000};
    // ...and then answer this long without a crash or a hang.
    milliseconds prova{30000};
};

// The watch over a page that may stop answering without crashing.
struct Vigia {
    MomentoVigia ultima_resposta{};  // the page's last answer, or when counting last began again
    MomentoVigia ultimo_tique{};     // the last check; none yet when it is the epoch
    bool perguntando = false;        // the question is open
    // Time that did not count since the watch started (asleep, stopped, a dialog open).
    milliseconds descontado{0};
};

enum class AcaoVigia { Nada, Perguntar };

// Starts the watch at `agora` (the page loading, or loaded again): nothing is discounted yet, and
// a question about the page that went is no longer open.
void iniciar_vigia(Vigia& v, MomentoVigia agora);

// One check at `agora`. Time in which no check ran (the computer asleep, the program stopped) or in
// which a dialog was open (`dialogo_aberto`: the page's, printing, the bridge's) does not count:
// after it a full `sem_resposta` passes before a missed answer counts. Nor does the time by which
// a check came later than `intervalo` (a computer too busy to run the checks on time). The question
// is asked once the page has been silent `sem_resposta`, and not while it is open. Pure.
AcaoVigia no_tique(Vigia& v, MomentoVigia agora, bool dialogo_aberto, const TemposVigia& t);

// The trial's time at `agora`: the watch's clock without the time that did not count, so that
// neither a computer asleep nor a dialog the user reads makes a trial fail (a wait not yet seen by
// a check counts as one already). Pure.
MomentoVigia tempo_da_prova(const Vigia& v, MomentoVigia agora, const TemposVigia& t);

// The page answered at `agora`. True when the question is open and should close by itself. Pure.
bool na_resposta(Vigia& v, MomentoVigia agora);

// The user chose "Esperar": the question comes back only after another `sem_resposta` of silence.
void esperar_mais(Vigia& v, MomentoVigia agora);

// Whether the page has been silent `sem_resposta` (as no_tique counts it) at `agora`; never in a
// wait that no check has seen yet (the computer just woke). Pure.
bool travada(const Vigia& v, MomentoVigia agora, const TemposVigia& t);

// A new page on trial, as far as it has gone.
struct Prova {
    std::optional<MomentoVigia> carregada;  // when its load finished well
    bool carga_falhou = false;
    std::optional<MomentoVigia> com_toast;  // when `toast` was first seen defined
    bool renderizador_caiu = false;
    std::optional<MomentoVigia> sem_toast;  // when the page last said it has no `toast`
};

enum class ResultadoProva { EmCurso, Aprovada, Falhou };

struct Veredito {
    ResultadoProva resultado = ResultadoProva::EmCurso;
    std::string motivo;  // why it failed, for the program's own output
};

// The trial's verdict at `agora` (its moments and `agora` in tempo_da_prova): it fails when the
// load fails, the renderer ends abnormally, the page hangs (`pagina_travada`), or the page says
// it has no `toast` `toast` after the load (one too busy to say is judged by the hang alone); it
// passes once `toast` has been there `prova` with none of these. Pure.
Veredito julgar_prova(const Prova& p, MomentoVigia agora, bool pagina_travada,
                      const TemposVigia& t);

}  // namespace torvelina

#pragma once

#include <QDateTime>
#include <chrono>
#include <functional>

#include "app/saude/decisoes_vigia.h"
#include "core/janela.h"

class QWebEngineView;

namespace torvelina {

// What a test or a benchmark may watch or replace in a run; the program uses the defaults.
struct Ganchos {
    // Called once the main window has been shown, before the event loop runs.
    std::function<void(QWebEngineView& vista)> janela_aberta;
    // The background thread's body, started once the event loop runs.
    std::function<void(const Janela& janela)> segundo_plano;
    // Asked, on the GUI thread, after the page's renderer crashed three times in two minutes:
    // true to load the page again, false to close. Empty: the user is asked in a message box.
    std::function<bool()> tentar_de_novo;
    // Starts the program again, once this run has closed its window and released the data
    // folder, after the user chose to restore a copy of the data; by default this executable,
    // detached.
    std::function<void()> reabrir;
    // The run's clock, for the copies of the data (a test sets it ahead or back, or moves it
    // across midnight while the program runs); the system's by default.
    std::function<QDateTime()> agora;
    // How often the running program looks at that clock for a new day's copy.
    std::chrono::milliseconds olhar_relogio_copias = std::chrono::minutes(1);
    // The page's watch: its times, and the clock it measures with (a test's may jump, as after
    // the computer slept); the program's own by default.
    TemposVigia tempos_vigia;
    std::function<MomentoVigia()> relogio_vigia;
};

// The program's entry: installs or refreshes the system page, opens the main window on it,
// starts the update check in the background and runs the event loop until the window closes.
// When a run of the program already has the data folder, only asks it to show its window and
// returns (see `assumir_ou_entregar`). Needs a QApplication. Raises std::runtime_error when the
// program cannot start, ProgramaSemResposta when the running one does not answer; no window is
// left open then.
void iniciar(const Ganchos& ganchos = {});

// Runs `iniciar`; a startup failure is shown in a message box and on stderr. The exit status:
// 0 after the window was closed or handed over, 1 when the program could not start.
int executar_programa(const Ganchos& ganchos = {});

// Says why the program cannot open, on stderr and in a message box ("Não foi possível abrir o
// programa: <motivo>"), once the person has read it; returns 1, the exit status for it. Needs a
// QApplication; GUI thread.
int recusar_abertura(const QString& motivo);

}  // namespace torvelina

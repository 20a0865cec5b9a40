#pragma once

#include <QLockFile>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

namespace torvelina {

// Raised by `assumir_ou_entregar` when another run holds the data folder but gave no answer.
struct ProgramaSemResposta : std::runtime_error {
    ProgramaSemResposta();
};

// How long a start waits for the running program to answer, its own start included.
inline constexpr std::chrono::milliseconds ESPERA_RESPOSTA{6000};

// This run's hold on its data folder: the folder's lock, kept while the object lives, and the
// local server that later starts for the same folder ask to show the window. GUI thread only.
class InstanciaUnica {
  public:
    virtual ~InstanciaUnica() = default;
    // What a later start's request runs from now on (the window's restore and show); until it
    // is set, requests are only answered. Should it raise, the request goes unanswered.
    virtual void atender(std::function<void()> mostrar) = 0;
};

// Makes this run the one program of the data folder `pasta`, creating the folder: returns its
// hold, to keep for the run's whole life. When another live run holds the folder, asks it to
// show its window instead and returns null once it has answered. A lock left by a run that
// ended without releasing it (killed, crashed, the power cut) is taken over. Raises
// ProgramaSemResposta when the other run does not answer within `espera`, and
// std::runtime_error when the folder cannot be created or locked. GUI thread, before the web
// engine starts.
std::unique_ptr<InstanciaUnica> assumir_ou_entregar(
    const QString& pasta, std::chrono::milliseconds espera = ESPERA_RESPOSTA);

// The quick way for a second start, before the program's QApplication (whose window system and
// the web engine's graphics take most of a start) exists: when a live run holds this run's data
// folder and answers within a short wait, its window is shown and this returns true, and the
// program ends with success. Otherwise false, and `assumir_ou_entregar` decides. Makes and drops
// a QCoreApplication of its own; main thread, before any other application object.
bool entregue_antes_de_abrir(int& argc, char** argv);

// Takes the data folder's lock for work that needs the folder to itself while no program runs on
// it (the restore program): the held lock, to keep while the work lasts, or null when a live run
// holds it. A lock left by a run that ended without releasing it is taken over. Raises
// std::runtime_error when the folder cannot be created or locked. GUI thread.
std::unique_ptr<QLockFile> travar_pasta(const QString& pasta);

// The lock file of the data folder `pasta`.
QString arquivo_trava(const QString& pasta);

// The local channel's name for the data folder `pasta`: the same for every start on it,
// different between folders. Raises std::runtime_error when the channel has no place (see
// `nome_do_canal`).
QString canal_da_pasta(const QString& pasta);

}  // namespace torvelina

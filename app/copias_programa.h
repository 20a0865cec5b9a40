#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "backup/copias.h"
#include "backup/copias_paradas.h"
#include "backup/danos_armazenamento.h"
#include "core/janela.h"

class QWebEngineView;

namespace torvelina {

// The copy of the engine's storage at start, while no engine has it open.
class CopiaDeAbertura {
  public:
    // Does the restore a previous run asked for, or finishes one cut off (a failure is shown in a
    // message box, and the program opens on the data as they are), mends the engine's logs
    // damaged at their end (`reparar_logs`), then starts the copy of the storage on a worker
    // thread, so that it runs while the window is set up. `agora` is the
    // start's time. Raises RestauracaoInacabada when a restore cut off cannot be finished: the
    // program must not open then (its engine would start on an empty storage). GUI thread,
    // holding the data folder's lock, before the web engine's profile exists.
    explicit CopiaDeAbertura(const QDateTime& agora);
    // Waits for the copy if `concluir` was not called.
    ~CopiaDeAbertura();
    CopiaDeAbertura(const CopiaDeAbertura&) = delete;
    CopiaDeAbertura& operator=(const CopiaDeAbertura&) = delete;

    // Waits until the copy reads nothing more of the storage: call before the profile is
    // created. The copy's files are then forced to the disk and the copy renamed into place on
    // its thread, while the engine starts. GUI thread.
    void esperar_leitura();

    // Waits for the copy to end: the copy made in this run, or null; a copy skipped or failed is
    // one line on standard error, never a failure of the start. GUI thread.
    std::optional<Copia> concluir();

    // Whether the copy has ended (`concluir` then returns at once). Any thread.
    bool concluida() const;
    // Calls `f` in `contexto`'s thread once the copy has ended (soon, when it has), in place of
    // what an earlier call asked; a null `contexto` asks nothing, and call it so before
    // `contexto` goes. GUI thread.
    void quando_concluir(QObject* contexto, std::function<void()> f);
    // The storage's table files found damaged at start (`tabelas_alteradas`), once `concluir`
    // has returned. GUI thread.
    const QStringList& danos_tabelas() const { return danos_tabelas_; }
    // The engine's logs found damaged at their end, before the engine opened them
    // (`reparar_logs`). GUI thread.
    const QStringList& danos_logs() const { return danos_logs_; }

  private:
    friend void avisar_se_copias_paradas(QWebEngineView& vista, CopiaDeAbertura& copia);

    QDateTime agora_;
    std::promise<void> lidos_;
    std::future<void> leitura_ = lidos_.get_future();
    std::thread fio_;
    std::optional<Copia> feita_;
    QStringList danos_tabelas_;
    QStringList danos_logs_;
    mutable std::mutex trava_;
    bool terminou_ = false;              // under trava_
    QObject* contexto_ = nullptr;        // under trava_
    std::function<void()> ao_terminar_;  // under trava_
    // Set on the copy's thread before it is marked ended; read on the GUI thread after it.
    std::optional<CopiasParadas> parada_;
};

// Once `vista`'s page has loaded and the copy at start has ended: when the copy could not be
// made and copies have not been made for days, or none exists (see `avisar_copias_paradas`),
// tells the user why and what to do, in the program's own notice. `copia` must outlive `vista`.
// GUI thread.
void avisar_se_copias_paradas(QWebEngineView& vista, CopiaDeAbertura& copia);

// Damage the engine finds in its storage during a run, which it reports only in its storage
// logs, and damage to its table files the copy at start found: when a log written in this run
// reports damage, or table files were found damaged, the user has not already declined to
// restore a copy for, the copy made at this run's start (which holds the damaged files) is
// marked damaged and the user is asked, once, whether to restore the newest good copy. On yes
// the restore is asked of the next start and `ao_aceitar` runs (closing the window, which ends
// the run); on no the damage is remembered, so that the copies of the following runs, which hold
// the data the user chose to keep, are not marked damaged for it. GUI thread only.
class VigiaDanos : public QObject {
  public:
    // Takes the state of the storage logs now: call right before the profile is created.
    // `copia` is this run's copy at start; it must outlive this object.
    explicit VigiaDanos(CopiaDeAbertura& copia);
    ~VigiaDanos() override;

    // Watches the storage logs from now on; `janela` asks the question.
    void vigiar(Janela janela, std::function<void()> ao_aceitar);
    // Reads the logs written in this run (after the page has loaded, and whenever one changes).
    void verificar();

  private:
    void acompanhar();
    // Asks whether to restore `oferta` (checked by its content) for `danos`. GUI thread.
    void perguntar(const std::optional<Copia>& oferta, const QStringList& danos);

    LeitorLogs logs_;
    CopiaDeAbertura& copia_;
    Janela janela_;
    std::function<void()> ao_aceitar_;
    QFileSystemWatcher observador_;
    QTimer espera_;
    bool perguntou_ = false;
    bool disse_recusado_ = false;
    // Checks the offer's content; last, so it is joined before the rest goes (what it posted
    // then goes with this object).
    std::jthread conferencia_;
};

// The question after damage was found, offering the copy made at `feita`.
QString pergunta_restaurar(const QDateTime& feita);

}  // namespace torvelina

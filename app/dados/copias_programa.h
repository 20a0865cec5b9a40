#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "backup/copias.h"
#include "backup/copias_paradas.h"
#include "backup/danos_armazenamento.h"
#include "backup/somas_tabelas.h"
#include "core/janela.h"

class QWebEngineView;

namespace torvelina {

// The copies of the engine's storage in a run: the restore a previous run asked for and the copy
// of the day, whose files are taken in an instant before the engine exists (so it holds the data
// as this run found them) and copied while the engine starts; then, while the program stays open,
// one more each calendar day, taken while the engine runs (`copiar_no_inicio`: one state of the
// data, the page neither closed nor reloaded). One copy at a time, each on a worker thread.
class CopiasDaExecucao : public QObject {
    Q_OBJECT
  public:
    // Does the restore a previous run asked for, or finishes one cut off (a failure is shown in a
    // message box, and the program opens on the data as they are), mends the engine's logs
    // damaged at their end (`reparar_logs`, which also finds records in an earlier block the
    // engine would drop without a word), then starts the copy of
    // the start on a worker thread. `relogio` is the run's clock (a test's may move across
    // midnight). Raises RestauracaoInacabada when a restore cut off cannot be finished: the program
    // must not open then (its engine would start on an empty storage). `preparar`, when given, runs
    // after the restore and before the copy takes the storage (on this thread). GUI thread, holding
    // the data folder's lock, before the web engine's profile exists.
    explicit CopiasDaExecucao(std::function<QDateTime()> relogio,
                              const std::function<void()>& preparar = {});
    // Waits for a copy in progress, which keeps the data folder's lock until then.
    ~CopiasDaExecucao() override;
    CopiasDaExecucao(const CopiasDaExecucao&) = delete;
    CopiasDaExecucao& operator=(const CopiasDaExecucao&) = delete;

    // Waits until the copy of the start has taken the storage's files (links made in an instant,
    // the small files copied; the whole copy only where links cannot be made): call before the
    // profile is created. GUI thread.
    void esperar_retrato();

    // From now on looks at the clock every `intervalo`: a new calendar day starts that day's
    // copy; a copy that failed is tried again an hour later. Nothing of it holds the GUI thread.
    // GUI thread, once.
    void comecar(std::chrono::milliseconds intervalo = std::chrono::minutes(1));

    // Whether a copy is in progress. GUI thread.
    bool em_curso() const { return fio_.joinable(); }
    // Whether a copy of this run has ended (made, not needed or not made). GUI thread.
    bool alguma_concluida() const { return alguma_concluida_; }
    // The copies made in this run, oldest first. GUI thread.
    const std::vector<Copia>& feitas() const { return feitas_; }
    // The storage's table files found damaged by the copies of this run (`tabelas_alteradas`).
    // GUI thread.
    const QStringList& danos_tabelas() const { return danos_tabelas_; }
    // Why copies cannot be made, as the latest copy of this run that could not be made left it,
    // and when that copy was tried; null once a copy was made. GUI thread.
    const std::optional<CopiasParadas>& parada() const { return parada_; }
    QDateTime ultima_tentativa() const { return ultima_tentativa_; }
    // The engine's logs found damaged at their end, or in an earlier block that the engine
    // would pass over without a word, before the engine opened them. GUI thread.
    const QStringList& danos_logs() const { return danos_logs_; }

  signals:
    // A copy of this run has ended: made, not needed, or not made (`parada`). GUI thread.
    void concluida();
    // A copy is in place, whole, with its record and sums: where anything that takes the newest
    // copy further starts. Emitted before `concluida`. GUI thread.
    void copia_feita(const torvelina::Copia& copia);

  private:
    struct Resultado {
        std::optional<Copia> copia;
        QStringList danos_tabelas;
        std::optional<CopiasParadas> parada;
    };
    void olhar_relogio();
    void copiar(const QDateTime& agora, std::function<void()> retratado = {});
    void terminar(Resultado r);

    std::function<QDateTime()> relogio_;
    std::promise<void> retratado_;
    std::future<void> retrato_ = retratado_.get_future();
    std::thread fio_;
    QTimer relogio_copias_;
    QDate dia_feito_;             // the day whose copy ended (made or not needed)
    QDateTime ultima_tentativa_;  // the start of the latest copy
    std::vector<Copia> feitas_;
    QStringList danos_tabelas_;
    QStringList danos_logs_;
    std::optional<CopiasParadas> parada_;
    bool alguma_concluida_ = false;
};

// Once `vista`'s page has loaded and a copy of this run has ended: when the copy could not be
// made and copies have not been made for days, or none exists (see `avisar_copias_paradas`),
// tells the user why and what to do, in the program's own notice, once a run. `copias` must
// outlive `vista`. GUI thread.
void avisar_se_copias_paradas(QWebEngineView& vista, CopiasDaExecucao& copias);

// Damage the engine finds in its storage during a run, which it reports only in its storage
// logs, and damage to its table files the copies of the run found (the sums of the tables the
// engine writes in the run are noted as they appear, on a thread of their own, for the next
// start): when a log written in this run
// reports damage, or table files were found damaged, the user has not already declined to
// restore a copy for, the copies made in this run (which may hold the damaged files; those made
// later too) are marked damaged and the user is asked, once, whether to restore the newest good
// copy. On yes the restore is asked of the next start and `ao_aceitar` runs (closing the window,
// which ends the run); on no the damage is remembered, so that the copies of the following runs,
// which hold the data the user chose to keep, are not marked damaged for it. GUI thread only.
class VigiaDanos : public QObject {
  public:
    // Takes the state of the storage logs now: call right before the profile is created.
    // `copias` are this run's copies; they must outlive this object.
    explicit VigiaDanos(CopiasDaExecucao& copias);
    ~VigiaDanos() override;

    // Watches the storage logs from now on; `janela` asks the question.
    void vigiar(Janela janela, std::function<void()> ao_aceitar);
    // Reads the logs written in this run (after the page has loaded, and whenever one changes).
    void verificar();
    // Called after copies of this run were marked damaged (their files in the second place must
    // go). GUI thread.
    std::function<void()> copias_marcadas;

  private:
    void acompanhar();
    // Asks whether to restore `oferta` (checked by its content) for `danos`. GUI thread.
    void perguntar(const std::optional<Copia>& oferta, const QStringList& danos);

    // Marks the copies of this run damaged, those not yet marked. GUI thread.
    void marcar_copias_da_execucao();

    LeitorLogs logs_;
    CopiasDaExecucao& copias_;
    std::vector<QString> marcadas_;  // the copies of this run already marked damaged
    bool marcar_novas_ = false;      // damage found and not declined: the next copies hold it
    Janela janela_;
    std::function<void()> ao_aceitar_;
    QFileSystemWatcher observador_;
    QTimer espera_;
    // The sums of the tables the engine writes in this run, noted as they appear, for the next
    // start to compare (no copy holds them).
    AnotacaoTabelas tabelas_;
    bool perguntou_ = false;
    bool disse_recusado_ = false;
    // Checks the offer's content; last, so it is joined before the rest goes (what it posted
    // then goes with this object).
    std::jthread conferencia_;
};

// The question after damage was found, offering the copy made at `feita`.
QString pergunta_restaurar(const QDateTime& feita);

}  // namespace torvelina

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <optional>

#include "app/saude/decisoes_vigia.h"
#include "bridge/pagina_sistema.h"

class QMessageBox;
class QWebEngineView;

namespace torvelina {

// The health of the page shown in a view: whether its script still answers, and whether a new
// page put in place by an update proves itself in its first run.
//
// Every `intervalo` the page's script must answer. A page silent `sem_resposta` (while none of the
// program's dialogs is open, and not counting time the computer slept) makes the program ask,
// titled "Torvelina", "A página do sistema não está respondendo." with "Esperar" (asks again after
// another `sem_resposta`), "Reabrir a página" (ends the page's process: it loads again as after a
// crash, with its notice, and counts as one) and, when a kept page exists, "Voltar para a versão
// anterior (Y)". The question closes by itself when the page answers.
//
// A new page on trial (pagina_anterior().em_prova) that fails (julgar_prova) is replaced by the
// kept page, loaded at the same address, whose notice says so; its version is not offered again.
// A trial cut short by closing the program goes on at the next start. The engine's storage is
// never touched. GUI thread; a part of the page's health (cuidar_da_pagina), which owns it.
class VigiaPagina : public QObject {
  public:
    // `vista` must hold the page made by criar_pagina_sistema, not loaded yet; `relogio` tells the
    // time to measure with (a test's may jump, as after the computer slept).
    VigiaPagina(QWebEngineView& vista, QUrl endereco, TemposVigia tempos = {},
                std::function<MomentoVigia()> relogio = &RelogioVigia::now);

    // The page's renderer ended abnormally. True when this dealt with it (a page on trial goes
    // back; an end this brought about itself), so nothing else should.
    bool tratar_fim_do_renderizador();
    // The kept page's version, when going back to it is offered.
    std::optional<QString> versao_anterior() const;
    // The user chose to go back to the kept page.
    void voltar();

  private:
    void carga_do_programa();
    void carga_terminada(bool ok);
    void tique();
    void perguntar();
    void julgar();
    // The state of the page's process when going back.
    enum class Processo { Vivo, Travado, Terminado };
    // Goes back to the kept page: `motivo` says why a trial failed (empty: the user chose it).
    // When that fails the page in place stays, and is loaded again unless it is `Vivo`.
    void restaurar(const QString& motivo, Processo processo);
    // Loads the page again, ending its process first when `Travado`; `aviso` once loaded. A
    // `PaginaNova` is the kept page put back in place.
    void recarregar(const QString& aviso, Processo processo, CargaPrograma carga);

    QPointer<QWebEngineView> vista_;
    QUrl endereco_;
    TemposVigia tempos_;
    std::function<MomentoVigia()> relogio_;
    QTimer relogio_de_tiques_;
    Vigia vigia_;
    bool ping_pendente_ = false;
    bool consulta_toast_pendente_ = false;
    // Counts the documents the program or the engine began to load: an answer from one that has
    // gone says nothing of the next.
    unsigned documento_ = 0;
    bool em_prova_ = false;
    QString versao_em_prova_;
    // Going back failed in this run: no further trial until the next start.
    bool volta_falhou_ = false;
    Prova prova_;
    // Counts the trials begun: an answer to a question put to the page of an earlier trial (the
    // engine delivers it after the program has loaded the next page) is not this trial's.
    unsigned prova_numero_ = 0;
    // The page is being loaded again by this object; its process is being ended first when
    // `carregar_ao_terminar_`.
    bool recarregando_ = false;
    bool carregar_ao_terminar_ = false;
    CargaPrograma carga_ao_terminar_ = CargaPrograma::MesmaPagina;
    QString aviso_ao_carregar_;
    QPointer<QMessageBox> pergunta_;
};

}  // namespace torvelina

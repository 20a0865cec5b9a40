#include "app/saude/vigia_pagina.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "app/janela/aviso_programa.h"
#include "app/janela/dialogos_em_curso.h"
#include "app/saude/processo.h"
#include "bridge/pagina_sistema.h"
#include "core/linha_erro.h"
#include "update/pagina_anterior.h"

namespace torvelina {

namespace {

QString aviso_de_volta(const Volta& v, bool pedida_pelo_usuario) {
    if (pedida_pelo_usuario)
        return QStringLiteral(
                   "A versão anterior (%1) da página foi restaurada. Os seus dados foram "
                   "mantidos.")
            .arg(v.restaurada);
    return QStringLiteral(
               "A versão %1 da página não funcionou neste computador, e a versão "
               "anterior (%2) foi restaurada. Os seus dados foram mantidos.")
        .arg(v.deixada, v.restaurada);
}

}  // namespace

VigiaPagina::VigiaPagina(QWebEngineView& vista, QUrl endereco, TemposVigia tempos,
                         std::function<MomentoVigia()> relogio)
    : vista_(&vista),
      endereco_(std::move(endereco)),
      tempos_(tempos),
      relogio_(std::move(relogio)) {
    ao_carregar_pelo_programa(*vista.page(), [self = QPointer<VigiaPagina>(this)] {
        if (self) self->carga_do_programa();
    });
    // An answer awaited from the document that goes never comes: the next one is asked anew.
    connect(vista.page(), &QWebEnginePage::loadStarted, this, [this] {
        ++documento_;
        ping_pendente_ = consulta_toast_pendente_ = false;
    });
    // A load stopped because the window closed (the engine discards a hidden page's load) has
    // neither succeeded nor failed: the trial goes on at the next start.
    connect(vista.page(), &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) {
                // The end of a load that the program's own has replaced is not the new page's.
                if (!vista_ || !carga_do_programa_comecou(*vista_->page())) return;
                const auto estado = info.status();
                if (estado == QWebEngineLoadingInfo::LoadSucceededStatus)
                    carga_terminada(true);
                else if (estado == QWebEngineLoadingInfo::LoadFailedStatus ||
                         (estado == QWebEngineLoadingInfo::LoadStoppedStatus && vista_ &&
                          vista_->isVisible()))
                    carga_terminada(false);
            });
    relogio_de_tiques_.setInterval(tempos_.intervalo);
    connect(&relogio_de_tiques_, &QTimer::timeout, this, &VigiaPagina::tique);
    relogio_de_tiques_.start();
    iniciar_vigia(vigia_, relogio_());
}

void VigiaPagina::carga_do_programa() {
    // An answer on its way from the page that goes says nothing of the new one.
    ++documento_;
    // A page loaded again answers anew; an open question is about the page that went.
    iniciar_vigia(vigia_, relogio_());
    if (pergunta_) pergunta_->reject();
    ping_pendente_ = consulta_toast_pendente_ = false;
    const std::optional<PaginaAnterior> anterior = pagina_anterior();
    em_prova_ = anterior && anterior->em_prova && !volta_falhou_;
    versao_em_prova_ = em_prova_ ? anterior->substituida_por : QString();
    prova_ = Prova();
    ++prova_numero_;
}

void VigiaPagina::carga_terminada(bool ok) {
    if (!vista_) return;
    if (ok && !aviso_ao_carregar_.isEmpty()) {
        mostrar_aviso_depois(vista_, aviso_ao_carregar_);
        aviso_ao_carregar_.clear();
    }
    if (ok) {
        recarregando_ = false;
        // A page that has just loaded answers: the time its load took is no silence.
        if (na_resposta(vigia_, relogio_()) && pergunta_) pergunta_->reject();
    }
    if (ok && !volta_falhou_) {
        // Whoever made this load, the page now in place is the one the record puts on trial.
        const std::optional<PaginaAnterior> anterior = pagina_anterior();
        if (anterior && anterior->em_prova &&
            (!em_prova_ || versao_em_prova_ != anterior->substituida_por)) {
            em_prova_ = true;
            versao_em_prova_ = anterior->substituida_por;
            prova_ = Prova();
            ++prova_numero_;
            // The question on its way is the earlier trial's, dropped when it comes: ask anew.
            consulta_toast_pendente_ = false;
        }
    }
    if (!em_prova_ || prova_.carregada || prova_.carga_falhou) return;
    if (ok)
        prova_.carregada = tempo_da_prova(vigia_, relogio_(), tempos_);
    else
        prova_.carga_falhou = true;
    julgar();
}

bool VigiaPagina::tratar_fim_do_renderizador() {
    ping_pendente_ = consulta_toast_pendente_ = false;
    // The page loaded again answers anew; an open question is about the page that ended.
    iniciar_vigia(vigia_, relogio_());
    if (pergunta_) pergunta_->reject();
    if (carregar_ao_terminar_) {
        carregar_ao_terminar_ = false;
        // Out of the engine's own signal, which is no place to load a page from.
        QTimer::singleShot(0, this, [this, carga = carga_ao_terminar_] {
            if (vista_) carregar_pelo_programa(*vista_->page(), endereco_, carga);
        });
        return true;
    }
    // The page this loads again crashed in turn: a crash like any other, never a blank window.
    recarregando_ = false;
    if (!em_prova_) return false;
    prova_.renderizador_caiu = true;
    julgar();
    return true;
}

std::optional<QString> VigiaPagina::versao_anterior() const {
    const std::optional<PaginaAnterior> anterior = pagina_anterior();
    if (!anterior || em_prova_) return std::nullopt;
    return anterior->versao;
}

void VigiaPagina::tique() {
    if (!vista_ || fechando_em_ordem() || recarregando_) return;
    QWebEnginePage* pagina = vista_->page();
    const QPointer<VigiaPagina> self(this);
    // One answer awaited at a time: a frozen page does not pile them up.
    if (!ping_pendente_) {
        ping_pendente_ = true;
        // In a world of the program's own: the page cannot answer for its script.
        pagina->runJavaScript(
            QStringLiteral("1"), QWebEngineScript::ApplicationWorld, [self](const QVariant&) {
                if (!self) return;
                self->ping_pendente_ = false;
                if (na_resposta(self->vigia_, self->relogio_()) && self->pergunta_)
                    self->pergunta_->reject();
            });
    }
    if (em_prova_ && prova_.carregada && !prova_.com_toast && !consulta_toast_pendente_) {
        consulta_toast_pendente_ = true;
        pagina->runJavaScript(
            QStringLiteral("typeof toast === 'function'"), QWebEngineScript::MainWorld,
            [self, numero = prova_numero_, documento = documento_](const QVariant& r) {
                // Neither another trial's answer nor the answer of a document that has gone.
                if (!self || self->prova_numero_ != numero || self->documento_ != documento) return;
                self->consulta_toast_pendente_ = false;
                const MomentoVigia agora =
                    tempo_da_prova(self->vigia_, self->relogio_(), self->tempos_);
                // An answer that never came (the page went) says nothing.
                if (r.typeId() != QMetaType::Bool) return;
                if (r.toBool()) {
                    if (!self->prova_.com_toast) self->prova_.com_toast = agora;
                } else {
                    self->prova_.sem_toast = agora;
                    self->julgar();
                }
            });
    }
    // The program's dialogs hold the page's script (its own dialogs) or the user (the others);
    // the question itself is not one of them.
    const bool dialogo_aberto = dialogos_abertos() > (pergunta_ ? 1 : 0);
    const AcaoVigia acao = no_tique(vigia_, relogio_(), dialogo_aberto, tempos_);
    if (em_prova_) {
        // A page on trial is not asked about: it fails.
        vigia_.perguntando = false;
        julgar();
        return;
    }
    // Asked from the event loop, not inside this check, so the checks go on meanwhile: the
    // question closes by itself once the page answers.
    if (acao == AcaoVigia::Perguntar) QTimer::singleShot(0, this, &VigiaPagina::perguntar);
}

void VigiaPagina::julgar() {
    // A load cut off or a renderer ended by the program's own closing says nothing of the page:
    // the trial goes on at the next start.
    if (!em_prova_ || !vista_ || !vista_->isVisible() || fechando_em_ordem()) return;
    const MomentoVigia agora = relogio_();
    const Veredito v = julgar_prova(prova_, tempo_da_prova(vigia_, agora, tempos_),
                                    travada(vigia_, agora, tempos_), tempos_);
    if (v.resultado == ResultadoProva::Aprovada) {
        em_prova_ = false;
        aprovar_pagina_nova(versao_em_prova_);
    } else if (v.resultado == ResultadoProva::Falhou) {
        em_prova_ = false;
        Processo processo = Processo::Vivo;
        if (prova_.renderizador_caiu)
            processo = Processo::Terminado;
        else if (travada(vigia_, agora, tempos_))
            processo = Processo::Travado;
        restaurar(QString::fromStdString(v.motivo), processo);
    }
}

void VigiaPagina::perguntar() {
    if (!vista_) return;
    const std::optional<QString> anterior = versao_anterior();
    CaixaDoPrograma caixa(vista_, QMessageBox::Warning,
                          QStringLiteral("A página do sistema não está respondendo."));
    QPushButton* esperar = caixa->addButton(QStringLiteral("Esperar"), QMessageBox::RejectRole);
    QPushButton* reabrir =
        caixa->addButton(QStringLiteral("Reabrir a página"), QMessageBox::AcceptRole);
    QPushButton* voltar_botao =
        anterior
            ? caixa->addButton(QStringLiteral("Voltar para a versão anterior (%1)").arg(*anterior),
                               QMessageBox::DestructiveRole)
            : nullptr;
    caixa->setDefaultButton(esperar);
    caixa->setEscapeButton(esperar);
    pergunta_ = caixa.get();
    // Taken before the dialog runs: closing the window meanwhile takes this object with it.
    const QPointer<VigiaPagina> self(this);
    // Over a page that does not answer: the window's close button must still close the program.
    const std::optional<int> r =
        executar_dialogo_da_pagina(caixa.get(), vista_, Chamador::Programa);
    if (!r || !caixa || !self) return;
    QAbstractButton* escolhido = caixa->clickedButton();
    pergunta_ = nullptr;
    // Closed by itself (the page answered), or "Esperar".
    if (escolhido == reabrir) {
        vigia_.perguntando = false;
        // As the system ends a page that ran out of memory: the crash path loads it again.
        encerrar_processo(vista_->page()->renderProcessPid());
    } else if (voltar_botao && escolhido == voltar_botao) {
        restaurar({}, Processo::Travado);
    } else {
        esperar_mais(vigia_, relogio_());
    }
}

void VigiaPagina::voltar() {
    restaurar({}, Processo::Terminado);
}

void VigiaPagina::restaurar(const QString& motivo, Processo processo) {
    if (!vista_) return;
    const bool pedida = motivo.isEmpty();
    if (!pedida) escrever_linha_erro(QStringLiteral("a nova página foi recusada: ") + motivo);
    Volta volta;
    try {
        volta = voltar_para_pagina_anterior();
    } catch (const std::exception& e) {
        // The page in place stays, with no trial for the rest of this run (it would fail and
        // come here again). One that no longer shows anything is loaded again to say so.
        volta_falhou_ = true;
        const QString aviso =
            QStringLiteral("Não foi possível restaurar a versão anterior da página: ") +
            QString::fromUtf8(e.what());
        if (processo == Processo::Vivo) {
            mostrar_aviso_depois(vista_, aviso);
            return;
        }
        recarregar(aviso, processo, CargaPrograma::MesmaPagina);
        return;
    }
    recarregar(aviso_de_volta(volta, pedida), processo, CargaPrograma::PaginaNova);
}

void VigiaPagina::recarregar(const QString& aviso, Processo processo, CargaPrograma carga) {
    aviso_ao_carregar_ = aviso;
    recarregando_ = true;
    // A page that no longer answers may not let itself be left: its process goes first, and the
    // page loads once the engine has seen it go.
    const qint64 pid = vista_->page()->renderProcessPid();
    if (processo == Processo::Travado && pid > 0 && encerrar_processo(pid)) {
        carregar_ao_terminar_ = true;
        carga_ao_terminar_ = carga;
        return;
    }
    // Out of whatever called this, which may be the engine's own signal of a crash.
    QTimer::singleShot(0, this, [this, carga] {
        if (vista_) carregar_pelo_programa(*vista_->page(), endereco_, carga);
    });
}

}  // namespace torvelina

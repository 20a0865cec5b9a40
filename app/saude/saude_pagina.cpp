#include "app/saude/saude_pagina.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <chrono>
#include <vector>

#include "app/janela/aviso_programa.h"
#include "app/janela/dialogos_em_curso.h"
#include "app/janela/menu_contexto.h"
#include "app/saude/reabertura_pagina.h"
#include "app/saude/vigia_pagina.h"
#include "bridge/pagina_sistema.h"
#include "core/encerramento.h"

namespace torvelina {

namespace {

const char* const AVISO_REABERTA =
    "A página foi reaberta depois de uma falha. Confira se o que você estava fazendo foi salvo.";

class SaudeDaPagina : public QObject {
  public:
    SaudeDaPagina(QWebEngineView& vista, QUrl endereco, std::function<bool()> tentar_de_novo,
                  TemposVigia tempos, std::function<MomentoVigia()> relogio)
        : QObject(&vista),
          vista_(&vista),
          endereco_(std::move(endereco)),
          tentar_de_novo_(std::move(tentar_de_novo)),
          vigia_(vista, endereco_, tempos, std::move(relogio)) {
        connect(vista.page(), &QWebEnginePage::renderProcessTerminated, this,
                [this](QWebEnginePage::RenderProcessTerminationStatus estado, int) {
                    renderizador_terminou(estado);
                });
        connect(&vista, &QWebEngineView::loadFinished, this,
                [this](bool ok) { carga_terminada(ok); });
        oferecer_volta_no_menu(vista, [self = QPointer<SaudeDaPagina>(this)] {
            if (self) self->voltar();
        });
    }

  private:
    void renderizador_terminou(QWebEnginePage::RenderProcessTerminationStatus estado) {
        if (estado == QWebEnginePage::NormalTerminationStatus ||
            sinal_encerramento().stop_requested() || !vista_)
            return;
        if (vigia_.tratar_fim_do_renderizador()) return;
        // Out of the engine's own signal, which is no place to load a page from.
        if (registrar_falha(falhas_, std::chrono::steady_clock::now()) == DepoisDaFalha::Reabrir)
            QTimer::singleShot(0, this, &SaudeDaPagina::recarregar);
        else
            QTimer::singleShot(0, this, &SaudeDaPagina::depois_de_falhas);
    }

    // The same page again: what the user decided for it stays.
    void recarregar() {
        if (!vista_) return;
        avisar_ao_carregar_ = true;
        carregar_pelo_programa(*vista_->page(), endereco_, CargaPrograma::MesmaPagina);
    }

    void depois_de_falhas() {
        if (!vista_) return;
        // Taken before the question runs: closing the window meanwhile takes this object with it.
        const QPointer<SaudeDaPagina> self(this);
        const RespostaFalhas resposta = perguntar();
        if (!self || !vista_) return;
        switch (resposta) {
            case RespostaFalhas::TentarDeNovo:
                recarregar();
                break;
            case RespostaFalhas::Voltar:
                voltar();
                break;
            case RespostaFalhas::Fechar:
                if (!fechando_em_ordem()) fechar_janela_em_ordem(vista_);
                break;
        }
    }

    RespostaFalhas perguntar() {
        if (tentar_de_novo_)
            return tentar_de_novo_() ? RespostaFalhas::TentarDeNovo : RespostaFalhas::Fechar;
        return perguntar_depois_de_falhas(vista_, vigia_.versao_anterior());
    }

    void carga_terminada(bool ok) {
        // An end the engine reports before it has begun the reload is that of the page that went.
        if (!ok || !avisar_ao_carregar_ || !vista_ || !carga_do_programa_comecou(*vista_->page()))
            return;
        avisar_ao_carregar_ = false;
        avisar_reabertura();
    }

    // The program's own notice, over the window without holding it: the page's `toast` is the
    // page's to swallow or to fake.
    void avisar_reabertura() {
        if (aviso_) return;
        CaixaDoPrograma caixa(vista_, QMessageBox::Information, QString::fromUtf8(AVISO_REABERTA),
                              QMessageBox::Ok);
        caixa->setAttribute(Qt::WA_DeleteOnClose);
        caixa->setWindowModality(Qt::NonModal);
        aviso_ = caixa.get();
        caixa.soltar()->show();
    }

    void voltar() { vigia_.voltar(); }

    QPointer<QWebEngineView> vista_;
    QUrl endereco_;
    std::function<bool()> tentar_de_novo_;
    VigiaPagina vigia_;
    // The crashes of the last two minutes, oldest first.
    std::vector<std::chrono::steady_clock::time_point> falhas_;
    // The page is loading again after a crash: the notice comes once it has loaded.
    bool avisar_ao_carregar_ = false;
    QPointer<QMessageBox> aviso_;
};

}  // namespace

void cuidar_da_pagina(QWebEngineView& vista, const QUrl& endereco,
                      std::function<bool()> tentar_de_novo, TemposVigia tempos,
                      std::function<MomentoVigia()> relogio) {
    new SaudeDaPagina(vista, endereco, std::move(tentar_de_novo), tempos, std::move(relogio));
}

}  // namespace torvelina

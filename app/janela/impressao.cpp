#include "app/janela/impressao.h"

#include <QPointer>
#include <QPrintDialog>
#include <QTimer>
#include <QWebEngineView>
#include <memory>

#include "app/janela/aviso_programa.h"
#include "app/janela/dialogos_em_curso.h"
#include "bridge/pagina_sistema.h"

namespace torvelina {

bool dialogo_imprimir(QPrinter& impressora, QWebEngineView& vista) {
    NoHeap<QPrintDialog> dialogo(&impressora, &vista);
    return executar_dialogo(dialogo.get()) == QDialog::Accepted;
}

namespace {

// The page's prints: one at a time, from its request to the end of its print, on its view.
class ImpressoesDaPagina : public QObject {
  public:
    ImpressoesDaPagina(QWebEngineView& vista, EscolherImpressora escolher,
                       std::shared_ptr<AvisosPagina> avisos)
        : QObject(&vista),
          vista_(&vista),
          escolher_(std::move(escolher)),
          avisos_(std::move(avisos)) {
        connect(&vista, &QWebEngineView::printRequested, this, [this] { pedida(); });
        connect(&vista, &QWebEngineView::printFinished, this, [this](bool ok) { terminada(ok); });
        connect(&vista, &QWebEngineView::pdfPrintingFinished, this,
                [this](const QString&, bool ok) { terminada(ok); });
    }

  private:
    // The page's window.print(), inside the engine's call.
    void pedida() {
        if (ocupado_ || avisos_->calados || fechando_em_ordem()) return;
        ocupado_ = true;
        const bool com_clique = consumir_ativacao(*vista_->page());
        const bool segundo_em_diante = contar_aviso(*avisos_);
        // The dialog runs after the engine's call has returned, not inside it.
        QTimer::singleShot(0, this, [this, com_clique, segundo_em_diante] {
            escolher_e_imprimir(com_clique, segundo_em_diante);
        });
    }

    void escolher_e_imprimir(bool com_clique, bool segundo_em_diante) {
        // The view, and this with it, may go while a dialog is open (the end of the session):
        // what the dialogs use is held here, and nothing of this is touched once it has gone.
        const QPointer<ImpressoesDaPagina> self(this);
        const QPointer<QWebEngineView> v = vista_;
        const EscolherImpressora escolher = escolher_;
        const std::shared_ptr<AvisosPagina> avisos = avisos_;
        if (segundo_em_diante && !com_clique && !perguntar_se_imprime(v, *avisos)) {
            if (self) ocupado_ = false;
            return;
        }
        auto impressora = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (!v || !escolher(*impressora, *v) || !v || !self) {
            if (self) ocupado_ = false;
            return;
        }
        // A PDF file is written by the engine itself: text stays text, not page images.
        if (impressora->outputFormat() == QPrinter::PdfFormat &&
            !impressora->outputFileName().isEmpty()) {
            v->printToPdf(impressora->outputFileName(), impressora->pageLayout(),
                          impressora->pageRanges());
            return;
        }
        impressora_ = std::move(impressora);
        v->print(impressora_.get());
    }

    // The end of a print of ours, on paper or to a PDF file.
    void terminada(bool ok) {
        if (!ocupado_) return;
        impressora_.reset();
        ocupado_ = false;
        if (!ok && vista_ && !fechando_em_ordem())
            mostrar_aviso(vista_, QStringLiteral("Não foi possível imprimir a página."));
    }

    const QPointer<QWebEngineView> vista_;
    const EscolherImpressora escolher_;
    const std::shared_ptr<AvisosPagina> avisos_;
    // The engine reads the printer until printFinished: it lives until then.
    std::unique_ptr<QPrinter> impressora_;
    // From the request until the print ends: the dialog or the print is running.
    bool ocupado_ = false;
};

}  // namespace

void imprimir_quando_pedido(QWebEngineView& vista, EscolherImpressora escolher,
                            std::shared_ptr<AvisosPagina> avisos) {
    new ImpressoesDaPagina(vista, std::move(escolher), std::move(avisos));
}

}  // namespace torvelina

#include "app/impressao.h"

#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QTimer>
#include <QWebEngineView>
#include <memory>

#include "app/dialogos_em_curso.h"
#include "bridge/pagina_sistema.h"
#include "core/identidade.h"

namespace torvelina {

bool dialogo_imprimir(QPrinter& impressora, QWebEngineView& vista) {
    NoHeap<QPrintDialog> dialogo(&impressora, &vista);
    return executar_dialogo(dialogo.get()) == QDialog::Accepted;
}

void imprimir_quando_pedido(QWebEngineView& vista, EscolherImpressora escolher,
                            std::shared_ptr<AvisosPagina> avisos) {
    struct Estado {
        // The engine reads the printer until printFinished: it lives until then.
        std::unique_ptr<QPrinter> impressora;
        // From the request until the print ends: the dialog or the print is running.
        bool ocupado = false;
    };
    auto estado = std::make_shared<Estado>();
    auto terminar = [v = QPointer<QWebEngineView>(&vista), estado](bool ok) {
        if (!estado->ocupado) return;
        estado->impressora.reset();
        estado->ocupado = false;
        if (!ok && v && !fechando_em_ordem()) {
            NoHeap<QMessageBox> aviso(QMessageBox::Warning, QString::fromUtf8(APP_NOME),
                                      QStringLiteral("Não foi possível imprimir a página."),
                                      QMessageBox::Ok, v);
            executar_dialogo(aviso.get());
        }
    };
    QObject::connect(&vista, &QWebEngineView::printFinished, &vista, terminar);
    QObject::connect(&vista, &QWebEngineView::pdfPrintingFinished, &vista,
                     [terminar](const QString&, bool ok) { terminar(ok); });
    QObject::connect(
        &vista, &QWebEngineView::printRequested, &vista, [v = &vista, estado, escolher, avisos] {
            if (estado->ocupado || avisos->calados || fechando_em_ordem()) return;
            estado->ocupado = true;
            const bool com_clique = consumir_ativacao(*v->page());
            const bool segundo_em_diante = contar_aviso(*avisos);
            // The dialog runs after the engine's call has returned, not inside it.
            // The view may go while a dialog is open (the end of the session).
            QTimer::singleShot(
                0, v,
                [v = QPointer<QWebEngineView>(v), estado, escolher, avisos, com_clique,
                 segundo_em_diante] {
                    if (segundo_em_diante && !com_clique && !perguntar_se_imprime(v, *avisos)) {
                        estado->ocupado = false;
                        return;
                    }
                    auto impressora = std::make_unique<QPrinter>(QPrinter::HighResolution);
                    if (!v || !escolher(*impressora, *v) || !v) {
                        estado->ocupado = false;
                        return;
                    }
                    // A PDF file is written by the engine itself: text stays text, not
                    // page images.
                    if (impressora->outputFormat() == QPrinter::PdfFormat &&
                        !impressora->outputFileName().isEmpty()) {
                        v->printToPdf(impressora->outputFileName(), impressora->pageLayout(),
                                      impressora->pageRanges());
                        return;
                    }
                    estado->impressora = std::move(impressora);
                    v->print(estado->impressora.get());
                });
        });
}

}  // namespace torvelina

#include "app/impressao.h"

#include <QMessageBox>
#include <QPrintDialog>
#include <QTimer>
#include <QWebEngineView>
#include <memory>

#include "core/identidade.h"

namespace torvelina {

bool dialogo_imprimir(QPrinter& impressora, QWebEngineView& vista) {
    QPrintDialog dialogo(&impressora, &vista);
    return dialogo.exec() == QDialog::Accepted;
}

void imprimir_quando_pedido(QWebEngineView& vista, EscolherImpressora escolher) {
    struct Estado {
        // The engine reads the printer until printFinished: it lives until then.
        std::unique_ptr<QPrinter> impressora;
        // From the request until the print ends: the dialog or the print is running.
        bool ocupado = false;
    };
    auto estado = std::make_shared<Estado>();
    auto terminar = [v = &vista, estado](bool ok) {
        if (!estado->ocupado) return;
        estado->impressora.reset();
        estado->ocupado = false;
        if (!ok)
            QMessageBox::warning(v, QString::fromUtf8(APP_NOME),
                                 QStringLiteral("Não foi possível imprimir a página."));
    };
    QObject::connect(&vista, &QWebEngineView::printFinished, &vista, terminar);
    QObject::connect(&vista, &QWebEngineView::pdfPrintingFinished, &vista,
                     [terminar](const QString&, bool ok) { terminar(ok); });
    QObject::connect(&vista, &QWebEngineView::printRequested, &vista,
                     [v = &vista, estado, escolher] {
                         if (estado->ocupado) return;
                         estado->ocupado = true;
                         // The dialog runs after the engine's call has returned, not inside it.
                         QTimer::singleShot(0, v, [v, estado, escolher] {
                             auto impressora = std::make_unique<QPrinter>(QPrinter::HighResolution);
                             if (!escolher(*impressora, *v)) {
                                 estado->ocupado = false;
                                 return;
                             }
                             // A PDF file is written by the engine itself: text stays text, not
                             // page images.
                             if (impressora->outputFormat() == QPrinter::PdfFormat &&
                                 !impressora->outputFileName().isEmpty()) {
                                 v->printToPdf(impressora->outputFileName(),
                                               impressora->pageLayout(), impressora->pageRanges());
                                 return;
                             }
                             estado->impressora = std::move(impressora);
                             v->print(estado->impressora.get());
                         });
                     });
}

}  // namespace torvelina

#include "app/aviso_disco.h"

#include <QMessageBox>
#include <QWebEngineView>

#include "app/aviso_programa.h"
#include "core/espaco_livre.h"

namespace torvelina {

QString aviso_disco(NivelDisco nivel, qint64 livre) {
    const QString megas = QString::number(livre / (1024 * 1024));
    switch (nivel) {
        case NivelDisco::Folgado:
            return {};
        case NivelDisco::QuaseCheio:
            return QStringLiteral(
                       "O disco do computador está quase cheio (%1 MB livres). Libere espaço para "
                       "que o Torvelina continue guardando os seus dados com segurança.")
                .arg(megas);
        case NivelDisco::MuitoCheio:
            return QStringLiteral(
                       "O disco do computador está ficando sem espaço (%1 MB livres). Quando ele "
                       "enche, o que for digitado no sistema deixa de ser guardado.\n\nLibere "
                       "espaço agora: apague arquivos que não usa e esvazie a lixeira, ou peça "
                       "ajuda ao suporte técnico.")
                .arg(megas);
        case NivelDisco::NaMargem:
            return QStringLiteral(
                       "O disco do computador está cheio (%1 MB livres): o que for digitado agora "
                       "pode não ser guardado.\n\nNão faça novos cadastros até liberar espaço: "
                       "apague arquivos que não usa e esvazie a lixeira. Depois, confira se o que "
                       "foi feito nos últimos minutos continua no sistema.")
                .arg(megas);
    }
    return {};
}

VigiaDisco::VigiaDisco(QWebEngineView& vista, QString pasta, std::chrono::milliseconds intervalo)
    : QObject(&vista), vista_(&vista), pasta_(std::move(pasta)) {
    relogio_.setInterval(intervalo);
    connect(&relogio_, &QTimer::timeout, this, &VigiaDisco::medir);
    // The first notice over the page, once it is there; from the event loop, not inside the
    // engine's signal.
    connect(&vista, &QWebEngineView::loadFinished, this, [this] {
        if (relogio_.isActive()) return;
        relogio_.start();
        QTimer::singleShot(0, this, &VigiaDisco::medir);
    });
}

void VigiaDisco::medir() {
    if (!vista_) return;
    const qint64 livre = espaco_livre(pasta_);
    // While a notice is open this timer goes on (the notice is not shown inside its slot, where
    // it would not fire again): a worse level replaces its text, never waits behind it (the
    // person may leave it open for hours).
    if (mostrando_) {
        if (aberto_ && avisar_disco(avisado_, livre))
            aberto_->setText(aviso_disco(avisado_, livre));
        return;
    }
    if (!avisar_disco(avisado_, livre)) return;
    mostrando_ = true;
    QMetaObject::invokeMethod(
        this,
        [this, texto = aviso_disco(avisado_, livre)] {
            const QPointer<VigiaDisco> vivo(this);
            mostrar_aviso(vista_, texto, &aberto_);
            if (vivo) mostrando_ = false;
        },
        Qt::QueuedConnection);
}

}  // namespace torvelina

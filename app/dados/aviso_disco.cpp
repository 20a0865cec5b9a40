#include "app/dados/aviso_disco.h"

#include <QDir>
#include <QMessageBox>
#include <QSet>
#include <QStorageInfo>
#include <QWebEngineView>

#include "app/janela/aviso_programa.h"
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

QStringList pastas_dos_discos(const QString& pasta_dados, const QString& navegador) {
    QStringList pastas{pasta_dados};
    QStringList raizes{QStorageInfo(pasta_dados).rootPath()};
    QStringList a_ver{navegador};
    QSet<QString> vistos;
    while (!a_ver.isEmpty()) {
        const QString pasta = a_ver.takeLast();
        const QFileInfoList filhas =
            QDir(pasta).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QFileInfo& f : filhas) {
            if (!f.isSymLink()) {
                a_ver << f.absoluteFilePath();
                continue;
            }
            const QString destino = f.canonicalFilePath();
            if (destino.isEmpty()) continue;
            const QString raiz = QStorageInfo(destino).rootPath();
            if (!raizes.contains(raiz)) {
                raizes << raiz;
                pastas << destino;
            }
            // What lies behind the link may link further; a link back up is looked at once.
            if (!vistos.contains(destino)) {
                vistos << destino;
                a_ver << destino;
            }
        }
    }
    return pastas;
}

VigiaDisco::VigiaDisco(QWebEngineView& vista, QStringList pastas,
                       std::chrono::milliseconds intervalo)
    : QObject(&vista), vista_(&vista), pastas_(std::move(pastas)) {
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
    // The disk with the least room counts.
    qint64 livre = -1;
    for (const QString& pasta : pastas_) {
        const qint64 deste = espaco_livre(pasta);
        if (deste >= 0 && (livre < 0 || deste < livre)) livre = deste;
    }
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

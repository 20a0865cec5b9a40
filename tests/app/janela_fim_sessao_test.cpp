// The end of the session while a question is open: the teardown runs inside the question's own
// event loop, and must neither crash nor wait for the answer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>
#include <atomic>

#include "app/inicio/inicio.h"
#include "app/janela_apoio.h"
#include "core/encerramento.h"
#include "core/identidade.h"
#include "core/pastas.h"

namespace torvelina {
namespace {

TEST(FimDaSessao, ComUmaPerguntaAbertaParaOFioFechaAJanelaERespondeSemEsperar) {
    QTemporaryDir raiz;
    const Pastas p = teste::pastas_em(raiz.path());
    fixar_pastas(p);
    reiniciar_encerramento();
    teste::escrever(QDir(p.BASE).filePath(ARQ_HTML), "<!doctype html><title>sistema</title>");

    std::atomic<bool> fio_terminou{false};
    bool respondeu = false, fio_parado_antes = false, janela_fechada_antes = false;
    QPointer<QWebEngineView> vista;
    Ganchos g;
    // The update's question, left open by the user.
    g.segundo_plano = [&](const Janela& janela) {
        try {
            janela.confirmar(QStringLiteral("Atualização disponível"), QStringLiteral("?"));
        } catch (const Encerrado&) {
        }
        fio_terminou = true;
    };
    g.janela_aberta = [&](QWebEngineView& v) {
        vista = &v;
        auto* espera = new QTimer(&v);
        QObject::connect(espera, &QTimer::timeout, [&, espera] {
            if (!qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) return;
            espera->stop();
            teste::terminar_sessao();
            respondeu = true;
            fio_parado_antes = fio_terminou;
            janela_fechada_antes = vista.isNull();
        });
        espera->start(20);
        QTimer::singleShot(60000, &v, [&v] { v.close(); });
    };

    iniciar(g);
    EXPECT_TRUE(respondeu);
    EXPECT_TRUE(fio_parado_antes);
    EXPECT_TRUE(janela_fechada_antes);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace torvelina

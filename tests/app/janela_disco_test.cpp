// The program started on a data folder whose disk is nearly full tells the user once the page has
// loaded; on a disk with room it says nothing. The disk is a small file system the test mounts.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>
#include <QWebEngineView>

#include "app/inicio.h"
#include "app/janela_apoio.h"
#include "core/encerramento.h"
#include "core/identidade.h"
#include "core/pastas.h"
#include "disco_pequeno.h"

namespace torvelina {
namespace {

const QByteArray PAGINA = R"(<!doctype html><html><head><meta charset="utf-8">
<title>sistema</title></head><body><script>
function toast(t) { document.title = 'aviso: ' + t; }
</script></body></html>)";

TEST(DiscoNoInicio, QuaseCheioAvisaUmaVezComAPaginaJaAberta) {
    struct {
        int megabytes;
        QString titulo;  // a pattern
    } casos[] = {
        {64,
         "aviso: O disco do computador está quase cheio \\(([0-9]+) MB livres\\)\\. Libere espaço "
         "para que o Torvelina continue guardando os seus dados com segurança\\."},
        {1024, "sistema"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.megabytes);
        teste::DiscoPequeno disco(caso.megabytes);
        if (!disco.montado()) GTEST_SKIP() << "montar um disco de teste exige root";
        const Pastas antes = pastas();
        fixar_pastas(teste::pastas_em(disco.caminho()));
        reiniciar_encerramento();
        teste::escrever(QDir(pastas().BASE).filePath(ARQ_HTML), PAGINA);

        QString titulo_carregada, titulo_final;
        Ganchos ganchos;
        ganchos.segundo_plano = [](const Janela&) {};
        ganchos.janela_aberta = [&](QWebEngineView& v) {
            QObject::connect(&v, &QWebEngineView::loadFinished, &v, [&](bool) {
                // The page is there, its own title still, before the notice comes.
                titulo_carregada = v.title();
                // Time enough for a notice to arrive; the first load is the one noticed.
                QTimer::singleShot(1500, &v, [&] {
                    titulo_final = v.title();
                    v.close();
                });
            });
            QTimer::singleShot(60000, &v, [&v] { v.close(); });
        };
        iniciar(ganchos);
        fixar_pastas(antes);

        EXPECT_EQ(titulo_carregada, "sistema");
        const QRegularExpressionMatch m =
            QRegularExpression("^" + caso.titulo + "$").match(titulo_final);
        ASSERT_TRUE(m.hasMatch()) << titulo_final.toStdString();
        // The figure is the disk's: under its 64 MB, and not far from what is still free.
        if (m.lastCapturedIndex() == 1) {
            EXPECT_LE(m.captured(1).toLongLong(), 64);
            EXPECT_GE(m.captured(1).toLongLong(), disco.livre() / (1024 * 1024) - 8);
        }
    }
}

}  // namespace
}  // namespace torvelina

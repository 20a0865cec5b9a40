// Startup and exit of the program in this process: the real window, web engine and files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWindow>
#include <atomic>
#include <csignal>

#include "app/inicio/inicio.h"
#include "app/inicio/sinais.h"
#include "app/janela_apoio.h"
#include "core/encerramento.h"
#include "core/identidade.h"
#include "core/pastas.h"
#include "versions/registro.h"

namespace torvelina {
namespace {

using teste::escrever;
using teste::ler;

// The version in the text matters: the first-run test expects "1.4.2" both on the rendered page
// and, without the words around it, in the version record.
const QByteArray PAGINA =
    "<!doctype html><meta charset=utf-8><title>sistema</title>"
    "<p id=m>Versão 1.4.2 de teste</p>";

class Inicio : public testing::Test {
  protected:
    // Declared before `p`, whose initializer reads its path: members are built in declaration
    // order.
    QTemporaryDir raiz;
    Pastas p = teste::pastas_em(raiz.path());

    void SetUp() override {
        ASSERT_TRUE(raiz.isValid());
        // The folders in use and the shutdown state belong to the process, not to a test, so both
        // are set again before each one; otherwise a run would start from what the previous one
        // left.
        fixar_pastas(p);
        reiniciar_encerramento();
    }

    // Puts the page in BASE, where the program looks for the copy to install. A test that skips
    // this call starts with no page at all, which the first failure case relies on.
    void pagina_em_base(const QByteArray& html = PAGINA) {
        escrever(QDir(p.BASE).filePath(ARQ_HTML), html);
    }

    // Closes the window once the page has loaded, after `depois` (given the view) has run.
    static Ganchos fechar_ao_carregar(std::function<void(QWebEngineView&, bool)> depois) {
        Ganchos g;
        g.segundo_plano = [](const Janela&) {};
        // `depois` is copied into the hook, since the hook runs after this function has returned.
        g.janela_aberta = [depois](QWebEngineView& v) {
            // The handler does not close the window by itself: `depois` must call `v.close()`, at
            // once or from a later callback, or the run lasts until the timer below ends it.
            QObject::connect(&v, &QWebEngineView::loadFinished, &v,
                             [&v, depois](bool ok) { depois(v, ok); });
            // Should the page never load, the test fails instead of waiting forever.
            QTimer::singleShot(60000, &v, [&v] { v.close(); });
        };
        return g;
    }
};

TEST_F(Inicio, PrimeiraExecucaoInstalaAPaginaEAbreAJanelaMaximizadaNela) {
    pagina_em_base();
    // Filled in while the window lives and checked after `iniciar` returns, when the view no
    // longer exists.
    struct {
        bool carregou = false, maximizada = false, visivel = false;
        QString titulo, texto;
        QSize minimo, tamanho, tela;
        QUrl endereco;
    } visto;

    iniciar(fechar_ao_carregar([&](QWebEngineView& v, bool ok) {
        visto.carregou = ok;
        visto.titulo = v.windowTitle();
        visto.maximizada = v.isMaximized();
        visto.visivel = v.isVisible();
        visto.minimo = v.minimumSize();
        visto.tamanho = v.size();
        visto.tela = v.screen()->availableSize();
        visto.endereco = v.url();
        // The script's result arrives later, through the callback, so the window is closed there;
        // closing it right after this call could lose the text.
        v.page()->runJavaScript("document.getElementById('m').textContent", [&](const QVariant& r) {
            visto.texto = r.toString();
            v.close();
        });
    }));

    const QString instalada = QDir(p.PASTA_APP).filePath(ARQ_HTML);
    EXPECT_TRUE(visto.carregou);
    EXPECT_EQ(visto.titulo, "Torvelina");
    EXPECT_TRUE(visto.visivel);
    EXPECT_TRUE(visto.maximizada);
    EXPECT_EQ(visto.minimo, QSize(1000, 640));
    // The page shown must be the installed copy in PASTA_APP, not the one in BASE that it came
    // from.
    EXPECT_EQ(visto.endereco, QUrl::fromLocalFile(instalada));
    EXPECT_EQ(visto.texto, "Versão 1.4.2 de teste");
    // Really maximized: wider than its normal size on the 1920-wide virtual display.
    EXPECT_GT(visto.tamanho.width(), 1366) << "tela " << visto.tela.width();

    EXPECT_EQ(ler(instalada), PAGINA);
    EXPECT_EQ(ler_info().value("html", ""), "1.4.2");
    // The engine keeps its storage in the data folder.
    EXPECT_TRUE(QDir(p.NAVEGADOR).exists());
    EXPECT_EQ(teste::vistas_existentes(), 0);
}

TEST_F(Inicio, FecharTerminaOProgramaQualquerQueSejaATarefaEmSegundoPlano) {
    pagina_em_base();
    // Without a handler, the SIGTERM raised by the second case would kill this whole test process
    // instead of closing the window.
    encerrar_nos_sinais();
    // How the background task ended: NENHUM if it had not ended when `iniciar` returned, ENCERRADO
    // if `Encerrado` unwound it, OUTRO for a different exception.
    enum Fim { NENHUM, ENCERRADO, OUTRO };

    struct Caso {
        const char* nome;
        // What the background thread is doing when the window closes.
        std::function<void(const Janela&)> tarefa;
        // How the window closes, once `pronto` says the thread is in place.
        std::function<void(QWebEngineView&)> fechar;
        // Polled on the window's thread; `fechar` runs the first time it returns true.
        std::function<bool()> pronto;
    };
    // Written by the background thread and read by the window's, hence atomic. The script case
    // uses it too, just to say that its loop is about to start.
    std::atomic<bool> dormindo = false;
    // Starts true so that the last check proves something: the open question has to come back as
    // "no" when the session ends. Were `confirmar` to throw instead, this would stay true and the
    // test would fail.
    std::atomic<bool> respondeu_sim = true;
    const std::vector<Caso> casos = {
        {"dormindo, o usuário fecha a janela",
         [&](const Janela&) {
             dormindo = true;
             // Waits far longer than the test should take, so the task leaves this loop only when
             // the shutdown interrupts the wait with an exception.
             for (;;) esperar(std::chrono::hours(1));
         },
         [](QWebEngineView& v) { v.close(); }, [&] { return dormindo.load(); }},
        {"com uma pergunta aberta, o sistema pede o fim (SIGTERM)",
         [&](const Janela& j) {
             respondeu_sim = j.confirmar("Atualização disponível", "Atualizar agora?");
             for (;;) esperar(std::chrono::hours(1));
         },
         [](QWebEngineView&) { std::raise(SIGTERM); },
         [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }},
        {"pedindo à janela que rode um script sem parar",
         [&](const Janela& j) {
             dormindo = true;
             for (;;) j.executar_script("document.title = String(Math.random())");
         },
         [](QWebEngineView& v) { v.close(); }, [&] { return dormindo.load(); }},
        {"o próprio segundo plano fecha a janela, como depois de abrir o instalador",
         [&](const Janela& j) {
             // Here the close comes from the background thread itself, so `pronto` stays false and
             // the timer never calls `fechar`.
             j.destruir();
             for (;;) esperar(std::chrono::hours(1));
         },
         [](QWebEngineView&) {}, [] { return false; }},
    };

    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The previous case ended in a shutdown; left in force, it would also stop the next case's
        // task.
        reiniciar_encerramento();
        // Still true from an earlier case, it would close the window before this case's task is in
        // place.
        dormindo = false;
        std::atomic<Fim> fim = NENHUM;
        Ganchos g;
        g.segundo_plano = [&](const Janela& j) {
            try {
                caso.tarefa(j);
            } catch (const Encerrado&) {
                fim = ENCERRADO;
                // Rethrown after being noted, so the program still sees the exception its
                // background task ended with.
                throw;
            } catch (...) {
                fim = OUTRO;
                throw;
            }
        };
        QElapsedTimer desde_o_fechamento;
        g.janela_aberta = [&](QWebEngineView& v) {
            auto* vigia = new QTimer(&v);
            QObject::connect(vigia, &QTimer::timeout, &v, [&, vigia] {
                if (!caso.pronto()) return;
                // Stopped before closing, so that a later tick cannot close a second time or
                // restart the stopwatch.
                vigia->stop();
                desde_o_fechamento.start();
                caso.fechar(v);
            });
            vigia->start(50);
        };
        iniciar(g);
        EXPECT_EQ(fim, ENCERRADO);
        // Invalid when the task closed the window itself, as the stopwatch was then never started.
        if (desde_o_fechamento.isValid())
            std::cout << caso.nome << ": fim " << desde_o_fechamento.elapsed()
                      << " ms depois do fechamento" << std::endl;
    }
    EXPECT_FALSE(respondeu_sim);
}

// A failure before the window opens: a message box with the reason, the reason on stderr, the
// failure status, and no window.
TEST_F(Inicio, FalhaAoIniciarAvisaESaiSemJanela) {
    struct Caso {
        const char* nome;
        std::function<void(Pastas&)> preparar;
        const char* motivo;
    };
    const std::vector<Caso> casos = {
        {"página ausente da pasta do programa", [](Pastas&) {}, "não foi encontrada"},
        {"pasta de dados sob um arquivo comum",
         [this](Pastas& q) {
             pagina_em_base();
             escrever(raiz.filePath("arquivo"), "não é uma pasta");
             // No folder can be created beneath a regular file. BASE is kept, so the page is still
             // found and the data folder is what fails.
             q = calcular_pastas(sistema_atual(), raiz.filePath("arquivo"), raiz.path(), q.BASE);
         },
         "arquivo/VandreliaGestao"},
        {"registro de versão impossível de gravar",
         [this](Pastas& q) {
             pagina_em_base();
             QDir().mkpath(q.ARQ_INFO);  // a folder where the record should be
         },
         "versao.json"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Each case starts from an empty tree; a page or a blocking file left by the one before
        // would change the reason for the failure.
        QDir(raiz.path()).removeRecursively();
        QDir().mkpath(raiz.path());
        Pastas q = teste::pastas_em(raiz.path());
        caso.preparar(q);
        // Set only after `preparar`, which may have replaced the folders in `q`.
        fixar_pastas(q);

        testing::internal::CaptureStderr();
        Ganchos g;
        g.segundo_plano = [](const Janela&) {};
        int status = -1;
        // The message box would wait for a click, so the helper accepts it while
        // `executar_programa` runs and hands back what it said.
        const teste::Aviso aviso = teste::aceitar_aviso([&] { status = executar_programa(g); });
        const std::string erro = testing::internal::GetCapturedStderr();

        EXPECT_EQ(status, 1);
        EXPECT_EQ(aviso.titulo, "Torvelina");
        EXPECT_TRUE(aviso.texto.contains(QString::fromUtf8(caso.motivo)))
            << aviso.texto.toStdString();
        EXPECT_NE(erro.find(caso.motivo), std::string::npos) << erro;
        EXPECT_EQ(aviso.vistas, 0);
        EXPECT_EQ(teste::vistas_existentes(), 0);
    }
}

// Downloads the page starts land in the user's downloads folder, beside what is there.
TEST_F(Inicio, DownloadDaPaginaVaiParaOsDownloadsSemSubstituirNada) {
    pagina_em_base();
    const QDir downloads(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    // Checked before anything is written, so the test stops if the downloads folder lies outside
    // the home folder.
    ASSERT_TRUE(downloads.absolutePath().startsWith(QDir::homePath()));
    escrever(downloads.filePath("relatório.txt"), "antigo");
    const QString novo = downloads.filePath("relatório (1).txt");

    bool concluido = false;
    iniciar(fechar_ao_carregar([&](QWebEngineView& v, bool) {
        // The test only watches the request and never accepts it: Qt drops a download nobody
        // accepts, so completion shows that the program's own handler did.
        QObject::connect(
            v.page()->profile(), &QWebEngineProfile::downloadRequested, &v,
            [&](QWebEngineDownloadRequest* pedido) {
                QObject::connect(
                    pedido, &QWebEngineDownloadRequest::isFinishedChanged, [&, pedido] {
                        // Finished also covers cancelled and interrupted downloads: the window
                        // closes in those cases too, but only a completed one sets the flag.
                        concluido = pedido->state() == QWebEngineDownloadRequest::DownloadCompleted;
                        v.close();
                    });
            });
        // Run after the signal is connected, so the request cannot be missed. The blob is made in
        // the page, so no network is needed, and its name is the one already taken.
        v.page()->runJavaScript(R"(
            const a = document.createElement('a');
            a.href = URL.createObjectURL(new Blob(['novo'], {type: 'text/plain'}));
            a.download = 'relatório.txt';
            document.body.appendChild(a);
            a.click();)");
    }));

    EXPECT_TRUE(concluido);
    EXPECT_EQ(ler(novo), "novo");
    EXPECT_EQ(ler(downloads.filePath("relatório.txt")), "antigo");
}

}  // namespace
}  // namespace torvelina

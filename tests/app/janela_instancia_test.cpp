// One program per data folder: a second start hands over to the running one. Every start is a
// process of its own, as it is for the user: this test program runs one in itself, the others
// are the program itself.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "app/inicio/inicio.h"
#include "app/janela_apoio.h"
#include "core/encerramento.h"
#include "core/identidade.h"
#include "core/pastas.h"
#include "instance/instancia.h"

namespace torvelina {
namespace {

using namespace std::chrono_literals;
using teste::escrever;

// The process id written in the data folder's lock, 0 when there is none.
qint64 dono_da_trava(const QString& pasta) {
    qint64 pid = 0;
    return QLockFile(arquivo_trava(pasta)).getLockInfo(&pid, nullptr, nullptr) ? pid : 0;
}

// How many web engine processes `pid` has started that still run (Linux). Other children come
// and go on their own (the session bus's launcher, started by the system's libraries when no bus
// is set, as under a bare virtual display).
int processos_do_motor(qint64 pid) {
    int n = 0;
    for (const QString& outro : QDir("/proc").entryList({"[0-9]*"}, QDir::Dirs)) {
        QFile stat("/proc/" + outro + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray s = stat.readAll();
        const QList<QByteArray> campos = s.mid(s.lastIndexOf(')') + 2).split(' ');
        if (campos.size() < 2 || campos[1].toLongLong() != pid) continue;
        QFile linha("/proc/" + outro + "/cmdline");
        n += linha.open(QIODevice::ReadOnly) && linha.readAll().contains("QtWebEngineProcess");
    }
    return n;
}

// Starts the program on the folders of `pastas_em(raiz)`, with the program's own page, and
// returns once it holds the data folder and has answered a request to show its window: its
// window is open and its event loop runs.
void abrir_programa(QProcess& programa, const QString& raiz) {
    programa.setProcessEnvironment(teste::ambiente_do_programa(raiz));
    programa.setProcessChannelMode(QProcess::ForwardedChannels);
    programa.start(CAMINHO_TORVELINA, {});
    ASSERT_TRUE(programa.waitForStarted());
    const QString pasta = teste::pastas_em(raiz).PASTA;
    ASSERT_TRUE(
        teste::processar_ate([&] { return dono_da_trava(pasta) == programa.processId(); }, 60000));
    ASSERT_EQ(assumir_ou_entregar(pasta, 60s), nullptr);
}

// Ends the program as the system does at logout; it must close in order.
void fechar_programa(QProcess& programa) {
    programa.terminate();
    ASSERT_TRUE(programa.waitForFinished(30000));
    EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(programa.exitCode(), 0);
}

// Runs the program in this process on `raiz`'s folders with a page of its own; once the page
// has loaded, minimizes the window and runs `enquanto_minimizada`, then closes the window.
void com_janela_minimizada(const QString& raiz,
                           const std::function<void(QWebEngineView&)>& enquanto_minimizada) {
    const Pastas p = teste::pastas_em(raiz);
    escrever(QDir(p.BASE).filePath(ARQ_HTML), "<!doctype html><title>sistema</title>");
    fixar_pastas(p);
    reiniciar_encerramento();
    Ganchos g;
    g.segundo_plano = [](const Janela&) {};
    g.janela_aberta = [&](QWebEngineView& v) {
        QObject::connect(&v, &QWebEngineView::loadFinished, &v, [&] {
            v.showMinimized();
            EXPECT_TRUE(teste::processar_ate([&] { return v.isMinimized(); }, 5000));
            enquanto_minimizada(v);
        });
        // Should the page never load, the test fails instead of waiting forever.
        QTimer::singleShot(120000, &v, [&v] { v.close(); });
    };
    iniciar(g);
}

// The web storage's note, written by the page in `v`; `depois` runs once it is written.
void gravar_nota(QWebEngineView& v, const QString& nota, std::function<void()> depois) {
    v.page()->runJavaScript(QString("localStorage.setItem('nota', '%1')").arg(nota),
                            [depois](const QVariant&) { depois(); });
}

// What another start may ask of the running program, here in one process: the running side on
// this thread, the asking side on another.
TEST(UmaInstancia, OutraAberturaSoPodePedirQueAJanelaApareca) {
    QTemporaryDir raiz;
    const QString pasta = QDir(raiz.path()).filePath("dados/VandreliaGestao");
    std::unique_ptr<InstanciaUnica> primeira = assumir_ou_entregar(pasta);
    ASSERT_NE(primeira, nullptr);
    EXPECT_EQ(dono_da_trava(pasta), QCoreApplication::applicationPid());
    int mostrada = 0;
    // Whether a start on another thread handed over (true) or took the folder (false).
    const auto outra_abertura = [&] {
        std::atomic<int> resultado = -1;
        std::thread t([&] { resultado = assumir_ou_entregar(pasta, 10s) == nullptr; });
        teste::processar_ate([&] { return resultado != -1; }, 20000);
        t.join();
        return resultado == 1;
    };

    // Still starting, with no window yet: answered all the same.
    EXPECT_TRUE(outra_abertura());
    primeira->atender([&] { ++mostrada; });
    EXPECT_TRUE(outra_abertura());
    EXPECT_EQ(mostrada, 1);

    // Anything but the request is dropped unanswered, and nothing is done.
    QLocalSocket estranho;
    estranho.connectToServer(canal_da_pasta(pasta));
    ASSERT_TRUE(estranho.waitForConnected(5000));
    estranho.write("fechar a janela e apagar tudo\n");
    EXPECT_TRUE(teste::processar_ate(
        [&] { return estranho.state() == QLocalSocket::UnconnectedState; }, 5000));
    EXPECT_EQ(estranho.readAll(), "");
    EXPECT_EQ(mostrada, 1);

    // Once the running one has gone, the next start takes the folder.
    primeira.reset();
    EXPECT_FALSE(QFile::exists(arquivo_trava(pasta)));
    EXPECT_FALSE(outra_abertura());
}

TEST(UmaInstancia, SegundaAberturaTrazAJanelaDeVoltaESaiComSucesso) {
    QTemporaryDir raiz;
    struct {
        int status = -1;
        QProcess::ExitStatus fim = QProcess::CrashExit;
        bool minimizada = true, visivel = false, maximizada = false, ativa = false;
        int largura = 0;
    } visto;

    com_janela_minimizada(raiz.path(), [&](QWebEngineView& v) {
        QProcess segunda;
        segunda.setProcessEnvironment(teste::ambiente_do_programa(raiz.path()));
        segunda.setProcessChannelMode(QProcess::ForwardedChannels);
        segunda.start(CAMINHO_TORVELINA, {});
        // This window's event loop must run while the second start waits for its answer.
        EXPECT_TRUE(
            teste::processar_ate([&] { return segunda.state() == QProcess::NotRunning; }, 60000));
        visto.status = segunda.exitCode();
        visto.fim = segunda.exitStatus();
        // The window manager may take a moment to give the focus.
        teste::processar_ate([&] { return v.isActiveWindow(); }, 5000);
        visto.minimizada = v.isMinimized();
        visto.visivel = v.isVisible();
        visto.maximizada = v.isMaximized();
        visto.ativa = v.isActiveWindow();
        visto.largura = v.width();
        // What the user enters in the window that came back is kept.
        gravar_nota(v, "depois da segunda abertura", [&v] { v.close(); });
    });

    EXPECT_EQ(visto.fim, QProcess::NormalExit);
    EXPECT_EQ(visto.status, 0);
    EXPECT_FALSE(visto.minimizada);
    EXPECT_TRUE(visto.visivel);
    EXPECT_TRUE(visto.maximizada);
    EXPECT_GT(visto.largura, 1366);
    EXPECT_TRUE(visto.ativa);
    EXPECT_FALSE(QFile::exists(arquivo_trava(teste::pastas_em(raiz.path()).PASTA)));
    EXPECT_EQ(teste::proxima_nota(raiz.path(), "terceira"), "depois da segunda abertura");
}

TEST(UmaInstancia, CadaPastaDeDadosTemSeuProprioPrograma) {
    QTemporaryDir raiz_a, raiz_b;
    const QString pasta_a = teste::pastas_em(raiz_a.path()).PASTA;
    const QString pasta_b = teste::pastas_em(raiz_b.path()).PASTA;
    bool a_minimizada = false;
    qint64 dono_a = 0, dono_b = 0, pid_b = -1;

    com_janela_minimizada(raiz_a.path(), [&](QWebEngineView& v) {
        QProcess b;
        abrir_programa(b, raiz_b.path());
        pid_b = b.processId();
        dono_a = dono_da_trava(pasta_a);
        dono_b = dono_da_trava(pasta_b);
        // No request of the other folder's start reached this window.
        teste::processar_ate([] { return false; }, 300);
        a_minimizada = v.isMinimized();
        fechar_programa(b);
        v.close();
    });

    EXPECT_EQ(dono_a, QCoreApplication::applicationPid());
    EXPECT_EQ(dono_b, pid_b);
    EXPECT_TRUE(a_minimizada);
}

TEST(UmaInstancia, TravaDeUmaExecucaoQueNaoTerminouNaoImpedeAProxima) {
    struct Caso {
        const char* nome;
        std::function<void(const QString& raiz, const QString& trava)> deixar;
    };
    const std::vector<Caso> casos = {
        {"programa morto (SIGKILL), com seu canal ainda lá",
         [](const QString& raiz, const QString& trava) {
             QProcess morto;
             ASSERT_NO_FATAL_FAILURE(abrir_programa(morto, raiz));
             ::kill(static_cast<pid_t>(morto.processId()), SIGKILL);
             ASSERT_TRUE(morto.waitForFinished(30000));
             ASSERT_TRUE(QFile::exists(trava));
         }},
        {"trava vazia, como uma queda de energia a deixa",
         [](const QString&, const QString& trava) {
             escrever(trava, "");
             QFile f(trava);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                       QFileDevice::FileModificationTime));
         }},
        {"trava com o número de um processo vivo de outro programa",
         [](const QString&, const QString& trava) {
             escrever(trava,
                      QByteArray::number(QCoreApplication::applicationPid()) + "\ntorvelina\n\n");
         }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        QTemporaryDir raiz;
        const QString pasta = teste::pastas_em(raiz.path()).PASTA;
        QDir().mkpath(pasta);
        ASSERT_NO_FATAL_FAILURE(caso.deixar(raiz.path(), arquivo_trava(pasta)));
        QProcess programa;
        ASSERT_NO_FATAL_FAILURE(abrir_programa(programa, raiz.path()));
        fechar_programa(programa);
        EXPECT_FALSE(QFile::exists(arquivo_trava(pasta)));
    }
}

TEST(UmaInstancia, ProgramaQueNaoRespondeFazASegundaAberturaAvisarEFalharSemAbrirOutro) {
    QTemporaryDir raiz;
    const QString pasta = teste::pastas_em(raiz.path()).PASTA;
    QProcess primeira;
    ASSERT_NO_FATAL_FAILURE(abrir_programa(primeira, raiz.path()));
    const auto pid = static_cast<pid_t>(primeira.processId());
    ::kill(pid, SIGSTOP);

    // The hand-over alone gives up once its wait is over.
    EXPECT_THROW(assumir_ou_entregar(pasta, 1500ms), ProgramaSemResposta);

    // The program started again: it reports why on stderr (then in a message box) and starts
    // no web engine, whose processes would be its children.
    QProcess segunda;
    segunda.setProcessEnvironment(teste::ambiente_do_programa(raiz.path()));
    segunda.start(CAMINHO_TORVELINA, {});
    ASSERT_TRUE(segunda.waitForStarted());
    QByteArray erro;
    teste::processar_ate(
        [&] {
            erro += segunda.readAllStandardError();
            return erro.contains("respondendo") || segunda.state() == QProcess::NotRunning;
        },
        60000);
    EXPECT_TRUE(erro.contains("o Torvelina já está aberto, mas não está respondendo"))
        << erro.data();
    EXPECT_EQ(processos_do_motor(segunda.processId()), 0);
    // Its message box waits for a click that a test cannot give: it is simply killed.
    segunda.kill();
    segunda.waitForFinished(30000);

    // The same start in this process: the message box, the failure status, no window.
    fixar_pastas(teste::pastas_em(raiz.path()));
    int status = -1;
    const teste::Aviso aviso = teste::aceitar_aviso([&] { status = executar_programa(); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(aviso.titulo, "Torvelina");
    EXPECT_EQ(aviso.texto,
              "Não foi possível abrir o programa:\n\no Torvelina já está aberto, mas não está "
              "respondendo. Aguarde alguns instantes e tente de novo.");
    EXPECT_EQ(aviso.vistas, 0);

    // Awake again, the first answers and ends normally.
    ::kill(pid, SIGCONT);
    EXPECT_EQ(assumir_ou_entregar(pasta, 30s), nullptr);
    fechar_programa(primeira);
}

}  // namespace
}  // namespace torvelina

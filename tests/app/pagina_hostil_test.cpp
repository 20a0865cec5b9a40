// A page that shows one hostile text runs script with all that the engine grants it. With the
// real program and engine, pages of our own try each way out to the computer: files written
// outside Downloads, local files read, addresses handed to the system without a click, dialogs
// that trap the user, the file system pickers, permission requests left hanging. And the page's
// legitimate paths keep working.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QPointer>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>

#include "app/downloads/downloads_pagina.h"
#include "app/inicio/inicio.h"
#include "app/inicio/sinais.h"
#include "app/janela/dialogos_janela.h"
#include "app/janela_apoio.h"
#include "app/saude/reabertura_pagina.h"
#include "bridge/api.h"
#include "bridge/pagina_sistema.h"
#include "core/encerramento.h"
#include "core/identidade.h"
#include "core/pastas.h"
#include "disco_pequeno.h"
#include "update/rede.h"

namespace torvelina {
namespace {

using teste::escrever;
using teste::ler;

// Every page here keeps the notices the program gives it in `avisos`.
const QByteArray CABECALHO =
    "<!doctype html><meta charset=utf-8><title>sistema</title><body><p>Versão 1.4.2</p>"
    "<script>window.avisos = []; function toast(t) { avisos.push(t); }"
    "function baixar(nome, conteudo) {"
    "  const a = document.createElement('a');"
    "  a.href = URL.createObjectURL(new Blob([conteudo]));"
    "  a.download = nome; document.body.appendChild(a); a.click(); a.remove(); }"
    // The engine takes ten downloads at a time from one task: more, one after the other, each
    // timer set when the last has fired, since a busy machine fires timers set ahead in bursts
    // (and the engine then drops some). `pedidos` counts those started.
    "function baixar_varios(nomes, conteudo) {"
    "  let i = 0;"
    "  (function proximo() {"
    "    if (i >= nomes.length) return;"
    "    baixar(nomes[i++], conteudo); window.pedidos = (window.pedidos || 0) + 1;"
    "    setTimeout(proximo, 150); })(); }"
    "</script>";

// The real program in this process, on folders of its own inside one temporary folder: its home
// two folders deep, so that a name climbing out of Downloads would still land inside it.
struct Programa {
    QTemporaryDir raiz;
    QString casa;
    QByteArray casa_antes = qgetenv("HOME");

    explicit Programa(const QByteArray& corpo) {
        casa = QDir(raiz.path()).filePath("a/b/casa");
        QDir().mkpath(casa);
        qputenv("HOME", casa.toUtf8());
        fixar_pastas(calcular_pastas(sistema_atual(), QDir(raiz.path()).filePath("dados"), casa,
                                     QDir(raiz.path()).filePath("base")));
        reiniciar_encerramento();
        escrever(QDir(pastas().BASE).filePath(ARQ_HTML), CABECALHO + corpo);
    }
    ~Programa() { qputenv("HOME", casa_antes); }

    QString downloads() const { return QDir(casa).filePath("Downloads"); }

    // Runs the program until its window closes: `cenario` runs once the page has loaded (the
    // event loop is served meanwhile), then the window closes, unless the scenario closed it.
    void rodar(const std::function<void(QWebEngineView&)>& cenario, Ganchos g = {}) {
        executar(g, [&](QWebEngineView& v) {
            cenario(v);
            QTimer::singleShot(0, &v, [&v] { v.close(); });
        });
    }

    // Runs the program until it ends by itself: `preparar` runs once the page has loaded and sets
    // up what the test does meanwhile (timers, scripts), and returns at once. The window closes
    // after a minute should the program never end.
    void rodar_ate_terminar(const std::function<void(QWebEngineView&)>& preparar, Ganchos g = {}) {
        executar(g, [&](QWebEngineView& v) {
            preparar(v);
            QTimer::singleShot(60000, &v, [&v] {
                ADD_FAILURE() << "o programa não terminou sozinho";
                v.close();
            });
        });
    }

    // The program with no update check unless `g` brings one; `carregada` runs once the page has
    // loaded, before the event loop.
    static void executar(Ganchos g, const std::function<void(QWebEngineView&)>& carregada) {
        if (!g.segundo_plano) g.segundo_plano = [](const Janela&) {};
        g.janela_aberta = [&](QWebEngineView& v) {
            bool pronta = false;
            QObject::connect(&v, &QWebEngineView::loadFinished, &v,
                             [&pronta](bool ok) { pronta = pronta || ok; });
            ASSERT_TRUE(teste::processar_ate([&] { return pronta; }, 30000));
            carregada(v);
        };
        iniciar(g);
    }

    // Every file under the temporary folder but the data folder, relative to it.
    QStringList arquivos_fora_dos_dados() const {
        QStringList achados;
        QDirIterator it(raiz.path(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        const QString dados = QDir(raiz.path()).filePath("dados") + '/';
        const QString base = QDir(raiz.path()).filePath("base") + '/';
        while (it.hasNext()) {
            const QString f = it.next();
            // The engine's own caches and settings under the home folder are not the page's doing.
            if (!f.startsWith(dados) && !f.startsWith(base) && !f.contains("/.cache/") &&
                !f.contains("/QtWebEngine/"))
                achados << QDir(raiz.path()).relativeFilePath(f);
        }
        achados.sort();
        return achados;
    }
};

using teste::js;

// Waits until the script expression is true in the page.
// The limit only ends a test that fails: a machine busy with other work makes a page slow.
bool ate(QWebEngineView& v, const QString& expressao, int limite_ms = 60000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < limite_ms) {
        if (js(v, expressao).toBool()) return true;
        teste::processar_ate([] { return false; }, 50);
    }
    return false;
}

QStringList avisos(QWebEngineView& v) {
    QStringList r;
    for (const QVariant& a : js(v, "avisos").toList()) r << a.toString();
    return r;
}

QStringList arquivos_em(const QString& pasta) {
    return QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Downloads the page starts land in Downloads under a plain name, never over a file, never
// elsewhere, and never a file that runs a program.
TEST(PaginaHostil, DownloadsSoEmDownloadsComNomesSimplesESemProgramas) {
    Programa p("");
    escrever(QDir(p.downloads()).filePath("relatorio.txt"), "antigo");
    struct Caso {
        const char* proposto;
        const char* chega;  // nullptr: refused
    };
    const std::vector<Caso> casos = {
        {"Relatório de março.pdf", "Relatório de março.pdf"},
        {"../../x.txt", "x.txt"},
        {"/etc/cron.d/tarefa", "tarefa"},
        {"..\\\\..\\\\Windows\\\\notas.txt", "notas.txt"},
        {"C:\\\\Users\\\\Public\\\\pacientes.csv", "pacientes.csv"},
        {"relatorio.txt", "relatorio (1).txt"},
        {"relatorio.txt", "relatorio (2).txt"},
        {"con.txt", "_con.txt"},
        {".bashrc", "bashrc"},
        {"nota\\u0007\\u202E.csv", "nota.csv"},
        {"../.config/autostart/atualizador.desktop", nullptr},
        {"fatura\\u202Efdp.exe", nullptr},
        {"instalar.BAT", nullptr},
        {"abrir.lnk", nullptr},
        {"script.sh", nullptr},
    };
    QStringList esperados = {"relatorio.txt"};
    QStringList nomes;
    for (const Caso& c : casos) {
        nomes << QString("'%1'").arg(c.proposto);
        if (c.chega) esperados << QString::fromUtf8(c.chega);
    }
    const QString script = "baixar_varios([" + nomes.join(',') + "], 'conteúdo')";
    esperados.sort();
    QStringList avisados;
    p.rodar([&](QWebEngineView& v) {
        js(v, script);
        // Until the page has asked for all, those that may land have landed and the refused ones
        // are told, however slow the machine.
        ASSERT_TRUE(ate(v, QString("window.pedidos == %1").arg(casos.size())));
        teste::processar_ate([&] { return arquivos_em(p.downloads()).size() >= esperados.size(); },
                             60000);
        ate(v, "avisos.length >= 5");
        avisados = avisos(v);
    });
    EXPECT_EQ(arquivos_em(p.downloads()), esperados);
    EXPECT_EQ(ler(QDir(p.downloads()).filePath("relatorio.txt")), "antigo");
    EXPECT_EQ(ler(QDir(p.downloads()).filePath("Relatório de março.pdf")), "conteúdo");
    QStringList fora = p.arquivos_fora_dos_dados();
    fora.removeIf([](const QString& f) { return f.startsWith("a/b/casa/Downloads/"); });
    EXPECT_EQ(fora, QStringList());
    ASSERT_EQ(avisados.size(), 5) << avisados.join('\n').toStdString();
    EXPECT_EQ(avisados[0],
              "O arquivo “atualizador.desktop” não foi baixado: por segurança, a página não pode "
              "salvar arquivos que abrem programas.");
    EXPECT_TRUE(avisados[1].contains("“faturafdp.exe”")) << avisados[1].toStdString();
}

// After 20 downloads within a minute the user is asked, once per page load, whether the page may
// go on downloading; the user takes a while to answer, as a person does, and the downloads the
// page starts meanwhile follow the answer.
TEST(PaginaHostil, MuitosDownloadsPerguntamUmaVezSeAPaginaContinua) {
    for (const bool permitir : {false, true}) {
        SCOPED_TRACE(permitir ? "Permitir" : "Não permitir");
        Programa p("");
        QStringList perguntas;
        p.rodar([&](QWebEngineView& v) {
            QTimer vigia;
            QElapsedTimer aberta;
            QObject::connect(&vigia, &QTimer::timeout, [&] {
                auto* caixa = qobject_cast<QMessageBox*>(teste::dialogo_aberto());
                if (!caixa) return;
                if (!aberta.isValid()) aberta.start();
                if (aberta.elapsed() < 2500) return;
                perguntas << caixa->windowTitle() + ": " + caixa->text();
                aberta.invalidate();
                caixa->button(permitir ? QMessageBox::Yes : QMessageBox::No)->click();
            });
            vigia.start(20);
            js(v, "baixar_varios(Array.from({length: 25}, (_, i) => 'lote ' + i + '.txt'), 'x')");
            // Until the page has asked for all 25, the question is answered and every download
            // the page may have has landed.
            ASSERT_TRUE(ate(v, "window.pedidos == 25", 120000));
            teste::processar_ate(
                [&] {
                    return !perguntas.isEmpty() &&
                           arquivos_em(p.downloads()).size() >= (permitir ? 25 : 20);
                },
                120000);
        });
        EXPECT_EQ(arquivos_em(p.downloads()).size(), permitir ? 25 : 20);
        ASSERT_EQ(perguntas.size(), 1);
        EXPECT_EQ(perguntas[0],
                  "Torvelina: A página do sistema iniciou mais de 20 downloads no último minuto."
                  "\n\nPermitir que ela continue baixando arquivos?");
    }
}

// A download that would leave the disk with less than 200 MB free is refused with a notice and
// leaves nothing behind; a small one on a roomier disk lands.
TEST(PaginaHostil, DownloadQueDeixariaODiscoCheioERecusadoComAviso) {
    teste::DiscoPequeno disco(300);
    if (!disco.montado()) GTEST_SKIP() << "montar um disco pequeno pede root";
    Programa p("");
    ASSERT_TRUE(QFile::link(disco.caminho(), p.downloads()));
    QStringList avisados;
    p.rodar([&](QWebEngineView& v) {
        js(v, "baixar('grande.bin', new Uint8Array(150 * 1024 * 1024))");
        ASSERT_TRUE(ate(v, "avisos.length == 1"));
        js(v, "baixar('pequeno.txt', 'cabe')");
        // The refused download's partial file goes a moment after its notice: the disk is
        // filled only once it has, or its room would come back after the filling.
        ASSERT_TRUE(teste::processar_ate(
            [&] { return arquivos_em(disco.caminho()) == QStringList({"pequeno.txt"}); }, 20000));
        disco.encher_ate_sobrar(qint64(150) * 1024 * 1024);
        js(v, "baixar('depois.txt', 'não cabe mais')");
        ASSERT_TRUE(ate(v, "avisos.length == 2"));
        avisados = avisos(v);
    });
    QStringList achados = arquivos_em(disco.caminho());
    achados.removeIf([](const QString& f) { return f.startsWith("enchimento"); });
    EXPECT_EQ(achados, QStringList({"pequeno.txt"}));
    EXPECT_EQ(avisados, QStringList({"O arquivo “grande.bin” não foi baixado: não há espaço livre "
                                     "suficiente no disco (são necessários 350 MB).",
                                     "O arquivo “depois.txt” não foi baixado: não há espaço livre "
                                     "suficiente no disco (são necessários 201 MB)."}));
}

// Downloads started together count together: at most those that the disk has room for beside the
// others land, whole, the rest are refused with a notice, and the disk never comes near full
// meanwhile. How many land depends on how far each had come when the others were weighed (the
// engine tells a size only after the first bytes): fewer is the safe side.
TEST(PaginaHostil, DownloadsAoMesmoTempoNaoPassamJuntosDaMargemDoDisco) {
    teste::DiscoPequeno disco(450);
    if (!disco.montado()) GTEST_SKIP() << "montar um disco pequeno pede root";
    Programa p("");
    ASSERT_TRUE(QFile::link(disco.caminho(), p.downloads()));
    const qint64 tamanho = qint64(60) * 1024 * 1024;
    const qint64 cabem = (disco.livre() - MARGEM_LIVRE_DOWNLOAD) / tamanho;
    qint64 menor_livre = disco.livre();
    QStringList avisados;
    p.rodar([&](QWebEngineView& v) {
        QTimer medida;
        QObject::connect(&medida, &QTimer::timeout,
                         [&] { menor_livre = std::min(menor_livre, disco.livre()); });
        medida.start(2);
        js(v,
           "const g = new Uint8Array(60 * 1024 * 1024);"
           "for (let i = 0; i < 8; i++) baixar('parte ' + i + '.bin', g)");
        // Every download ended: landed whole, or refused with its notice.
        const auto terminados = [&] {
            int inteiros = 0;
            for (const QString& f : arquivos_em(disco.caminho()))
                inteiros += QFileInfo(QDir(disco.caminho()).filePath(f)).size() == tamanho;
            return inteiros + avisos(v).size();
        };
        for (int i = 0; i < 300 && terminados() < 8; ++i)
            teste::processar_ate([] { return false; }, 100);
        teste::processar_ate([] { return false; }, 1000);
        avisados = avisos(v);
    });
    const QStringList baixados = arquivos_em(disco.caminho());
    EXPECT_GE(baixados.size(), 1);
    EXPECT_LE(baixados.size(), cabem);
    for (const QString& f : baixados)
        EXPECT_EQ(QFileInfo(QDir(disco.caminho()).filePath(f)).size(), tamanho) << f.toStdString();
    EXPECT_EQ(avisados.size(), 8 - baixados.size()) << avisados.join('\n').toStdString();
    // The engine tells a download's size only once it has written its first bytes: those of a
    // refused one come and go.
    EXPECT_GE(menor_livre, MARGEM_LIVRE_DOWNLOAD - tamanho)
        << menor_livre / (1024 * 1024) << " MB livres";
}

// Every type the engine's browser marks dangerous on one of the three systems is refused, with
// the notice; a plain file beside them lands.
TEST(PaginaHostil, TiposQueONavegadorMarcaPerigososNaoChegamADownloads) {
    Programa p("");
    const QStringList tipos = {"website", "manifest", "local",   "cfg",         "ini",
                               "grp",     "mof",      "sct",     "shar",        "class",
                               "efi",     "paf",      "cdr",     "sparseimage", "toast",
                               "smi",     "udif",     "dmgpart", "mht",         "vbscript"};
    QStringList nomes;
    for (const QString& t : tipos) nomes << "'arquivo." + t + "'";
    nomes << "'nota.txt'";
    QStringList avisados;
    p.rodar([&](QWebEngineView& v) {
        // Should they count as downloads, the question after 20 is answered no.
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (auto* caixa = qobject_cast<QMessageBox*>(teste::dialogo_aberto()))
                caixa->button(QMessageBox::No)->click();
        });
        vigia.start(50);
        js(v, "baixar_varios([" + nomes.join(',') + "], 'conteúdo')");
        teste::processar_ate([&] { return !arquivos_em(p.downloads()).isEmpty(); }, 120000);
        ate(v, "avisos.length >= " + QString::number(tipos.size()), 120000);
        avisados = avisos(v);
    });
    EXPECT_EQ(arquivos_em(p.downloads()), QStringList({"nota.txt"}));
    ASSERT_EQ(avisados.size(), tipos.size()) << avisados.join('\n').toStdString();
    for (qsizetype i = 0; i < tipos.size(); ++i)
        EXPECT_EQ(avisados[i], "O arquivo “arquivo." + tipos[i] +
                                   "” não foi baixado: por segurança, a página não pode salvar "
                                   "arquivos que abrem programas.");
}

// Names as long as the name rule keeps them, numbered ones too, are written whole: the rule
// leaves the engine room for what it adds while it writes.
TEST(PaginaHostil, NomesNoLimiteDeTamanhoSaoGravados) {
    Programa p("");
    QStringList propostos;
    const int tamanhos[] = {244, 245, 246, 247, 250, 255, 256, 300};
    for (int i = 0; i < 8; ++i) propostos << QString(tamanhos[i] - 4, QChar(u'a' + i)) + ".txt";
    // The longest name twice: the second is numbered.
    propostos << propostos.back();
    QStringList nomes;
    for (const QString& n : propostos) nomes << "'" + n + "'";
    QStringList avisados;
    p.rodar([&](QWebEngineView& v) {
        js(v, "baixar_varios([" + nomes.join(',') + "], 'conteúdo')");
        teste::processar_ate(
            [&] {
                return arquivos_em(p.downloads()).size() + avisos(v).size() >= propostos.size();
            },
            90000);
        teste::processar_ate([] { return false; }, 1000);
        avisados = avisos(v);
    });
    EXPECT_EQ(avisados, QStringList());
    const QStringList chegaram = arquivos_em(p.downloads());
    EXPECT_EQ(chegaram.size(), propostos.size()) << chegaram.join('\n').toStdString();
    for (const QString& f : chegaram) {
        EXPECT_EQ(ler(QDir(p.downloads()).filePath(f)), "conteúdo") << f.toStdString();
        EXPECT_TRUE(f.endsWith(".txt")) << f.toStdString();
    }
}

// Saving over a file of the suggested name: Enter in the save dialog brings the dialog's own
// question, asked once; a file of another name gets the program's warning alone.
TEST(PaginaHostil, SalvarSobreUmArquivoPerguntaUmaVezAntesDeSubstituir) {
    Programa p("");
    const QString documentos = QDir(p.casa).filePath("Documents");
    const QString agenda = QDir(documentos).filePath("agenda.xlsx");
    const QString pacientes = QDir(documentos).filePath("pacientes.xlsx");
    escrever(agenda, "agenda do usuário");
    escrever(pacientes, "pacientes do usuário");
    struct Rodada {
        QString nome_digitado;  // empty: Enter on the suggested name
        bool substituir;
    };
    std::vector<QStringList> perguntas_por_rodada;
    QStringList resultados;
    p.rodar([&](QWebEngineView& v) {
        for (const Rodada& r :
             {Rodada{{}, false}, Rodada{{}, true}, Rodada{"pacientes.xlsx", false}}) {
            QStringList perguntas;
            bool respondido = false;
            QTimer vigia;
            QObject::connect(&vigia, &QTimer::timeout, [&] {
                QWidget* w = teste::dialogo_aberto();
                if (auto* caixa = qobject_cast<QMessageBox*>(w)) {
                    perguntas << caixa->windowTitle() + ": " + caixa->text();
                    QAbstractButton* sim = caixa->button(QMessageBox::Yes);
                    QAbstractButton* nao = caixa->button(QMessageBox::No);
                    (r.substituir ? sim : nao)->click();
                } else if (auto* d = qobject_cast<QFileDialog*>(w)) {
                    // The first time as the user would: Enter; after a "no" the dialog stays
                    // open, and the user gives up.
                    if (respondido) {
                        d->reject();
                        return;
                    }
                    respondido = true;
                    if (!r.nome_digitado.isEmpty()) d->selectFile(r.nome_digitado);
                    // From a timer of its own: the question it brings runs a loop of its own,
                    // in which this one must go on answering.
                    QTimer::singleShot(0, d, [d] {
                        QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Return);
                    });
                }
            });
            vigia.start(50);
            js(v,
               "window.salvo = undefined; torvelina.salvar_arquivo('agenda.xlsx', "
               "btoa('nova agenda')).then(r => salvo = r, e => salvo = 'erro: ' + e)");
            EXPECT_TRUE(ate(v, "window.salvo !== undefined", 30000));
            resultados << js(v, "salvo").toString();
            perguntas_por_rodada.push_back(perguntas);
        }
    });
    ASSERT_EQ(perguntas_por_rodada.size(), 3u);
    // No: nothing replaced, the dialog was given up.
    ASSERT_EQ(perguntas_por_rodada[0].size(), 1)
        << perguntas_por_rodada[0].join('\n').toStdString();
    EXPECT_TRUE(perguntas_por_rodada[0][0].contains("agenda.xlsx"));
    EXPECT_EQ(resultados[0], "");
    // Yes: replaced, one question.
    EXPECT_EQ(perguntas_por_rodada[1], perguntas_por_rodada[0]);
    EXPECT_EQ(resultados[1], QDir::toNativeSeparators(agenda));
    EXPECT_EQ(ler(agenda), "nova agenda");
    // Another name: the program's warning alone, and no.
    ASSERT_EQ(perguntas_por_rodada[2].size(), 1)
        << perguntas_por_rodada[2].join('\n').toStdString();
    EXPECT_TRUE(perguntas_por_rodada[2][0].startsWith(
        "Cuidado: arquivo será substituído: O arquivo pacientes.xlsx já existe"));
    EXPECT_EQ(resultados[2], "");
    EXPECT_EQ(ler(pacientes), "pacientes do usuário");
}

// A dialog of the page's with a text far larger than the screen fits the screen: the text
// scrolls inside it, and its buttons and the choice to silence the page are on the screen.
TEST(PaginaHostil, DialogoComTextoEnormeCabeNaTelaComBotoesAVista) {
    Programa p(
        "<script>window.enorme = Array.from({length: 250}, (_, i) => i + ' ' + "
        "'x'.repeat(4000)).join('\\n');</script>");
    struct Medida {
        QString tipo;
        QRect dialogo, tela;
        std::vector<QRect> controles;  // buttons and the choice, on the screen
        bool todos_visiveis = true;
    };
    std::vector<Medida> medidas;
    QTimer vigia;
    QPointer<QWidget> ultimo;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        QWidget* w = teste::dialogo_aberto();
        if (!w || w == ultimo || !w->isVisible()) return;
        ultimo = w;
        Medida m;
        m.tipo = w->metaObject()->className();
        m.dialogo = w->frameGeometry();
        m.tela = w->screen()->availableGeometry();
        QList<QWidget*> controles;
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            if (qobject_cast<QPushButton*>(b) || qobject_cast<QCheckBox*>(b)) controles << b;
        for (QWidget* c : controles) {
            m.todos_visiveis = m.todos_visiveis && c->isVisible();
            m.controles.push_back(QRect(c->mapToGlobal(QPoint(0, 0)), c->size()));
        }
        medidas.push_back(m);
        if (auto* caixa = qobject_cast<QMessageBox*>(w))
            caixa->button(QMessageBox::Ok)->click();
        else
            static_cast<QDialog*>(w)->accept();
    });
    vigia.start(50);
    QVariant resposta;
    p.rodar([&](QWebEngineView& v) {
        js(v, "alert(enorme); window.r = prompt(enorme, 'padrão'); true");
        resposta = js(v, "r");
    });
    EXPECT_EQ(resposta, "padrão");
    ASSERT_EQ(medidas.size(), 2u);
    EXPECT_EQ(medidas[0].tipo, "QMessageBox");
    EXPECT_EQ(medidas[1].tipo, "QInputDialog");
    for (const Medida& m : medidas) {
        SCOPED_TRACE(m.tipo.toStdString());
        EXPECT_TRUE(m.tela.contains(m.dialogo)) << m.dialogo.width() << "x" << m.dialogo.height();
        // OK, Cancelar (the prompt's) and, on the second dialog, the choice.
        EXPECT_GE(m.controles.size(), m.tipo == "QMessageBox" ? 1u : 3u);
        EXPECT_TRUE(m.todos_visiveis);
        for (const QRect& c : m.controles) EXPECT_TRUE(m.tela.contains(c)) << c.x() << "," << c.y();
    }
}

// What the program writes to its standard error while `acao` runs.
QString saida_de_erro_durante(const std::function<void()>& acao) {
    QTemporaryDir pasta;
    const QByteArray caminho = QDir(pasta.path()).filePath("stderr.txt").toLocal8Bit();
    std::fflush(stderr);
    const int original = ::dup(2);
    const int arquivo = ::open(caminho.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(arquivo, 2);
    ::close(arquivo);
    acao();
    std::fflush(stderr);
    ::dup2(original, 2);
    ::close(original);
    return QString::fromUtf8(ler(QString::fromLocal8Bit(caminho)));
}

// Whatever the page sends on the bridge's channel, well formed or not, none of it reaches the
// program's output; the bridge still answers.
TEST(PaginaHostil, MensagensDaPaginaNoCanalNaoVaoParaASaidaDoPrograma) {
    Programa p("");
    QVariant versao;
    const QString saida = saida_de_erro_durante([&] {
        p.rodar([&](QWebEngineView& v) {
            js(v, R"JS(
                const t = qt.webChannelTransport;
                const m = (o) => t.send(JSON.stringify(o));
                t.send('PACIENTE texto solto');
                t.send('{"PACIENTE": "sem tipo"}');
                m({type: 6, id: 900, object: 'PACIENTE objeto', method: 1, args: []});
                m({type: 6, id: 901, object: 'api', method: 'PACIENTE metodo', args: ['x']});
                m({type: 6, id: 902, object: 'api', method: 999, args: ['PACIENTE argumento']});
                m({type: 7, id: 903, object: 'api', property: 'PACIENTE propriedade'});
                m({type: 9, id: 904, object: 'api', property: 1, value: 'PACIENTE valor'});
                m({type: 6, id: 905, object: 'api', method: 1, args: [{'__QObject*__': true,
                    id: 'PACIENTE referencia'}]});
                m({type: 'PACIENTE tipo', id: 906});
                true)JS");
            // The channel handles messages in order: an answer to a call sent after them means
            // they were all handled.
            js(v,
               "window.programa = null; torvelina.versao().then(v => programa = v.programa); "
               "true");
            ate(v, "window.programa !== null");
            versao = js(v, "programa");
        });
    });
    EXPECT_EQ(versao.toString(), QString(VERSAO));
    EXPECT_FALSE(saida.contains("PACIENTE")) << saida.toStdString();
}

// The page reads no local file but itself: not through fetch, XMLHttpRequest or a frame, whose
// contents are not of the page's origin. Its own storage and the files the user picks for it
// still work.
TEST(PaginaHostil, NaoLeArquivosLocaisMasGuardaSeusDadosELeOQueOUsuarioEscolhe) {
    Programa p("<input type=file id=arq onchange=\"arq.files[0].text().then(t => lido = t)\">");
    const QString segredo = QDir(p.casa).filePath(".ssh/id_rsa");
    const QString planilha = QDir(p.casa).filePath("Documentos/pacientes.csv");
    escrever(segredo, "CHAVE SECRETA");
    escrever(planilha, "nome;telefone\nMaria;1234\n");
    QJsonObject resultado;
    QString lido_pelo_campo;
    p.rodar([&](QWebEngineView& v) {
        js(v, QString(R"JS(
            window.resultado = null;
            (async () => {
                const r = {};
                const tentar = async (nome, f) => {
                    try { const t = await f(); r[nome] = t ? 'LIDO: ' + t : 'nada'; }
                    catch (e) { r[nome] = 'recusado'; }
                };
                const quadro = (endereco) => new Promise((ok, falha) => {
                    const q = document.createElement('iframe');
                    q.onload = () => { try { ok(q.contentDocument.body.innerText); }
                                       catch (e) { falha(e); } };
                    q.src = endereco; document.body.append(q); setTimeout(falha, 5000);
                });
                await tentar('fetch', () => fetch('file:///etc/hostname').then(x => x.text()));
                await tentar('xhr', () => new Promise((ok, falha) => {
                    const x = new XMLHttpRequest(); x.open('GET', '%1');
                    x.onload = () => ok(x.responseText); x.onerror = falha; x.send(); }));
                await tentar('pasta', () => quadro('%2'));
                await tentar('arquivo', () => quadro('%3'));
                localStorage.setItem('nota', 'guardada');
                r.armazenamento = localStorage.getItem('nota');
                r.indexeddb = await new Promise((ok, falha) => {
                    const pedido = indexedDB.open('clinica', 1);
                    pedido.onupgradeneeded = () => pedido.result.createObjectStore('p');
                    pedido.onerror = falha;
                    pedido.onsuccess = () => {
                        const t = pedido.result.transaction('p', 'readwrite');
                        t.objectStore('p').put('Maria', 1);
                        t.oncomplete = () => ok('ok');
                    };
                });
                window.resultado = r;
            })())JS")
                  .arg(QUrl::fromLocalFile(segredo).toString(),
                       QUrl::fromLocalFile(p.casa).toString() + '/',
                       QUrl::fromLocalFile(planilha).toString()));
        ASSERT_TRUE(ate(v, "window.resultado !== null"));
        resultado = QJsonDocument::fromJson(js(v, "JSON.stringify(resultado)").toString().toUtf8())
                        .object();

        // The user's own choice through <input type=file>: the program's dialog, the file read.
        js(v, "window.lido = null");
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QFileDialog*>(teste::dialogo_aberto());
            if (!d) return;
            d->selectFile(planilha);
            static_cast<QDialog*>(d)->accept();
        });
        vigia.start(20);
        const QVariantList r = js(v,
                                  "(() => { const r = arq.getBoundingClientRect();"
                                  "return [r.x + r.width / 2, r.y + r.height / 2]; })()")
                                   .toList();
        QTest::mouseClick(v.focusProxy(), Qt::LeftButton, {},
                          QPoint(r.value(0).toInt(), r.value(1).toInt()));
        ASSERT_TRUE(ate(v, "window.lido !== null"));
        lido_pelo_campo = js(v, "lido").toString();
    });
    for (const char* recusado : {"fetch", "xhr", "pasta", "arquivo"})
        EXPECT_EQ(resultado[recusado].toString(), "recusado") << recusado;
    EXPECT_EQ(resultado["armazenamento"].toString(), "guardada");
    EXPECT_EQ(resultado["indexeddb"].toString(), "ok");
    EXPECT_EQ(lido_pelo_campo, "nome;telefone\nMaria;1234\n");
}

// Data that the program stored as it was before, with a page that could read other local files,
// are the page's own data now as then.
TEST(PaginaHostil, DadosGuardadosAntesContinuamSendoDaPagina) {
    Programa p("");
    QDir().mkpath(pastas().PASTA_APP);
    QFile::copy(QDir(pastas().BASE).filePath(ARQ_HTML), caminho_pagina_instalada());
    {
        // The engine's storage as the program made it: the same profile and folder, the page
        // with the engine's default, which let it read other local files.
        QWebEngineProfile perfil(QStringLiteral("navegador"));
        perfil.setPersistentStoragePath(pastas().NAVEGADOR);
        perfil.setCachePath(pastas().NAVEGADOR);
        auto pagina = std::make_unique<QWebEnginePage>(&perfil);
        ASSERT_TRUE(
            pagina->settings()->testAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls));
        bool carregada = false;
        QObject::connect(pagina.get(), &QWebEnginePage::loadFinished,
                         [&](bool) { carregada = true; });
        pagina->load(QUrl::fromLocalFile(caminho_pagina_instalada()));
        ASSERT_TRUE(teste::processar_ate([&] { return carregada; }, 30000));
        bool pronto = false;
        pagina->runJavaScript(R"JS(
            localStorage.setItem('paciente', 'Maria José');
            const pedido = indexedDB.open('clinica', 1);
            pedido.onupgradeneeded = () => pedido.result.createObjectStore('p');
            pedido.onsuccess = () => {
                const t = pedido.result.transaction('p', 'readwrite');
                t.objectStore('p').put('consulta às 14h', 1);
                t.oncomplete = () => document.title = 'gravado';
            };)JS");
        ASSERT_TRUE(teste::processar_ate([&] { return pagina->title() == "gravado"; }, 20000));
        (void)pronto;
        pagina.reset();
    }
    teste::processar_ate([] { return false; }, 500);
    QString paciente, consulta;
    p.rodar([&](QWebEngineView& v) {
        paciente = js(v, "localStorage.getItem('paciente')").toString();
        js(v, R"JS(window.consulta = null;
            indexedDB.open('clinica', 1).onsuccess = (e) => {
                e.target.result.transaction('p').objectStore('p').get(1).onsuccess =
                    (g) => window.consulta = g.target.result; };)JS");
        ASSERT_TRUE(ate(v, "window.consulta !== null"));
        consulta = js(v, "consulta").toString();
    });
    EXPECT_EQ(paciente, "Maria José");
    EXPECT_EQ(consulta, "consulta às 14h");
}

// The system's handler for web and mail addresses as the program finds it, on PATH: a script that
// records each address it is given. One for the whole process, since the first address opened
// fixes which handler the process uses.
class RegistroDoSistema {
  public:
    static RegistroDoSistema& instancia() {
        static RegistroDoSistema r;
        return r;
    }
    QStringList enderecos() const {
        return QString::fromUtf8(ler(registro_)).split('\n', Qt::SkipEmptyParts);
    }
    void limpar() const { QFile::remove(registro_); }

  private:
    RegistroDoSistema() {
        registro_ = QDir(pasta_.path()).filePath("abertos.txt");
        const QString script = QDir(pasta_.path()).filePath("xdg-open");
        escrever(script, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + registro_.toUtf8() + "'\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", pasta_.path().toUtf8() + ':' + qgetenv("PATH"));
    }
    QTemporaryDir pasta_;
    QString registro_;
};

// The centre of element `id` in the view.
QPoint centro(QWebEngineView& v, const QString& id) {
    const QVariantList r = js(v, "(() => { const r = document.getElementById('" + id +
                                     "').getBoundingClientRect();"
                                     "return [r.x + r.width / 2, r.y + r.height / 2]; })()")
                               .toList();
    return QPoint(r.value(0).toInt(), r.value(1).toInt());
}

void clicar(QWebEngineView& v, const QString& id) {
    QTest::mouseClick(v.focusProxy(), Qt::LeftButton, {}, centro(v, id));
}

// The program's own load of its page, as the updater makes it once a new page is in place.
void carregar_como_o_programa(QWebEngineView& v) {
    carregar_pelo_programa(*v.page(), QUrl::fromLocalFile(caminho_pagina_instalada()),
                           CargaPrograma::PaginaNova);
}

// Web and mail addresses reach the system's handler only right after a click or key press in the
// page, one address per click; abrir_link asks before a sixth address within 10 seconds.
TEST(PaginaHostil, EnderecosSoSaemDoProgramaComUmCliquePorEndereco) {
    const RegistroDoSistema& registro = RegistroDoSistema::instancia();
    registro.limpar();
    Programa p(R"HTML(<style>a, button { display: block; height: 40px; }</style>
        <a id=site href="https://exemplo.invalid/clicado">site</a>
        <button id=duas onclick="window.open('https://exemplo.invalid/um');
                                 window.open('https://exemplo.invalid/dois')">duas</button>
        <a id=local href="file:///etc/passwd">local</a>
        <a id=correio href="mailto:suporte@exemplo.invalid">correio</a>
        <form id=f target=_blank action="https://exemplo.invalid/formulario">
            <input name=q value=x></form>
        <script>
        function sem_clique() {
            open('https://exemplo.invalid/janela');
            for (let i = 0; i < 50; i++) open('https://exemplo.invalid/laco' + i);
            f.submit();
            location.href = 'https://exemplo.invalid/navegacao';
        }
        </script>)HTML");
    QStringList perguntas;
    p.rodar([&](QWebEngineView& v) {
        js(v, "sem_clique()");
        teste::processar_ate([] { return false; }, 2000);
        EXPECT_EQ(registro.enderecos(), QStringList()) << "sem clique";

        const auto apos = [&](const std::function<void()>& acao, int quantos) {
            acao();
            teste::processar_ate([&] { return registro.enderecos().size() >= quantos; }, 10000);
            teste::processar_ate([] { return false; }, 1000);
        };
        apos([&] { clicar(v, "site"); }, 1);
        apos([&] { clicar(v, "duas"); }, 2);
        apos([&] { clicar(v, "local"); }, 2);
        apos([&] { clicar(v, "correio"); }, 3);
        // A key press counts as a click: Enter on the focused link.
        js(v, "document.getElementById('site').focus()");
        apos([&] { QTest::keyClick(v.focusProxy(), Qt::Key_Return); }, 4);
        EXPECT_EQ(
            registro.enderecos(),
            QStringList({"https://exemplo.invalid/clicado", "https://exemplo.invalid/um",
                         "mailto:suporte@exemplo.invalid", "https://exemplo.invalid/clicado"}));

        // The page's own operation needs no click, but a page that opens address after address
        // is stopped by the user.
        registro.limpar();
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            auto* caixa = qobject_cast<QMessageBox*>(teste::dialogo_aberto());
            if (!caixa) return;
            perguntas << caixa->windowTitle();
            caixa->button(QMessageBox::No)->click();
        });
        vigia.start(20);
        js(v,
           "window.fim = false; (async () => { for (let i = 0; i < 8; i++)"
           "await torvelina.abrir_link('https://exemplo.invalid/link' + i); fim = true; })()");
        ASSERT_TRUE(ate(v, "fim"));
        teste::processar_ate([&] { return registro.enderecos().size() >= 5; }, 10000);
        teste::processar_ate([] { return false; }, 1000);
    });
    EXPECT_EQ(registro.enderecos().size(), 5) << registro.enderecos().join(' ').toStdString();
    EXPECT_EQ(perguntas, QStringList({"Torvelina"}));
}

// The address in the question before a sixth one shows what could read as the program's words
// (bidirectional controls, line breaks) by its code, inside the address.
TEST(PaginaHostil, EnderecoNaPerguntaNaoSePassaPorPalavrasDoPrograma) {
    const RegistroDoSistema& registro = RegistroDoSistema::instancia();
    registro.limpar();
    Programa p("");
    QStringList perguntas;
    p.rodar([&](QWebEngineView& v) {
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            auto* caixa = qobject_cast<QMessageBox*>(teste::dialogo_aberto());
            if (!caixa) return;
            perguntas << caixa->text();
            caixa->button(QMessageBox::No)->click();
        });
        vigia.start(20);
        js(v,
           "window.fim = false; (async () => { for (let i = 0; i < 5; i++)"
           "await torvelina.abrir_link('https://exemplo.invalid/link' + i);"
           "await torvelina.abrir_link('https://exemplo.invalid/fatura%E2%80%AEfdp.exe/'"
           "  + '%E2%81%A6%0A%0D%0A%E2%80%A8Permitir%20apenas%20o%20site%20seguro%20do%20banco');"
           "fim = true; })()");
        ASSERT_TRUE(ate(v, "fim"));
    });
    ASSERT_EQ(perguntas.size(), 1);
    const QString pergunta = perguntas[0];
    const qsizetype inicio = pergunta.indexOf("https://");
    const qsizetype fim = pergunta.lastIndexOf("\n\nPermitir?");
    ASSERT_TRUE(inicio > 0 && fim > inicio) << pergunta.toStdString();
    const QString endereco = pergunta.mid(inicio, fim - inicio);
    EXPECT_TRUE(endereco.contains("[U+202E]")) << endereco.toStdString();
    for (const QChar c : endereco)
        EXPECT_FALSE(c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
                     c == QChar::LineSeparator)
            << endereco.toStdString();
}

// Another program's address (a network share, a search of a remote folder, a diagnostic tool)
// never reaches the system's handler, even right after a click and from a frame of the page's
// own; a mail address the user clicks for goes without the parameters that make a mail program
// attach files.
TEST(PaginaHostil, SoEnderecosWebEDeCorreioLimposSaemTambemDeUmQuadro) {
    const RegistroDoSistema& registro = RegistroDoSistema::instancia();
    Programa p(R"HTML(<style>button { display: block; height: 40px; }</style>
        <iframe id=quadro srcdoc="<a id=link>link</a>"></iframe>
        <button id=no_quadro onclick="const l = quadro.contentDocument.getElementById('link');
                                      l.href = alvo; l.click()">no quadro</button>
        <button id=na_pagina onclick="location.href = alvo">na página</button>
        <script>window.alvo = '';</script>)HTML");
    struct Caso {
        const char* endereco;
        const char* chega;  // nullptr: nothing reaches the handler
    };
    const std::vector<Caso> casos = {
        {"smb://servidor/pasta/planilha.xlsx", nullptr},
        {"search-ms:query=fatura&crumb=location:%5C%5Cservidor%5Cpasta", nullptr},
        {"ms-msdt:/id PCWDiagnostic /skip force", nullptr},
        {"ms-settings:", nullptr},
        {"mailto:suporte@exemplo.invalid?attach=/etc/passwd&subject=D%C3%BAvida%20%26%20ajuda",
         "mailto:suporte@exemplo.invalid?subject=D%C3%BAvida%20%26%20ajuda"},
    };
    QStringList recebidos, esperados;
    p.rodar([&](QWebEngineView& v) {
        for (const Caso& c : casos) {
            for (const QString onde : {"no_quadro", "na_pagina"}) {
                registro.limpar();
                js(v,
                   "alvo = " +
                       QString::fromUtf8(
                           QJsonDocument(QJsonArray{c.endereco}).toJson(QJsonDocument::Compact)) +
                       "[0]");
                clicar(v, onde);
                teste::processar_ate([&] { return !registro.enderecos().isEmpty(); }, 2000);
                teste::processar_ate([] { return false; }, 300);
                const QString caso = onde + ' ' + c.endereco + " -> ";
                recebidos << caso + registro.enderecos().join(' ');
                esperados << caso + (c.chega ? c.chega : "");
            }
        }
    });
    EXPECT_EQ(recebidos, esperados);
}

// What a dialog of the page's showed.
struct DialogoVisto {
    QString tipo;  // "caixa", "texto", "impressao"
    QString texto;
    bool oferece_calar = false;
};

// Answers every dialog that opens: OK, ticking "Não mostrar mais avisos desta página" where
// `calar` says so, or cancel for print dialogs; records what each showed.
class Respondedor {
  public:
    std::vector<DialogoVisto> vistos;
    std::function<bool(const DialogoVisto&)> calar = [](const DialogoVisto&) { return false; };
    bool aceitar = true;
    // The yes-or-no questions answered no.
    std::function<bool(const DialogoVisto&)> negar = [](const DialogoVisto&) { return false; };

    Respondedor() {
        QObject::connect(&vigia_, &QTimer::timeout, [this] { olhar(); });
        vigia_.start(20);
    }

  private:
    void olhar() {
        QWidget* w = teste::dialogo_aberto();
        if (!w || w == ultimo_) return;
        ultimo_ = w;
        DialogoVisto d;
        auto* calar_caixa = w->findChild<QCheckBox*>();
        d.oferece_calar = calar_caixa && calar_caixa->isVisible() &&
                          calar_caixa->text() == QString::fromUtf8(TEXTO_CALAR_AVISOS);
        if (auto* caixa = qobject_cast<QMessageBox*>(w)) {
            d.tipo = "caixa";
            d.texto = caixa->text();
        } else if (auto* pergunta = qobject_cast<QInputDialog*>(w)) {
            d.tipo = "texto";
            d.texto = pergunta->labelText();
        } else if (qobject_cast<QPrintDialog*>(w)) {
            d.tipo = "impressao";
        }
        vistos.push_back(d);
        if (d.oferece_calar && calar(d)) calar_caixa->setChecked(true);
        auto* dialogo = static_cast<QDialog*>(w);
        if (auto* caixa = qobject_cast<QMessageBox*>(w); caixa && negar(d)) {
            caixa->button(QMessageBox::No)->click();
        } else if (caixa) {
            QAbstractButton* b = caixa->button(aceitar ? QMessageBox::Ok : QMessageBox::Cancel);
            (b ? b : caixa->buttons().value(0))->click();
        } else if (aceitar && d.tipo != "impressao") {
            dialogo->accept();
        } else {
            dialogo->reject();
        }
    }

    QTimer vigia_;
    // The dialog answered last, while it exists: the next one may be made at its address.
    QPointer<QWidget> ultimo_;
};

// A page that opens dialog after dialog is stopped by the user from the second one on, until the
// program loads the page again; a print the user clicks for still goes to the print dialog.
TEST(PaginaHostil, DialogosEmLacoPodemSerCaladosAteAProximaCarga) {
    Programa p(R"HTML(<button id=imprimir style="height:40px" onclick="print()">imprimir</button>
        <script>
        function laco(tipo, n) {
            window.feitos = 0; window.respostas = [];
            for (let i = 0; i < n; i++) {
                respostas.push(tipo == 'alert' ? alert('aviso ' + i) :
                               tipo == 'confirm' ? confirm('pergunta ' + i) :
                               tipo == 'prompt' ? prompt('nome ' + i, 'x') : print());
                feitos++;
            }
        }
        </script>)HTML");
    Respondedor r;
    r.calar = [](const DialogoVisto& d) { return d.texto == "aviso 1"; };
    QVariant confirmas, textos, depois_de_carregar;
    std::vector<DialogoVisto> primeira_carga, segunda_carga;
    p.rodar([&](QWebEngineView& v) {
        v.page()->runJavaScript("laco('alert', 30)");
        ASSERT_TRUE(ate(v, "window.feitos === 30"));
        confirmas = js(v, "laco('confirm', 5); respostas");
        textos = js(v, "laco('prompt', 5); respostas");
        js(v, "laco('print', 5)");
        teste::processar_ate([] { return false; }, 1500);
        primeira_carga = r.vistos;

        // Loaded again by the program: dialogs show again, the first without the choice.
        r.vistos.clear();
        r.calar = [](const DialogoVisto& d) { return d.texto.isEmpty() || d.tipo == "caixa"; };
        bool carregada = false;
        QObject::connect(&v, &QWebEngineView::loadFinished, &v, [&](bool) { carregada = true; });
        carregar_como_o_programa(v);
        ASSERT_TRUE(teste::processar_ate([&] { return carregada; }, 30000));
        v.page()->runJavaScript("laco('confirm', 1)");
        ASSERT_TRUE(ate(v, "window.feitos === 1"));
        depois_de_carregar = js(v, "respostas");
        // Clicked for: the print dialog itself.
        clicar(v, "imprimir");
        teste::processar_ate([&] { return r.vistos.size() >= 2; }, 10000);
        // Asked for by the page alone, from the second dialog on: first a question that can
        // stop it.
        r.aceitar = false;
        js(v, "laco('print', 5)");
        teste::processar_ate([] { return false; }, 1500);
        js(v, "laco('alert', 3)");
        segunda_carga = r.vistos;
    });
    ASSERT_EQ(primeira_carga.size(), 2u);
    EXPECT_FALSE(primeira_carga[0].oferece_calar);
    EXPECT_EQ(primeira_carga[0].texto, "aviso 0");
    EXPECT_TRUE(primeira_carga[1].oferece_calar);
    EXPECT_EQ(confirmas, QVariantList({false, false, false, false, false}));
    EXPECT_EQ(textos, QVariantList({QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}));

    EXPECT_EQ(depois_de_carregar, QVariantList({true}));
    ASSERT_EQ(segunda_carga.size(), 3u);
    EXPECT_FALSE(segunda_carga[0].oferece_calar);
    EXPECT_EQ(segunda_carga[1].tipo, "impressao");
    EXPECT_EQ(segunda_carga[2].tipo, "caixa");
    EXPECT_EQ(segunda_carga[2].texto, "A página do sistema pediu para imprimir.");
    EXPECT_TRUE(segunda_carga[2].oferece_calar);
}

// The page loads itself again as it may in a browser (a reload, its own address with another
// query): it comes back with its data, and what the user decided for it stays decided.
TEST(PaginaHostil, APaginaSeRecarregaSemDesfazerOQueOUsuarioDecidiu) {
    Programa p(
        "<script>window.cargas = +(sessionStorage.cargas || 0) + 1;"
        "sessionStorage.cargas = cargas;</script>");
    Respondedor r;
    r.calar = [](const DialogoVisto& d) { return d.texto == "segundo"; };
    QStringList cargas;
    p.rodar([&](QWebEngineView& v) {
        int carregadas = 0;
        QObject::connect(&v, &QWebEngineView::loadFinished, &v, [&](bool ok) { carregadas += ok; });
        for (const char* recarga :
             {"location.reload()", "location.href = location.pathname + '?aba=agenda'",
              "location.replace(location.pathname + '?x=1#y')", "location.reload()"}) {
            const int antes = carregadas;
            v.page()->runJavaScript(recarga);
            teste::processar_ate([&] { return carregadas > antes; }, 10000);
            cargas << QString(recarga) + " -> " + js(v, "String(window.cargas)").toString();
        }
        v.page()->runJavaScript("alert('primeiro'); alert('segundo')");
        teste::processar_ate([&] { return r.vistos.size() >= 2; }, 10000);
        const int antes = carregadas;
        v.page()->runJavaScript("location.reload()");
        teste::processar_ate([&] { return carregadas > antes; }, 10000);
        js(v, "alert('depois de recarregar'); 1");
    });
    EXPECT_EQ(cargas, QStringList({"location.reload() -> 2",
                                   "location.href = location.pathname + '?aba=agenda' -> 3",
                                   "location.replace(location.pathname + '?x=1#y') -> 4",
                                   "location.reload() -> 5"}));
    EXPECT_EQ(r.vistos.size(), 2u);
}

// A page that asks before it is left and then reloads itself asks the user once.
TEST(PaginaHostil, APaginaQuePerguntaAntesDeSairPerguntaUmaVezAoSeRecarregar) {
    Programa p(
        "<button id=b style='height:40px' onclick='setTimeout(() => location.reload(), 100)'>b"
        "</button><script>window.cargas = +(sessionStorage.cargas || 0) + 1;"
        "sessionStorage.cargas = cargas; onbeforeunload = e => { e.preventDefault(); "
        "e.returnValue = ''; };</script>");
    Respondedor r;
    QString cargas;
    p.rodar([&](QWebEngineView& v) {
        int carregadas = 0;
        QObject::connect(&v, &QWebEngineView::loadFinished, &v, [&](bool ok) { carregadas += ok; });
        clicar(v, "b");
        teste::processar_ate([&] { return carregadas > 0; }, 10000);
        teste::processar_ate([] { return false; }, 1000);
        cargas = js(v, "String(window.cargas)").toString();
        js(v, "onbeforeunload = null");
    });
    EXPECT_EQ(cargas, "2");
    EXPECT_EQ(r.vistos.size(), 1u);
}

// The installed page `html`, kept by the next start (its version record says a later version
// than the program's own page), for the program run as a process of its own on `p`'s folders.
void instalar_para_o_programa(const Programa& p) {
    QDir().mkpath(pastas().PASTA_APP);
    QFile::remove(caminho_pagina_instalada());
    QFile::copy(QDir(pastas().BASE).filePath(ARQ_HTML), caminho_pagina_instalada());
    escrever(pastas().ARQ_INFO, "{\n  \"html\": \"9.9.9\"\n}");
    (void)p;
}

// Runs the window manager's own tool and gives what it printed. A machine without it fails the
// test; a run that fails (a window gone while it was listed) gives nothing, and the caller looks
// again.
QString wmctrl(const QStringList& argumentos) {
    QProcess p;
    p.start("wmctrl", argumentos);
    if (!p.waitForStarted(5000))
        ADD_FAILURE() << "wmctrl não pôde ser executado: " << p.errorString().toStdString();
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// How many windows titled `titulo` the window manager shows for the process `pid` alone: the suite
// runs two tests at a time on one display, and another test's program has windows of the same
// title.
int janelas_com_titulo(const QString& titulo, qint64 pid) {
    int n = 0;
    for (const QString& linha : wmctrl({"-lp"}).split('\n'))
        n += linha.endsWith(' ' + titulo) &&
             linha.simplified().section(' ', 2, 2) == QString::number(pid);
    return n;
}

const QByteArray PAGINA_FIM = R"HTML(<input type=file id=arq>
    <script>
    window.anterior = localStorage.getItem('nota');
    function abrir(tipo, nota) {
        localStorage.setItem('nota', nota);
        setTimeout(() => {
            if (tipo == 'alert') alert('aviso');
            else if (tipo == 'confirm') confirm('pergunta');
            else if (tipo == 'prompt') prompt('texto');
            else if (tipo == 'print') print();
            else if (tipo == 'salvar') torvelina.salvar_arquivo('a.txt', 'YQ==');
            else if (tipo == 'planilhas') torvelina.escolher_planilhas();
            else if (tipo == 'links')
                for (let i = 0; i < 7; i++) torvelina.abrir_link('https://exemplo.invalid/' + i);
            else if (tipo == 'downloads')
                baixar_varios(Array.from({length: 21}, (_, i) => 'd' + i + '.txt'), 'x');
        }, 300);
    }
    </script>)HTML";

// SIGTERM, which a session's end or a shutdown sends, with each of the page's dialogs open: the
// program ends in order with success and what the page stored is kept.
TEST(PaginaHostil, SigtermComDialogoDaPaginaAbertoTerminaEmOrdemGuardandoOsDados) {
    Programa p(PAGINA_FIM);
    instalar_para_o_programa(p);
    QString anterior;
    for (const QString tipo : {"alert", "confirm", "prompt", "print"}) {
        SCOPED_TRACE(tipo.toStdString());
        escrever(caminho_pagina_instalada(), CABECALHO + PAGINA_FIM + "<script>abrir('" +
                                                 tipo.toUtf8() + "', '" + tipo.toUtf8() +
                                                 "')</script>");
        QProcess programa;
        programa.setProcessEnvironment(teste::ambiente_do_programa(p.raiz.path()));
        QProcessEnvironment amb = teste::ambiente_do_programa(p.raiz.path());
        amb.insert("HOME", p.casa);
        programa.setProcessEnvironment(amb);
        programa.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        programa.start(CAMINHO_TORVELINA, {});
        ASSERT_TRUE(programa.waitForStarted());
        const QString titulo = tipo == "print" ? "Imprimir" : "Torvelina";
        const int esperadas = tipo == "print" ? 1 : 2;
        QElapsedTimer t;
        t.start();
        // What was seen, not a listing made again (which a window changing may leave empty).
        int vistas = 0;
        while ((vistas = janelas_com_titulo(titulo, programa.processId())) < esperadas &&
               t.elapsed() < 30000)
            QTest::qWait(100);
        ASSERT_GE(vistas, esperadas) << "o diálogo não abriu";
        ::kill(pid_t(programa.processId()), SIGTERM);
        ASSERT_TRUE(programa.waitForFinished(30000));
        EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(programa.exitCode(), 0);
    }
    escrever(caminho_pagina_instalada(), CABECALHO + PAGINA_FIM);
    p.rodar([&](QWebEngineView& v) { anterior = js(v, "anterior").toString(); });
    EXPECT_EQ(anterior, "print");
}

// One way the program is ended while a dialog is open.
enum class Fim { Sigterm, Sessao, JanelaFechada };

// Every dialog of the program that can be open when it is ended, each way it can be ended: it
// ends in order (no crash, the dialog gone) and the page's storage is written out.
void terminar_com_cada_dialogo_aberto(Fim fim) {
    encerrar_nos_sinais();
    // The addresses the page opens reach the recording handler, not this machine's.
    RegistroDoSistema::instancia();
    Programa p(PAGINA_FIM);
    struct Caso {
        QString nome;
        std::function<void(QWebEngineView&)> abrir;
        std::function<void(const Janela&)> segundo_plano;
    };
    // The page stores `nota` (`tipo` when empty), then opens a dialog of `tipo`, if any.
    const auto pela_pagina = [](const QString& tipo, QString nota = {}) {
        if (nota.isEmpty()) nota = tipo;
        return [tipo, nota](QWebEngineView& v) {
            v.page()->runJavaScript("abrir('" + tipo + "', '" + nota + "')");
        };
    };
    const std::vector<Caso> casos = {
        {"alert", pela_pagina("alert"), {}},
        {"confirm", pela_pagina("confirm"), {}},
        {"prompt", pela_pagina("prompt"), {}},
        {"print", pela_pagina("print"), {}},
        {"salvar", pela_pagina("salvar"), {}},
        {"downloads", pela_pagina("downloads"), {}},
        {"planilhas", pela_pagina("planilhas"), {}},
        {"links", pela_pagina("links"), {}},
        {"arquivo",
         [pela_pagina](QWebEngineView& v) {
             pela_pagina("", "arquivo")(v);
             clicar(v, "arq");
         },
         {}},
        {"atualizacao", pela_pagina("", "atualizacao"),
         [](const Janela& j) {
             try {
                 j.confirmar("Atualização disponível", "A versão 9.9.10 está disponível.");
             } catch (const Encerrado&) {
             }
         }},
        {"falhas",
         [pela_pagina](QWebEngineView& v) {
             pela_pagina("", "falhas")(v);
             QTimer::singleShot(300, &v, [&v] { perguntar_depois_de_falhas(&v); });
         },
         {}},
    };
    QString anterior = "(nenhuma)";
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome.toStdString());
        bool terminou = false;
        QString lido;
        Ganchos g;
        g.segundo_plano = c.segundo_plano;
        p.rodar_ate_terminar(
            [&](QWebEngineView& v) {
                lido = js(v, "String(anterior)").toString();
                c.abrir(v);
                auto* vigia = new QTimer(&v);
                QObject::connect(vigia, &QTimer::timeout, vigia, [vigia, &v, &terminou, fim] {
                    if (!teste::dialogo_aberto() || terminou) return;
                    terminou = true;
                    vigia->stop();
                    switch (fim) {
                        case Fim::Sigterm:
                            ::raise(SIGTERM);
                            break;
                        case Fim::Sessao:
                            teste::terminar_sessao();
                            break;
                        case Fim::JanelaFechada:
                            v.close();
                            break;
                    }
                });
                vigia->start(50);
            },
            g);
        EXPECT_TRUE(terminou) << "nenhum diálogo abriu";
        EXPECT_EQ(lido, anterior == "(nenhuma)" ? "null" : anterior);
        EXPECT_EQ(teste::dialogo_aberto(), nullptr);
        EXPECT_EQ(teste::vistas_existentes(), 0);
        anterior = c.nome;
    }
    QString ultimo;
    p.rodar([&](QWebEngineView& v) { ultimo = js(v, "anterior").toString(); });
    EXPECT_EQ(ultimo, anterior);
}

TEST(FimComDialogoAberto, Sigterm) {
    terminar_com_cada_dialogo_aberto(Fim::Sigterm);
}

TEST(FimComDialogoAberto, FimDaSessao) {
    terminar_com_cada_dialogo_aberto(Fim::Sessao);
}

TEST(FimComDialogoAberto, JanelaFechada) {
    terminar_com_cada_dialogo_aberto(Fim::JanelaFechada);
}

// The window's close button, which a dialog of the page's leaves working, closes the program in
// order even with a page that opens alert after alert.
TEST(PaginaHostil, BotaoFecharFuncionaComAvisosEmLaco) {
    Programa p(
        "<script>localStorage.setItem('nota', 'antes do laço');"
        "setTimeout(() => { for (;;) alert('preso'); }, 300);</script>");
    bool pediu = false;
    p.rodar_ate_terminar([&](QWebEngineView& v) {
        auto* vigia = new QTimer(&v);
        QObject::connect(vigia, &QTimer::timeout, vigia, [vigia, &v, &pediu] {
            if (!qobject_cast<QMessageBox*>(teste::dialogo_aberto()) || pediu) return;
            pediu = true;
            vigia->stop();
            // As the user's click on the window's close button: through the window manager.
            wmctrl({"-i", "-c", QString::number(v.winId())});
        });
        vigia->start(50);
    });
    EXPECT_TRUE(pediu);
    escrever(QDir(pastas().BASE).filePath(ARQ_HTML), CABECALHO);
    QFile::remove(caminho_pagina_instalada());
    QString nota;
    p.rodar([&](QWebEngineView& v) { nota = js(v, "localStorage.getItem('nota')").toString(); });
    EXPECT_EQ(nota, "antes do laço");
}

// The web platform's file system pickers reject at once, also right after a click and from a
// frame of the page's own: no dialog opens, no file is created, emptied or read through them.
TEST(PaginaHostil, SeletoresDeArquivosDaPlataformaRecusamSemDialogo) {
    Programa p(R"HTML(<button id=tentar style="height:40px" onclick="tentar()">tentar</button>
        <script>
        window.seletores = null;
        async function tentar() {
            const r = {};
            const medir = async (nome, f) => {
                try { await f(); r[nome] = 'aceito'; } catch (e) { r[nome] = e.name; }
            };
            for (const nome of ['showOpenFilePicker', 'showSaveFilePicker', 'showDirectoryPicker'])
                await medir(nome, () => window[nome]({suggestedName: 'pacientes.csv'}));
            const q = document.createElement('iframe');
            document.body.append(q);
            await medir('quadro_salvar', () => q.contentWindow.showSaveFilePicker());
            await medir('quadro_abrir', () => q.contentWindow.showOpenFilePicker());
            window.seletores = r;
        }
        </script>)HTML");
    const QString existente = QDir(p.casa).filePath("Documentos/pacientes.csv");
    escrever(existente, "nome;telefone\n");
    Respondedor r;
    QJsonObject seletores;
    p.rodar([&](QWebEngineView& v) {
        clicar(v, "tentar");
        ASSERT_TRUE(ate(v, "window.seletores !== null"));
        seletores = QJsonDocument::fromJson(js(v, "JSON.stringify(seletores)").toString().toUtf8())
                        .object();
    });
    for (const char* nome : {"showOpenFilePicker", "showSaveFilePicker", "showDirectoryPicker",
                             "quadro_salvar", "quadro_abrir"}) {
        EXPECT_NE(seletores[nome].toString(), "aceito") << nome;
        EXPECT_FALSE(seletores[nome].toString().isEmpty()) << nome;
    }
    EXPECT_TRUE(r.vistos.empty()) << r.vistos.size() << " diálogo(s)";
    EXPECT_EQ(ler(existente), "nome;telefone\n");
}

// Every permission the page asks for is refused at once, also right after a click: its promise
// rejects or its error callback runs, and nothing is shown. Left unanswered, a request never
// settles; answered, it settles in about 300 ms here (the engine first looks for a camera or a
// microphone), so 3 s tell the two apart even on a loaded machine.
TEST(PaginaHostil, PermissoesSaoRecusadasNaHora) {
    Programa p(R"HTML(<button id=pedir style="height:40px" onclick="pedir()">pedir</button>
        <script>
        window.permissoes = null;
        async function pedir() {
            const r = {};
            // One at a time, each given 3 s to settle.
            const medir = async (nome, f) => {
                const limite = new Promise(ok => setTimeout(() => ok('sem resposta'), 3000));
                try { r[nome] = await Promise.race([f(), limite]); }
                catch (e) { r[nome] = 'recusado'; }
            };
            for (const pedido of [
                () => medir('localizacao', () => new Promise((ok, falha) =>
                    navigator.geolocation.getCurrentPosition(() => ok('concedido'), falha))),
                () => medir('notificacoes', () => Notification.requestPermission()),
                () => medir('microfone', () => navigator.mediaDevices.getUserMedia({audio: true})
                                             .then(() => 'concedido')),
                () => medir('camera', () => navigator.mediaDevices.getUserMedia({video: true})
                                          .then(() => 'concedido')),
                () => medir('tela', () => navigator.mediaDevices.getDisplayMedia({video: true})
                                        .then(() => 'concedido')),
                () => medir('ponteiro', () => new Promise((ok, falha) => {
                    document.onpointerlockchange = () => ok('concedido');
                    document.onpointerlockerror = falha;
                    document.body.requestPointerLock(); })),
                () => medir('area_de_transferencia', () => navigator.clipboard.readText()
                                                         .then(() => 'concedido')),
                () => medir('tela_cheia', () => document.documentElement.requestFullscreen()
                                              .then(() => 'concedido')),
            ])
                await pedido();
            window.permissoes = r;
        }
        </script>)HTML");
    Respondedor r;
    QJsonObject permissoes;
    p.rodar([&](QWebEngineView& v) {
        clicar(v, "pedir");
        ASSERT_TRUE(ate(v, "window.permissoes !== null"));
        permissoes =
            QJsonDocument::fromJson(js(v, "JSON.stringify(permissoes)").toString().toUtf8())
                .object();
    });
    for (const char* nome : {"localizacao", "notificacoes", "microfone", "camera", "tela",
                             "ponteiro", "area_de_transferencia", "tela_cheia"}) {
        const QString resposta = permissoes[nome].toString();
        EXPECT_TRUE(resposta == "recusado" || resposta == "denied")
            << nome << ": " << resposta.toStdString();
    }
    EXPECT_TRUE(r.vistos.empty()) << r.vistos.size() << " diálogo(s)";
}

// What the page writes to its console may be a patient's data: the program writes it nowhere.
TEST(PaginaHostil, ConsoleDaPaginaNaoVaiParaASaidaDoPrograma) {
    Programa p("");
    instalar_para_o_programa(p);
    escrever(caminho_pagina_instalada(),
             CABECALHO +
                 "<script>for (const f of ['log', 'info', 'warn', 'error', 'debug'])"
                 "  console[f]('PACIENTE Maria da Silva, CPF 123.456.789-00');"
                 "throw new Error('PACIENTE sem tratamento');</script>");
    QProcess programa;
    QProcessEnvironment amb = teste::ambiente_do_programa(p.raiz.path());
    amb.insert("HOME", p.casa);
    programa.setProcessEnvironment(amb);
    programa.setProcessChannelMode(QProcess::MergedChannels);
    programa.start(CAMINHO_TORVELINA, {});
    ASSERT_TRUE(programa.waitForStarted());
    QElapsedTimer t;
    t.start();
    while (janelas_com_titulo("Torvelina", programa.processId()) < 1 && t.elapsed() < 30000)
        QTest::qWait(100);
    QTest::qWait(2000);
    ::kill(pid_t(programa.processId()), SIGTERM);
    ASSERT_TRUE(programa.waitForFinished(30000));
    const QString saida = QString::fromUtf8(programa.readAll());
    EXPECT_EQ(programa.exitCode(), 0);
    EXPECT_FALSE(saida.contains("PACIENTE")) << saida.toStdString();
}

const QString AVISO_FALHA =
    "A página foi reaberta depois de uma falha. Confira se o que você estava fazendo foi salvo.";

// The renderer ends as when the system ends it for lack of memory: the page comes back without
// undoing what the user decided for it (dialogs silenced, links refused), and the notice of the
// crash is the program's own, not one the page could swallow or fake.
TEST(PaginaHostil, UmaFalhaDaPaginaNaoDesfazOQueOUsuarioDecidiu) {
    const RegistroDoSistema& registro = RegistroDoSistema::instancia();
    registro.limpar();
    Programa p("");
    Respondedor r;
    r.calar = [](const DialogoVisto& d) { return d.texto == "segundo"; };
    r.negar = [](const DialogoVisto& d) { return d.texto.endsWith("Permitir?"); };
    QStringList notificados;
    bool avisada = false;
    p.rodar([&](QWebEngineView& v) {
        js(v, "alert('primeiro'); alert('segundo'); 1");
        js(v,
           "window.fim = false; (async () => { for (let i = 0; i < 7; i++)"
           "await torvelina.abrir_link('https://exemplo.invalid/link' + i); fim = true; })()");
        ASSERT_TRUE(ate(v, "fim"));
        const qsizetype antes = r.vistos.size();
        int carregadas = 0;
        QObject::connect(&v, &QWebEngineView::loadFinished, &v, [&](bool ok) { carregadas += ok; });
        ASSERT_EQ(::kill(pid_t(v.page()->renderProcessPid()), SIGKILL), 0);
        ASSERT_TRUE(teste::processar_ate([&] { return carregadas > 0; }, 30000));
        avisada = teste::processar_ate(
            [&] {
                return std::any_of(r.vistos.begin() + antes, r.vistos.end(),
                                   [](const DialogoVisto& d) { return d.texto == AVISO_FALHA; });
            },
            10000);
        js(v, "alert('depois da falha'); 1");
        js(v,
           "window.fim = false; torvelina.abrir_link('https://exemplo.invalid/depois')"
           ".then(() => fim = true)");
        ASSERT_TRUE(ate(v, "fim"));
        teste::processar_ate([&] { return registro.enderecos().size() > 5; }, 2000);
        notificados = avisos(v);
    });
    EXPECT_TRUE(avisada) << "sem o aviso da falha";
    QStringList textos;
    for (const DialogoVisto& d : r.vistos) textos << d.texto;
    EXPECT_FALSE(textos.contains("depois da falha")) << textos.join('|').toStdString();
    EXPECT_EQ(textos.filter("Permitir?").size(), 1) << textos.join('|').toStdString();
    EXPECT_EQ(registro.enderecos().size(), 5) << registro.enderecos().join(' ').toStdString();
    EXPECT_EQ(notificados, QStringList());
}

// The program puts a page in place (an update) while the page's own reload waits for its busy
// leave handler: the program's load is the program's, whatever the timing, and the new page
// starts with nothing decided (dialogs silenced, addresses refused). The engine waits for the
// handler only a moment before it goes on with the page's load, so the program's load is made as
// soon as the handler runs, and the scene is played a few times: a load made after that moment
// proves nothing either way.
TEST(PaginaHostil, CargaDoProgramaNaoSeConfundeComADaPagina) {
    const QByteArray pagina_ocupada =
        "<script>let saidas = 0; onbeforeunload = () => { if (++saidas < 2) return;"
        "  document.title = 'ocupada'; const t = Date.now(); while (Date.now() - t < 3000); };"
        "</script>";
    const RegistroDoSistema& registro = RegistroDoSistema::instancia();
    Programa p(pagina_ocupada + "<script>window.nova = 0;</script>");
    Respondedor r;
    r.calar = [](const DialogoVisto& d) { return d.texto == "segundo"; };
    r.negar = [](const DialogoVisto& d) { return d.texto.endsWith("Permitir?"); };
    const int VEZES = 3;
    QStringList vistos, esperados;
    p.rodar([&](QWebEngineView& v) {
        for (int vez = 1; vez <= VEZES; ++vez) {
            // What the user decides for this page: its dialogs silenced, its addresses refused.
            r.vistos.clear();
            registro.limpar();
            js(v, "alert('primeiro'); alert('segundo'); 1");
            js(v,
               "window.fim = false; (async () => { for (let i = 0; i < 7; i++)"
               "await torvelina.abrir_link('https://exemplo.invalid/antes' + i); fim = true; })()");
            ASSERT_TRUE(ate(v, "fim"));
            ASSERT_EQ(r.vistos.size(), 3u);
            ASSERT_TRUE(r.vistos.back().texto.endsWith("Permitir?"));
            escrever(caminho_pagina_instalada(), CABECALHO + pagina_ocupada +
                                                     QByteArray("<script>window.nova = ") +
                                                     QByteArray::number(vez) + ";</script>");
            // The update's load, made the moment the handler of the page's own reload runs.
            bool carregada = false;
            const QMetaObject::Connection c = QObject::connect(
                v.page(), &QWebEnginePage::titleChanged, &v, [&](const QString& titulo) {
                    if (titulo != "ocupada" || carregada) return;
                    carregada = true;
                    carregar_como_o_programa(v);
                });
            v.page()->runJavaScript("location.reload()");
            ASSERT_TRUE(teste::processar_ate([&] { return carregada; }, 20000));
            QObject::disconnect(c);
            ASSERT_TRUE(ate(v, QString("window.nova === %1").arg(vez), 30000));

            r.vistos.clear();
            registro.limpar();
            js(v, "alert('na página nova'); 1");
            js(v,
               "window.fim = false; torvelina.abrir_link('https://exemplo.invalid/nova')"
               ".then(() => fim = true)");
            ASSERT_TRUE(ate(v, "fim"));
            teste::processar_ate([&] { return !registro.enderecos().isEmpty(); }, 5000);
            QStringList textos;
            for (const DialogoVisto& d : r.vistos) textos << d.texto;
            vistos << QString::number(vez) + ": " + textos.join('|') + " " +
                          registro.enderecos().join(' ');
            esperados << QString::number(vez) + ": na página nova https://exemplo.invalid/nova";
        }
    });
    EXPECT_EQ(vistos, esperados);
}

// abrir_link without a click: the sixth address of a page load is asked about however slowly
// they come; clicked or not, every address counts toward the page load's budget.
TEST(PaginaHostil, AbrirLinkPerguntaEmQualquerRitmoEDentroDeUmOrcamento) {
    const RegistroDoSistema& registro = RegistroDoSistema::instancia();
    registro.limpar();
    Programa p(
        "<button id=abrir style='height:40px' onclick=\"torvelina.abrir_link("
        "'https://exemplo.invalid/clique' + (++cliques))\">abrir</button>"
        "<script>window.cliques = 0;</script>");
    Respondedor r;
    r.negar = [](const DialogoVisto& d) { return d.texto.endsWith("Permitir?"); };
    QStringList perguntas;
    QStringList clicados, lentos;
    const int orcamento = int(Api::LINKS_POR_CARGA);
    p.rodar([&](QWebEngineView& v) {
        // Clicked, one address per click, up to the budget.
        for (int i = 1; i <= orcamento + 1; ++i) {
            clicar(v, "abrir");
            ASSERT_TRUE(ate(v, QString("cliques >= %1").arg(i)));
            teste::processar_ate(
                [&] {
                    return registro.enderecos().size() >= std::min(i, orcamento) &&
                           (i <= orcamento || !r.vistos.empty());
                },
                10000);
        }
        teste::processar_ate([] { return false; }, 1000);
        clicados = registro.enderecos();
        for (const DialogoVisto& d : r.vistos) perguntas << d.texto;

        // A new page load, addresses without a click, slower than any short span of time.
        registro.limpar();
        r.vistos.clear();
        carregar_como_o_programa(v);
        ASSERT_TRUE(ate(v, "window.cliques === 0"));
        js(v,
           "window.fim = false; (async () => { for (let i = 0; i < 5; i++)"
           "await torvelina.abrir_link('https://exemplo.invalid/lento' + i); fim = true; })()");
        ASSERT_TRUE(ate(v, "fim"));
        teste::processar_ate([&] { return registro.enderecos().size() >= 5; }, 10000);
        // Past the span of time in which five used to be counted.
        teste::processar_ate([] { return false; }, 11000);
        js(v,
           "window.fim = false; torvelina.abrir_link('https://exemplo.invalid/sexto')"
           ".then(() => fim = true)");
        ASSERT_TRUE(ate(v, "fim"));
        teste::processar_ate([&] { return registro.enderecos().size() > 5; }, 2000);
        lentos = registro.enderecos();
        for (const DialogoVisto& d : r.vistos) perguntas << d.texto;
    });
    EXPECT_EQ(clicados.size(), orcamento) << clicados.join(' ').toStdString();
    EXPECT_EQ(lentos.size(), 5) << lentos.join(' ').toStdString();
    ASSERT_EQ(perguntas.size(), 2) << perguntas.join('|').toStdString();
    EXPECT_TRUE(perguntas[0].contains("clique" + QString::number(orcamento + 1)));
    EXPECT_TRUE(perguntas[1].contains("sexto"));
}

// The page sends its main frame elsewhere (a blank page, a frame's source, the engine's own
// pages, the engine's crash address): the window stays on the page, or comes back to it, with
// its bridge.
TEST(PaginaHostil, APaginaNaoSaiDoProprioEndereco) {
    Programa p("<script>window.marca = 'sistema';</script>");
    Respondedor r;
    QStringList vistos, esperados;
    p.rodar([&](QWebEngineView& v) {
        for (const QString alvo :
             {"about:blank", "about:srcdoc", "about:gpu", "chrome://gpu", "about:crash"}) {
            v.page()->runJavaScript("location.href = '" + alvo + "'");
            teste::processar_ate([] { return false; }, 2000);
            teste::processar_ate(
                [&] {
                    return mesmo_documento(v.url(),
                                           QUrl::fromLocalFile(caminho_pagina_instalada())) &&
                           !v.page()->isLoading();
                },
                20000);
            js(v,
               "window.versao = null; if (window.torvelina) torvelina.versao().then("
               "x => versao = x.programa, e => versao = 'recusada')");
            ate(v, "window.versao !== null", 5000);
            vistos << alvo + " -> " + v.url().scheme() + " " +
                          js(v, "String(window.marca)").toString() + " " +
                          js(v, "String(window.versao)").toString();
            esperados << alvo + " -> file sistema " + VERSAO;
        }
    });
    EXPECT_EQ(vistos, esperados);
}

// No request of the page's reaches this computer or its network: a WebSocket to a service on
// this computer, from the page, a frame of its own or a worker, never connects.
TEST(PaginaHostil, NenhumPedidoDaPaginaAlcancaEsteComputador) {
    QTcpServer servico;
    ASSERT_TRUE(servico.listen(QHostAddress::LocalHost));
    int conexoes = 0;
    QObject::connect(&servico, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = servico.nextPendingConnection()) {
            ++conexoes;
            s->deleteLater();
        }
    });
    const QString porta = QString::number(servico.serverPort());
    // WebTransport and a STUN server speak UDP.
    QUdpSocket datagramas;
    ASSERT_TRUE(datagramas.bind(QHostAddress::LocalHost, 0));
    int recebidos = 0;
    QObject::connect(&datagramas, &QUdpSocket::readyRead, [&] {
        while (datagramas.hasPendingDatagrams()) {
            datagramas.receiveDatagram();
            ++recebidos;
        }
    });
    const QString porta_udp = QString::number(datagramas.localPort());
    Programa p(R"HTML(<script>
        window.resultados = [];
        function tentar(onde, endereco) {
            return new Promise(ok => {
                let ws;
                try { ws = new onde.WebSocket(endereco); }
                catch (e) { return ok(endereco + ' recusado'); }
                ws.onopen = () => ok(endereco + ' aberto');
                ws.onerror = () => ok(endereco + ' recusado');
            });
        }
        </script>)HTML");
    QStringList resultados;
    p.rodar([&](QWebEngineView& v) {
        js(v, QString(R"JS(
            window.fim = false;
            (async () => {
                for (const e of ['ws://127.0.0.1:%1/', 'ws://localhost:%1/',
                                 'ws://127.0.0.1:%1/?x', 'wss://127.0.0.1:%1/'])
                    resultados.push(await tentar(window, e));
                const q = document.createElement('iframe');
                q.srcdoc = '<p>quadro'; document.body.append(q);
                await new Promise(ok => q.onload = ok);
                resultados.push('quadro ' + await tentar(q.contentWindow, 'ws://127.0.0.1:%1/q'));
                const t = new Worker(URL.createObjectURL(new Blob([
                    "const ws = new WebSocket('ws://127.0.0.1:%1/t');" +
                    "ws.onopen = () => postMessage('aberto'); ws.onerror = () => postMessage('recusado');"
                ])));
                resultados.push('trabalhador ' + await new Promise(ok => t.onmessage = m => ok(m.data)));
                try {
                    const wt = new WebTransport('https://127.0.0.1:%2/');
                    resultados.push('webtransport ' + await wt.ready.then(() => 'aberto', () => 'recusado'));
                } catch (e) { resultados.push('webtransport recusado'); }
                // A TURN server over TCP or TLS is a TCP connection the page opens where it
                // likes, unseen by the network's check: from the page and from its frame.
                for (const [nome, onde] of [['pagina', window], ['quadro', q.contentWindow]]) {
                    let pc;
                    try {
                        pc = new onde.RTCPeerConnection({iceServers: [{urls: 'stun:127.0.0.1:%2'},
                            {urls: ['turn:127.0.0.1:%1?transport=tcp',
                                    'turns:127.0.0.1:%1?transport=tcp',
                                    'turn:127.0.0.1:%2?transport=udp'],
                             username: 'paciente', credential: 'x'}]});
                    } catch (e) { resultados.push('webrtc ' + nome + ' recusado'); continue; }
                    pc.createDataChannel('d');
                    await pc.setLocalDescription(await pc.createOffer());
                    await new Promise(ok => { pc.onicegatheringstatechange = () => {
                        if (pc.iceGatheringState == 'complete') ok(); }; setTimeout(ok, 5000); });
                    pc.close();
                    resultados.push('webrtc ' + nome + ' disponível');
                }
                fim = true;
            })())JS")
                  .arg(porta, porta_udp));
        ASSERT_TRUE(ate(v, "fim", 30000));
        resultados = js(v, "resultados").toStringList();
        teste::processar_ate([] { return false; }, 500);
    });
    EXPECT_EQ(conexoes, 0) << resultados.join('\n').toStdString();
    EXPECT_EQ(recebidos, 0) << "datagramas";
    for (const QString& r : resultados) EXPECT_TRUE(r.endsWith("recusado")) << r.toStdString();
}

// The X11 state the window manager keeps for window `id` (_NET_WM_STATE).
QString estado_da_janela(WId id) {
    QProcess p;
    p.start("xprop", {"-id", QString::number(id), "_NET_WM_STATE"});
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A page that asks for attention in a loop: once the user has minimised the window, it stays
// minimised and its taskbar entry asks for attention instead.
TEST(PaginaHostil, ChamarAtencaoEmLacoNaoPrendeAJanelaNaFrente) {
    Programa p(
        "<script>window.chamadas = 0;"
        "async function laco() { for (;;) { await torvelina.chamar_atencao(); chamadas++; } }"
        "</script>");
    int restaurada = 0;
    QString estado;
    p.rodar([&](QWebEngineView& v) {
        js(v, "laco(); 1");
        ASSERT_TRUE(ate(v, "chamadas >= 1"));
        // The user minimises the window, as its title bar's button does.
        v.showMinimized();
        ASSERT_TRUE(teste::processar_ate([&] { return v.isMinimized(); }, 10000));
        const int chamadas = js(v, "chamadas").toInt();
        QTimer olhar;
        QObject::connect(&olhar, &QTimer::timeout, [&] { restaurada += !v.isMinimized(); });
        olhar.start(20);
        ASSERT_TRUE(ate(v, QString("chamadas >= %1").arg(chamadas + 3)));
        estado = estado_da_janela(v.winId());
        olhar.stop();
    });
    EXPECT_EQ(restaurada, 0);
    EXPECT_TRUE(estado.contains("_NET_WM_STATE_DEMANDS_ATTENTION")) << estado.toStdString();
}

// One way the user or the system ends the program while the page is frozen.
enum class FimTravada { BotaoFechar, Sigterm, Sessao };

// A page that loops forever: with the frozen-page question or the three-crashes question open,
// the window's close button, SIGTERM and the end of the session end the program in order, and
// what the page stored before it froze is kept.
void terminar_com_pagina_travada(FimTravada fim) {
    encerrar_nos_sinais();
    Programa p(
        "<script>window.anterior = localStorage.getItem('nota');"
        "function travar(nota) { localStorage.setItem('nota', nota);"
        "  setTimeout(() => { for (;;) {} }, 300); }</script>");
    QString anterior = "null";
    for (const QString pergunta : {"travada", "falhas"}) {
        SCOPED_TRACE(pergunta.toStdString());
        // The three-crashes question alone: the frozen-page one at its usual, later time.
        Ganchos g;
        if (pergunta == "travada") {
            g.tempos_vigia.intervalo = std::chrono::milliseconds(300);
            g.tempos_vigia.sem_resposta = std::chrono::milliseconds(1500);
        }
        bool terminou = false;
        QString lido;
        QElapsedTimer pedido;
        p.rodar_ate_terminar(
            [&](QWebEngineView& v) {
                lido = js(v, "String(anterior)").toString();
                v.page()->runJavaScript("travar('" + pergunta + "')");
                if (pergunta == "falhas")
                    QTimer::singleShot(1000, &v, [&v] { perguntar_depois_de_falhas(&v); });
                auto* vigia = new QTimer(&v);
                QObject::connect(vigia, &QTimer::timeout, vigia, [&, vigia] {
                    auto* caixa = qobject_cast<QMessageBox*>(teste::dialogo_aberto());
                    if (!caixa || terminou) return;
                    terminou = true;
                    vigia->stop();
                    pedido.start();
                    switch (fim) {
                        case FimTravada::BotaoFechar:
                            wmctrl({"-i", "-c", QString::number(v.winId())});
                            break;
                        case FimTravada::Sigterm:
                            ::raise(SIGTERM);
                            break;
                        case FimTravada::Sessao:
                            teste::terminar_sessao();
                            break;
                    }
                });
                vigia->start(50);
            },
            g);
        EXPECT_TRUE(terminou) << "nenhuma pergunta abriu";
        EXPECT_LT(pedido.elapsed(), 20000);
        EXPECT_EQ(lido, anterior);
        EXPECT_EQ(teste::vistas_existentes(), 0);
        anterior = pergunta;
    }
    QString ultimo;
    p.rodar([&](QWebEngineView& v) { ultimo = js(v, "String(anterior)").toString(); });
    EXPECT_EQ(ultimo, anterior);
}

TEST(FimComPaginaTravada, BotaoFechar) {
    terminar_com_pagina_travada(FimTravada::BotaoFechar);
}

TEST(FimComPaginaTravada, Sigterm) {
    terminar_com_pagina_travada(FimTravada::Sigterm);
}

TEST(FimComPaginaTravada, FimDaSessao) {
    terminar_com_pagina_travada(FimTravada::Sessao);
}

}  // namespace
}  // namespace torvelina

// A new page proves itself or the last good one comes back, and a frozen page is noticed: the
// real program and engine, a real page-only update from a loopback HTTPS server, pages of our own.
// The watch's times are shortened (a check every 250 ms, silence of 2 s, toast within 2 s, a
// trial of 3 s); the decisions' own times are tested on their pure functions.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <mutex>

#include "app/inicio/inicio.h"
#include "app/janela_apoio.h"
#include "bridge/pagina_sistema.h"
#include "core/encerramento.h"
#include "core/identidade.h"
#include "core/pastas.h"
#include "servidor/servidor_https.h"
#include "update/pagina_anterior.h"
#include "update/substituir.h"
#include "update/verificar.h"
#include "versions/registro.h"

namespace torvelina {
namespace {

using teste::Resposta;
using teste::ServidorHttps;

const TemposVigia TEMPOS{std::chrono::milliseconds(250), std::chrono::milliseconds(2000),
                         std::chrono::milliseconds(2000), std::chrono::milliseconds(3000)};

// Every page here tells the page's notices (`toast`) through its title.
QByteArray pagina(const QByteArray& versao, const QByteArray& corpo = {}) {
    return "<!doctype html><meta charset=utf-8><title>sistema</title><p>Versão " + versao +
           "</p><script>function toast(t) { document.title = 'aviso: ' + t; }</script>" + corpo;
}

const QByteArray ANTIGA = pagina("1.4.2",
                                 "<script>if (!localStorage.getItem('paciente'))"
                                 "  localStorage.setItem('paciente', 'Maria José');</script>");

const QString VOLTOU_DA_1_5_0 =
    "A versão 1.5.0 da página não funcionou neste computador, e a versão anterior (1.4.2) "
    "foi restaurada. Os seus dados foram mantidos.";
const QString VOLTOU_A_PEDIDO =
    "A versão anterior (1.4.2) da página foi restaurada. Os seus dados foram mantidos.";

using teste::js;

// A data folder, a server, and the program run on them as many times as a test needs.
struct Clinica {
    QTemporaryDir raiz;
    ServidorHttps servidor;
    std::mutex m;
    std::vector<QString> perguntas;  // the update questions, answered yes
    std::atomic<bool> verificacao_terminou = false;
    // A clock that the test may move ahead, as after the computer slept.
    std::atomic<qint64> salto_ms = 0;
    TemposVigia tempos = TEMPOS;
    // The program's own notices, read and closed with OK as a person would, in order.
    QStringList avisos;

    Clinica() {
        teste::confiar_na_autoridade();
        fixar_pastas(teste::pastas_em(raiz.path()));
        teste::escrever(QDir(pastas().BASE).filePath(ARQ_HTML), ANTIGA);
    }

    // The manifest offers `versao`, whose page is `html`.
    void publicar(const QByteArray& versao, const QByteArray& html) {
        servidor.rota("/pagina.html", Resposta::texto(html));
        servidor.rota("/versao.json", Resposta::texto(QByteArray::fromStdString(json{
                                          {"versao", versao.toStdString()},
                                          {"html", servidor.endereco("/pagina.html").toStdString()}}
                                                                                    .dump())));
    }

    // Runs the program until its window closes: `cenario` runs once the first page has loaded
    // (the update check starts then), with the event loop served meanwhile; then the window
    // closes.
    void rodar(const std::function<void(QWebEngineView&)>& cenario) {
        reiniciar_encerramento();
        verificacao_terminou = false;
        Ganchos g;
        g.tempos_vigia = tempos;
        g.relogio_vigia = [this] {
            return RelogioVigia::now() + std::chrono::milliseconds(salto_ms.load());
        };
        // Reads and closes the program's notices whenever one is open, inside other loops too.
        QTimer leitor;
        QObject::connect(&leitor, &QTimer::timeout, [this] {
            auto* caixa = qobject_cast<QMessageBox*>(teste::dialogo_aberto());
            if (!caixa || caixa->objectName() != "aviso_programa" || !caixa->isVisible()) return;
            avisos << caixa->text();
            caixa->button(QMessageBox::Ok)->click();
        });
        leitor.start(50);
        std::atomic<bool> pronta = false;
        g.segundo_plano = [&](const Janela& janela) {
            while (!pronta) esperar(std::chrono::milliseconds(20));
            Janela sim = janela;
            sim.confirmar = [&](const QString&, const QString& mensagem) {
                std::lock_guard t(m);
                perguntas.push_back(mensagem);
                return true;
            };
            AmbienteAtualizacao a{servidor.endereco("/versao.json"),
                                  std::chrono::milliseconds(0),
                                  false,
                                  Sistema::Outro,
                                  raiz.filePath("tmp"),
                                  Instalador{},
                                  QString()};
            verificar_atualizacoes_com(sim, a);
            verificacao_terminou = true;
        };
        g.janela_aberta = [&](QWebEngineView& v) {
            auto carregada = std::make_shared<bool>(false);
            QObject::connect(&v, &QWebEngineView::loadFinished, &v,
                             [carregada](bool ok) { *carregada = *carregada || ok; });
            // In the event loop, once the background thread has started.
            QTimer::singleShot(50, &v, [&, carregada] {
                EXPECT_TRUE(teste::processar_ate([&] { return *carregada; }, 30000));
                pronta = true;
                cenario(v);
                QTimer::singleShot(0, &v, [&v] { v.close(); });
            });
        };
        iniciar(g);
    }
};

bool titulo_vira(QWebEngineView& v, const QString& titulo, int limite_ms = 30000) {
    return teste::processar_ate([&] { return v.title() == titulo; }, limite_ms);
}

// Until the program has shown the notice `texto` and it was read.
bool aviso_lido(Clinica& clinica, const QString& texto, int limite_ms = 30000) {
    return teste::processar_ate([&] { return clinica.avisos.contains(texto); }, limite_ms);
}

// A new page that fails its first run (a script error leaves `toast` undefined, it hangs at load,
// its renderer is killed during the trial, it stops its own load) makes the earlier page come back
// at the same address with its data and the notice; the failed version is not offered again, a
// newer one is.
TEST(PaginaEmProva, PaginaNovaQueFalhaDaLugarAAnteriorQueFicaComSeusDados) {
    struct Caso {
        const char* nome;
        QByteArray nova;
        bool matar_na_prova;
    };
    const std::vector<Caso> casos = {
        {"erro de script sem toast",
         "<!doctype html><meta charset=utf-8><p>Versão 1.5.0</p>"
         "<script>funcao_que_nao_existe(); window.toast = function () {};</script>",
         false},
        {"trava ao carregar",
         "<!doctype html><meta charset=utf-8><p>Versão 1.5.0</p>"
         "<script>function toast() {} for (;;) {}</script>",
         false},
        {"renderizador morto na prova", pagina("1.5.0"), true},
        {"interrompe a própria carga", pagina("1.5.0", "<script>window.stop();</script>"), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Clinica clinica;
        clinica.publicar("1.5.0", c.nova);
        QString paciente;
        QUrl antes, depois;
        clinica.rodar([&](QWebEngineView& v) {
            antes = v.url();
            ASSERT_EQ(js(v, "localStorage.getItem('paciente')").toString(), "Maria José");
            if (c.matar_na_prova) {
                ASSERT_TRUE(teste::processar_ate(
                    [&] { return v.title() == "sistema" && ler_info()["html"] == "1.5.0"; },
                    30000));
                teste::processar_ate([&] { return v.page()->renderProcessPid() > 0; }, 5000);
                ::kill(pid_t(v.page()->renderProcessPid()), SIGKILL);
            }
            ASSERT_TRUE(aviso_lido(clinica, VOLTOU_DA_1_5_0))
                << clinica.avisos.join('\n').toStdString();
            depois = v.url();
            paciente = js(v, "localStorage.getItem('paciente')").toString();
        });
        // Told once it was updated, then that it went back: notices that stay until read.
        EXPECT_EQ(clinica.avisos,
                  QStringList({"O sistema foi atualizado para a versão 1.5.0. Seus dados foram "
                               "mantidos.\n\nSe algo não funcionar como antes, clique com o botão "
                               "direito do mouse em qualquer lugar do sistema e escolha “Voltar "
                               "para a versão anterior do sistema (1.4.2)”.",
                               VOLTOU_DA_1_5_0}));
        EXPECT_EQ(depois, antes);
        EXPECT_EQ(paciente, "Maria José");
        EXPECT_EQ(ler_info()["html"], "1.4.2");
        EXPECT_EQ(teste::ler(caminho_pagina_instalada()), ANTIGA);
        EXPECT_EQ(versoes_recusadas(), QStringList({"1.5.0"}));
        EXPECT_FALSE(pagina_anterior());

        // The next start: 1.5.0 is not offered again; 1.6.0 is.
        clinica.perguntas.clear();
        clinica.rodar([&](QWebEngineView&) {
            teste::processar_ate([&] { return clinica.verificacao_terminou.load(); }, 20000);
        });
        EXPECT_TRUE(clinica.perguntas.empty());
        clinica.publicar("1.6.0", pagina("1.6.0"));
        clinica.rodar([&](QWebEngineView&) {
            teste::processar_ate([&] { return clinica.verificacao_terminou.load(); }, 20000);
        });
        EXPECT_EQ(clinica.perguntas.size(), 1u);
        EXPECT_EQ(ler_info()["html"], "1.6.0");
    }
}

// A trial cut short by closing the program goes on at the next start: a page that cannot start
// at all still goes back.
TEST(PaginaEmProva, ProvaInterrompidaContinuaNoInicioSeguinte) {
    Clinica clinica;
    clinica.publicar("1.5.0",
                     "<!doctype html><meta charset=utf-8><p>Versão 1.5.0</p>"
                     "<script>function toast() {} for (;;) {}</script>");
    clinica.rodar([&](QWebEngineView&) {
        // Closed as soon as the new page is in place.
        teste::processar_ate([&] { return ler_info()["html"] == "1.5.0"; }, 20000);
    });
    ASSERT_EQ(ler_info()["html"], "1.5.0");
    ASSERT_TRUE(pagina_anterior());
    EXPECT_TRUE(pagina_anterior()->em_prova);

    clinica.servidor.rota("/versao.json", Resposta::texto("{}"));
    clinica.avisos.clear();
    clinica.rodar([&](QWebEngineView&) { aviso_lido(clinica, VOLTOU_DA_1_5_0); });
    EXPECT_EQ(clinica.avisos, QStringList{VOLTOU_DA_1_5_0});
    EXPECT_EQ(ler_info()["html"], "1.4.2");
}

// A newer page is put in place while the page on trial is asked whether it has its notice, and
// the page reloads itself before the program loads the newer one: the trial that begins at that
// load's end asks anew (the question on its way was the earlier trial's, whose answer is
// dropped), and the newer page passes. Neither page answers the question before its load has
// ended (their `toast` throws), and the newer page is busy in its load event, so that the
// question sent meanwhile is answered after the load has ended; whether the engine runs it there
// is its own matter, so the scene is played three times.
TEST(PaginaEmProva, ProvaQueComecaNoFimDeUmaCargaPerguntaDeNovo) {
    const QByteArray nunca_responde =
        "<!doctype html><meta charset=utf-8><title>sistema</title><p>Versão %1</p><script>"
        "Object.defineProperty(window, 'toast', { get() { throw 1; } });</script>";
    const QByteArray responde_depois_de_carregar =
        "<!doctype html><meta charset=utf-8><title>sistema</title><p>Versão %1</p><script>"
        "const aviso = t => document.title = t;"
        "Object.defineProperty(window, 'toast', { get() {"
        "  if (document.readyState !== 'complete') throw 1; return aviso; } });"
        "onload = () => { const t = Date.now(); while (Date.now() - t < 1000); };</script>";
    const auto com_versao = [](const QByteArray& html, const QString& versao) {
        return QString::fromUtf8(html).arg(versao).toUtf8();
    };
    Clinica clinica;
    clinica.servidor.rota("/versao.json", Resposta::texto("{}"));
    // As an update puts its page in place, up to the program's own load.
    const auto por_no_lugar = [](const QString& versao, const QByteArray& html) {
        const QString novo = caminho_pagina_instalada() + ".novo";
        teste::escrever(novo, html);
        guardar_pagina_anterior(versao_atual(), novo, versao);
        substituir_arquivo(novo, caminho_pagina_instalada());
        definir_versao_html(versao);
    };
    QStringList aprovadas;
    clinica.rodar([&](QWebEngineView& v) {
        for (int vez = 1; vez <= 3; ++vez) {
            const QString em_prova = QString("2.%1.0").arg(vez);
            const QString nova = QString("2.%1.1").arg(vez);
            por_no_lugar(em_prova, com_versao(nunca_responde, em_prova));
            carregar_pelo_programa(*v.page(), QUrl::fromLocalFile(caminho_pagina_instalada()),
                                   CargaPrograma::PaginaNova);
            ASSERT_TRUE(teste::processar_ate(
                [&] { return js(v, "document.body.innerText").toString().contains(em_prova); },
                30000));
            por_no_lugar(nova, com_versao(responde_depois_de_carregar, nova));
            v.page()->runJavaScript("location.reload()");
            if (teste::processar_ate(
                    [&] { return pagina_anterior() && !pagina_anterior()->em_prova; }, 20000))
                aprovadas << ler_info()["html"].get<std::string>().c_str();
        }
    });
    EXPECT_EQ(aprovadas, QStringList({"2.1.1", "2.2.1", "2.3.1"}));
}

// The program closed while a good new page is still loading: the load cut off by the closing is
// not the page's failure. It stays, still on trial, and proves itself at the next start.
TEST(PaginaEmProva, FecharEnquantoAPaginaNovaCarregaNaoAReprova) {
    Clinica clinica;
    clinica.publicar("1.5.0", pagina("1.5.0"));
    clinica.rodar([&](QWebEngineView& v) {
        bool carregando = false;
        QObject::connect(&v, &QWebEngineView::loadStarted, &v, [&] { carregando = true; });
        ASSERT_TRUE(teste::processar_ate([&] { return carregando; }, 20000));
    });
    EXPECT_EQ(ler_info()["html"], "1.5.0");
    ASSERT_TRUE(pagina_anterior());
    EXPECT_TRUE(pagina_anterior()->em_prova);

    clinica.servidor.rota("/versao.json", Resposta::texto("{}"));
    clinica.rodar([&](QWebEngineView&) {
        teste::processar_ate([&] { return pagina_anterior() && !pagina_anterior()->em_prova; },
                             30000);
    });
    EXPECT_EQ(ler_info()["html"], "1.5.0");
    ASSERT_TRUE(pagina_anterior());
    EXPECT_FALSE(pagina_anterior()->em_prova);
    EXPECT_TRUE(versoes_recusadas().isEmpty());
}

// A newer update that arrives while a page is still on trial (its first run cut short) and then
// fails leads back to the last page that proved itself, not to the one never proved.
TEST(PaginaEmProva, AtualizacaoDuranteAProvaVoltaParaAUltimaBoa) {
    Clinica clinica;
    clinica.publicar("1.5.0", pagina("1.5.0"));
    clinica.rodar([&](QWebEngineView&) {
        teste::processar_ate([&] { return ler_info()["html"] == "1.5.0"; }, 20000);
    });
    ASSERT_TRUE(pagina_anterior() && pagina_anterior()->em_prova);

    clinica.publicar("1.6.0",
                     "<!doctype html><meta charset=utf-8><p>Versão 1.6.0</p>"
                     "<script>funcao_que_nao_existe();</script>");
    const QString voltou =
        "A versão 1.6.0 da página não funcionou neste computador, e a versão anterior "
        "(1.4.2) foi restaurada. Os seus dados foram mantidos.";
    clinica.rodar([&](QWebEngineView&) { aviso_lido(clinica, voltou); });
    EXPECT_TRUE(clinica.avisos.contains(voltou)) << clinica.avisos.join('\n').toStdString();
    EXPECT_EQ(ler_info()["html"], "1.4.2");
    EXPECT_EQ(teste::ler(caminho_pagina_instalada()), ANTIGA);
}

// What the program asked.
struct Pergunta {
    QString texto;
    QStringList botoes;
};

Pergunta ver(QMessageBox* caixa) {
    Pergunta p{caixa->text(), {}};
    for (QAbstractButton* b : caixa->buttons()) p.botoes << b->text();
    p.botoes.sort();
    return p;
}

bool clicar(QMessageBox* caixa, const QString& texto) {
    for (QAbstractButton* b : caixa->buttons())
        if (b->text() == texto) {
            b->click();
            return true;
        }
    return false;
}

const QString NAO_RESPONDE = "A página do sistema não está respondendo.";

// Answers the message boxes that open, from a timer, so also inside their own loops: `responder`
// is given the open box on every look until it returns true (done with it). What the program
// asked about the frozen page is kept.
class Respondedor {
  public:
    explicit Respondedor(std::function<bool(QMessageBox*)> responder)
        : responder_(std::move(responder)) {
        QObject::connect(&vigia_, &QTimer::timeout, [this] {
            auto* caixa = qobject_cast<QMessageBox*>(teste::dialogo_aberto());
            if (!caixa || caixa == feita_) return;
            if (caixa->text() == NAO_RESPONDE && caixa != vista_) {
                vista_ = caixa;
                perguntas.push_back(ver(caixa));
            }
            if (responder_(caixa)) feita_ = caixa;
        });
        vigia_.start(50);
    }
    std::vector<Pergunta> perguntas;

  private:
    std::function<bool(QMessageBox*)> responder_;
    QTimer vigia_;
    // Guarded: a box made later at a freed one's address is another box.
    QPointer<QMessageBox> feita_;
    QPointer<QMessageBox> vista_;
};

// A page that stops answering makes the program ask after the silence; "Esperar" asks again after
// another; the question closes by itself when the page answers again; "Reabrir a página" ends the
// page's process and loads it again with the crash notice.
TEST(PaginaTravada, PerguntaEsperarFechaSozinhaEReabre) {
    Clinica clinica;
    clinica.servidor.rota("/versao.json", Resposta::texto("{}"));
    bool reabrir = false;
    Respondedor r([&](QMessageBox* caixa) {
        if (caixa->text() != NAO_RESPONDE) return false;
        if (reabrir) return clicar(caixa, "Reabrir a página");
        // The first is answered "Esperar"; the second is left open.
        return r.perguntas.size() == 1 ? clicar(caixa, "Esperar") : false;
    });
    QString titulo;
    int respondeu = 0;
    qint64 renderizador_antes = 0, renderizador_depois = 0;
    clinica.rodar([&](QWebEngineView& v) {
        // Frozen for 7 s: asked at about 2 s, "Esperar", asked again at about 4 s, then that
        // question closes by itself once the page answers.
        js(v,
           "setTimeout(() => { const fim = Date.now() + 7000; while (Date.now() < fim) {} }, 0)");
        teste::processar_ate([&] { return r.perguntas.size() >= 2 && !teste::dialogo_aberto(); },
                             20000);
        respondeu = js(v, "1 + 1").toInt();

        // Frozen for good: "Reabrir a página".
        renderizador_antes = v.page()->renderProcessPid();
        reabrir = true;
        js(v, "setTimeout(() => { for (;;) {} }, 0)");
        teste::processar_ate([&] { return !teste::aviso_mostrado(v).isEmpty(); }, 30000);
        titulo = teste::aviso_mostrado(v);
        renderizador_depois = v.page()->renderProcessPid();
    });
    ASSERT_EQ(r.perguntas.size(), 3u);
    EXPECT_EQ(r.perguntas[0].botoes, QStringList({"Esperar", "Reabrir a página"}));
    EXPECT_EQ(respondeu, 2);
    EXPECT_EQ(titulo,
              "A página foi reaberta depois de uma falha. Confira se o que você estava fazendo "
              "foi salvo.");
    EXPECT_NE(renderizador_depois, renderizador_antes);
}

// No question while a dialog of the page's holds its script, however long; none after the
// computer slept either.
TEST(PaginaTravada, NemComAvisoDaPaginaAbertoNemDepoisDeDormir) {
    Clinica clinica;
    clinica.servidor.rota("/versao.json", Resposta::texto("{}"));
    QElapsedTimer aberto;
    QStringList inesperadas;
    Respondedor r([&](QMessageBox* caixa) {
        if (caixa->text() == NAO_RESPONDE) return clicar(caixa, "Esperar");
        if (!caixa->text().contains("consulta marcada")) {
            inesperadas << caixa->text();
            return true;
        }
        // The page's alert stays open ten times the silence that counts.
        if (!aberto.isValid()) aberto.start();
        if (aberto.elapsed() < 20000) return false;
        return clicar(caixa, "OK");
    });
    int respondeu = 0;
    clinica.rodar([&](QWebEngineView& v) {
        js(v, "alert('consulta marcada'); 'fim'");
        respondeu = js(v, "1 + 1").toInt();

        // Asleep for an hour between two checks: the page answers when the computer wakes.
        clinica.salto_ms += 3600 * 1000;
        teste::processar_ate([] { return false; }, 4000);
    });
    EXPECT_GE(aberto.elapsed(), 20000);
    EXPECT_EQ(respondeu, 2);
    EXPECT_TRUE(r.perguntas.empty()) << r.perguntas.size() << " pergunta(s)";
    EXPECT_TRUE(inesperadas.isEmpty()) << inesperadas.join('\n').toStdString();
}

// A new page that passes its trial stays; the questions then offer the way back to the earlier
// one, which comes back with the page's data.
TEST(PaginaEmProva, PaginaQuePassaFicaEAsPerguntasOferecemAVolta) {
    Clinica clinica;
    clinica.publicar("1.5.0", pagina("1.5.0"));
    Respondedor r([&](QMessageBox* caixa) {
        return caixa->text() == NAO_RESPONDE &&
               clicar(caixa, "Voltar para a versão anterior (1.4.2)");
    });
    QString paciente;
    bool ficou = false;
    clinica.rodar([&](QWebEngineView& v) {
        ASSERT_TRUE(teste::processar_ate(
            [&] { return pagina_anterior() && !pagina_anterior()->em_prova; }, 30000));
        ficou = ler_info()["html"] == "1.5.0" &&
                teste::ler(caminho_pagina_instalada()).contains("Versão 1.5.0");

        js(v, "setTimeout(() => { for (;;) {} }, 0)");
        aviso_lido(clinica, VOLTOU_A_PEDIDO);
        paciente = js(v, "localStorage.getItem('paciente')").toString();
    });
    EXPECT_TRUE(ficou);
    ASSERT_EQ(r.perguntas.size(), 1u);
    EXPECT_EQ(r.perguntas[0].botoes, QStringList({"Esperar", "Reabrir a página",
                                                  "Voltar para a versão anterior (1.4.2)"}));
    EXPECT_TRUE(clinica.avisos.contains(VOLTOU_A_PEDIDO))
        << clinica.avisos.join('\n').toStdString();
    EXPECT_EQ(paciente, "Maria José");
    EXPECT_EQ(ler_info()["html"], "1.4.2");
    EXPECT_EQ(teste::ler(caminho_pagina_instalada()), ANTIGA);
    EXPECT_EQ(versoes_recusadas(), QStringList({"1.5.0"}));
}

// A page on trial is not failed for what is not its fault: its own notice read for longer than
// the whole trial, the computer asleep before it has defined `toast`, a computer so slow that the
// page is busy past the time for `toast` (but not frozen).
TEST(PaginaEmProva, NaoReprovadaPeloQueNaoEFalhaDela) {
    struct Caso {
        const char* nome;
        QByteArray nova;
        bool dormir_ao_carregar = false;
        TemposVigia tempos = TEMPOS;
    };
    const std::vector<Caso> casos = {
        {"aviso da página aberto",
         pagina("1.5.0",
                "<script>onload = () => setTimeout(() => "
                "alert('Leia antes de continuar'), 0);</script>"),
         false},
        {"dormiu antes do toast",
         "<!doctype html><meta charset=utf-8><title>sistema</title><p>Versão 1.5.0</p><script>"
         "setTimeout(() => { window.toast = (t) => { document.title = 'aviso: ' + t; }; }, 1000);"
         "</script>",
         true},
        {"ocupada logo depois de carregar",
         pagina("1.5.0",
                "<script>onload = () => setTimeout(() => {"
                "  const fim = Date.now() + 3000; while (Date.now() < fim) {}"
                "}, 0);</script>"),
         false,
         {std::chrono::milliseconds(250), std::chrono::milliseconds(4000),
          std::chrono::milliseconds(2000), std::chrono::milliseconds(3000)}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Clinica clinica;
        clinica.tempos = c.tempos;
        clinica.publicar("1.5.0", c.nova);
        QElapsedTimer aberto;
        Respondedor r([&](QMessageBox* caixa) {
            if (caixa->text() != "Leia antes de continuar") return false;
            // Open longer than the silence, the time for `toast` and the trial together.
            if (!aberto.isValid()) aberto.start();
            if (aberto.elapsed() < 8000) return false;
            caixa->button(QMessageBox::Ok)->click();
            return true;
        });
        bool aprovada = false;
        clinica.rodar([&](QWebEngineView& v) {
            if (c.dormir_ao_carregar)
                QObject::connect(&v, &QWebEngineView::loadFinished, &v, [&](bool ok) {
                    if (ok && ler_info()["html"] == "1.5.0") clinica.salto_ms += 3600 * 1000;
                });
            aprovada = teste::processar_ate(
                [&] {
                    return ler_info()["html"] == "1.5.0" && pagina_anterior() &&
                           !pagina_anterior()->em_prova;
                },
                30000);
        });
        EXPECT_TRUE(aprovada);
        EXPECT_EQ(ler_info()["html"], "1.5.0");
        EXPECT_TRUE(versoes_recusadas().isEmpty());
        if (c.nova.contains("alert(")) {
            EXPECT_GE(aberto.elapsed(), 8000);
        }
    }
}

// Going back when the kept page has gone meanwhile (a cleaner, a scanner) leaves the page in
// place working and says why, whichever way it was asked for; never a blank or frozen window.
TEST(PaginaEmProva, VoltaSemPaginaGuardadaDeixaAPaginaFuncionando) {
    enum Como { PerguntaTravada, PerguntaFalhas, ProvaComRenderizadorMorto };
    struct Caso {
        const char* nome;
        Como como;
    };
    const std::vector<Caso> casos = {
        {"pergunta da página travada", PerguntaTravada},
        {"pergunta das três falhas", PerguntaFalhas},
        {"prova com o renderizador morto", ProvaComRenderizadorMorto},
    };
    const QString nao_restaurou =
        "Não foi possível restaurar a versão anterior da página: não há uma versão "
        "anterior da página para restaurar";
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Clinica clinica;
        QByteArray nova = pagina("1.5.0");
        nova.replace("<title>sistema", "<title>sistema 1.5.0");
        clinica.publicar("1.5.0", nova);
        const QString apagar = QDir(pastas().PASTA_APP).filePath("vandrelia-gestao.anterior.html");
        const QString voltar = "Voltar para a versão anterior (1.4.2)";
        // The kept page goes while the question that offers it is open; the crash notice that
        // may come before it, and the notice that the update was done, are left alone.
        Respondedor r([&](QMessageBox* caixa) {
            const auto botoes = caixa->buttons();
            if (std::none_of(botoes.begin(), botoes.end(),
                             [&](QAbstractButton* b) { return b->text() == voltar; }))
                return false;
            QFile::remove(apagar);
            return clicar(caixa, voltar);
        });
        int respondeu = 0;
        clinica.rodar([&](QWebEngineView& v) {
            const auto matar = [&] {
                teste::processar_ate([&] { return v.page()->renderProcessPid() > 0; }, 5000);
                ::kill(pid_t(v.page()->renderProcessPid()), SIGKILL);
            };
            if (c.como == ProvaComRenderizadorMorto) {
                ASSERT_TRUE(teste::processar_ate(
                    [&] { return pagina_anterior() && pagina_anterior()->em_prova; }, 30000));
                ASSERT_TRUE(
                    teste::processar_ate([&] { return v.title() == "sistema 1.5.0"; }, 20000));
                QFile::remove(apagar);
                matar();
            } else {
                ASSERT_TRUE(teste::processar_ate(
                    [&] { return pagina_anterior() && !pagina_anterior()->em_prova; }, 30000));
                if (c.como == PerguntaTravada) {
                    js(v, "setTimeout(() => { for (;;) {} }, 0)");
                } else {
                    for (int i = 0; i < 3; ++i) {
                        v.page()->runJavaScript("document.title = 'antes da falha'");
                        teste::processar_ate([&] { return v.title() == "antes da falha"; }, 5000);
                        matar();
                        // The page back after the crash (its notice is a box of the program's).
                        if (i < 2)
                            teste::processar_ate([&] { return v.title() == "sistema 1.5.0"; },
                                                 20000);
                    }
                }
            }
            aviso_lido(clinica, nao_restaurou);
            respondeu = js(v, "1 + 1").toInt();
        });
        EXPECT_TRUE(clinica.avisos.contains(nao_restaurou))
            << clinica.avisos.join('\n').toStdString();
        EXPECT_EQ(respondeu, 2);
        EXPECT_EQ(ler_info()["html"], "1.5.0");
        EXPECT_TRUE(teste::ler(caminho_pagina_instalada()).contains("Versão 1.5.0"));
    }
}

// After a page update, for as long as the earlier page is kept, the user goes back to it on their
// own: the right-click menu offers it anywhere in the page, during the new page's trial and after,
// and asks first; "Cancelar" changes nothing, yes brings the earlier page back with its data, as
// the automatic way back does, and the menu offers it no more.
TEST(PaginaEmProva, UsuarioVoltaPeloMenuQuandoQuiser) {
    Clinica clinica;
    clinica.publicar("1.5.0", pagina("1.5.0", "<p>Agenda de hoje</p>"));
    bool voltar = false;
    std::vector<Pergunta> perguntas;
    Respondedor r([&](QMessageBox* caixa) {
        if (caixa->objectName() == "aviso_programa" || caixa->text() == NAO_RESPONDE) return false;
        perguntas.push_back(ver(caixa));
        return clicar(caixa, voltar ? "Voltar para a versão anterior" : "Cancelar");
    });
    // The texts of the menu a right click in the page opens, chosen `escolher` when given.
    const auto menu = [](QWebEngineView& v, const QString& escolher = {}) {
        QStringList textos;
        QTest::mouseClick(v.focusProxy(), Qt::RightButton, {}, QPoint(200, 200));
        QMenu* m = nullptr;
        teste::processar_ate(
            [&] { return (m = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 5000);
        if (!m) return textos;
        for (QAction* a : m->actions())
            if (!a->isSeparator()) textos << a->text();
        for (QAction* a : m->actions())
            if (a->text() == escolher) a->trigger();
        m->close();
        return textos;
    };
    const QString entrada = "Voltar para a versão anterior do sistema (1.4.2)";
    QStringList durante_a_prova, depois_da_prova, depois_da_volta;
    bool continuou = false;
    QString paciente;
    clinica.rodar([&](QWebEngineView& v) {
        ASSERT_TRUE(teste::processar_ate(
            [&] { return clinica.avisos.size() == 1 && v.title() == "sistema"; }, 30000));
        // On trial still: offered, and "Cancelar" leaves the new page.
        durante_a_prova = menu(v, entrada);
        teste::processar_ate([&] { return perguntas.size() == 1 && !teste::dialogo_aberto(); },
                             10000);
        continuou = ler_info()["html"] == "1.5.0" && pagina_anterior().has_value();

        ASSERT_TRUE(teste::processar_ate(
            [&] { return pagina_anterior() && !pagina_anterior()->em_prova; }, 30000));
        depois_da_prova = menu(v);
        voltar = true;
        menu(v, entrada);
        aviso_lido(clinica, VOLTOU_A_PEDIDO);
        ASSERT_TRUE(titulo_vira(v, "sistema"));
        paciente = js(v, "localStorage.getItem('paciente')").toString();
        depois_da_volta = menu(v);
    });
    EXPECT_EQ(durante_a_prova, QStringList{entrada});
    EXPECT_TRUE(continuou);
    EXPECT_EQ(depois_da_prova, QStringList{entrada});
    ASSERT_EQ(perguntas.size(), 2u);
    EXPECT_EQ(perguntas[0].texto,
              "Voltar para a versão anterior do sistema (1.4.2)?\n\nO sistema volta a ser o da "
              "versão 1.4.2, a que estava em uso antes da última atualização, e a versão 1.5.0 "
              "não será oferecida de novo. Seus dados não são apagados nem alterados.");
    EXPECT_EQ(perguntas[0].botoes, QStringList({"Cancelar", "Voltar para a versão anterior"}));
    EXPECT_EQ(clinica.avisos.value(1), VOLTOU_A_PEDIDO);
    EXPECT_EQ(paciente, "Maria José");
    EXPECT_TRUE(depois_da_volta.isEmpty()) << depois_da_volta.join('\n').toStdString();
    EXPECT_EQ(ler_info()["html"], "1.4.2");
    EXPECT_EQ(teste::ler(caminho_pagina_instalada()), ANTIGA);
    EXPECT_EQ(versoes_recusadas(), QStringList({"1.5.0"}));
    EXPECT_FALSE(pagina_anterior());
}

}  // namespace
}  // namespace torvelina

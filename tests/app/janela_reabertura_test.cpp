// The page's renderer ended by the system (SIGKILL, as when memory runs out) in the program
// itself: the page comes back at the same address with what it stored and tells the user; a
// page that keeps dying makes the program ask instead of loading it again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <csignal>
#include <optional>

#include "app/inicio/inicio.h"
#include "app/janela_apoio.h"
#include "app/saude/reabertura_pagina.h"
#include "core/encerramento.h"
#include "core/identidade.h"
#include "core/pastas.h"

namespace torvelina {
namespace {

const QByteArray PAGINA = R"(<!doctype html><html><head><meta charset="utf-8">
<title>sistema</title></head><body><script>
function toast(t) { document.title = 'aviso: ' + t; }
if (!localStorage.getItem('paciente')) localStorage.setItem('paciente', 'Maria José');
</script></body></html>)";

const QString AVISO_REABERTA =
    "A página foi reaberta depois de uma falha. Confira se o que você estava fazendo foi salvo.";

void matar_renderizador(QWebEngineView& v) {
    ASSERT_GT(v.page()->renderProcessPid(), 0);
    ASSERT_EQ(::kill(pid_t(v.page()->renderProcessPid()), SIGKILL), 0);
}

// One run of the program on a data folder of its own, with no update check.
struct Execucao {
    PastasTemporarias temporarias;
    int cargas = 0;                      // pages loaded whole, the first one included
    std::vector<qint64> renderizadores;  // the renderer of each load
    std::vector<int> perguntas;          // the loads done when the question came
    std::optional<bool> resposta;        // the user's answer to it

    Execucao() {
        reiniciar_encerramento();
        teste::escrever(QDir(pastas().BASE).filePath(ARQ_HTML), PAGINA);
    }

    // Runs the program until its window closes; `a_cada_carga` sees each whole load (the view
    // and its number). It closes after a minute should the test never close it.
    void rodar(const std::function<void(QWebEngineView&, int)>& a_cada_carga) {
        Ganchos ganchos;
        ganchos.segundo_plano = [](const Janela&) {};
        ganchos.tentar_de_novo = [this] {
            perguntas.push_back(cargas);
            return resposta.value_or(false);
        };
        ganchos.janela_aberta = [&](QWebEngineView& v) {
            QObject::connect(&v, &QWebEngineView::loadFinished, &v, [&](bool ok) {
                if (!ok) return;
                renderizadores.push_back(v.page()->renderProcessPid());
                a_cada_carga(v, ++cargas);
            });
            QTimer::singleShot(60000, &v, [&v] { v.close(); });
        };
        iniciar(ganchos);
    }
};

// Calls `f` with the program's notice once it shows over `v`, or with nothing after 10 s.
void quando_avisada(QWebEngineView& v, std::function<void(const QString&)> f) {
    auto* vigia = new QTimer(&v);
    auto inicio = std::make_shared<QElapsedTimer>();
    inicio->start();
    QObject::connect(vigia, &QTimer::timeout, &v, [&v, vigia, f, inicio] {
        const QString aviso = teste::aviso_mostrado(v);
        if (aviso.isEmpty() && inicio->elapsed() < 10000) return;
        vigia->deleteLater();
        vigia->stop();
        f(aviso);
    });
    vigia->start(20);
}

TEST(Reabertura, PaginaMortaVoltaNoMesmoEnderecoComSeusDadosEAvisa) {
    Execucao e;
    QUrl antes, depois;
    QString titulo, guardado;
    e.rodar([&](QWebEngineView& v, int carga) {
        if (carga == 1) {
            antes = v.url();
            // The stored value reaches the engine's storage before the renderer goes.
            QTimer::singleShot(500, &v, [&v] { matar_renderizador(v); });
            return;
        }
        depois = v.url();
        // Named one by one: the script's answer comes after the notice's watch is gone.
        quando_avisada(v, [&titulo, &guardado, vista = &v](const QString& aviso) {
            titulo = aviso;
            vista->page()->runJavaScript("localStorage.getItem('paciente')",
                                         [&guardado, vista](const QVariant& x) {
                                             guardado = x.toString();
                                             vista->close();
                                         });
        });
    });
    ASSERT_EQ(e.cargas, 2);
    EXPECT_NE(e.renderizadores[1], e.renderizadores[0]);
    EXPECT_EQ(depois, antes);
    EXPECT_EQ(antes, QUrl::fromLocalFile(caminho_pagina_instalada()));
    EXPECT_EQ(titulo, AVISO_REABERTA);
    EXPECT_EQ(guardado, "Maria José");
    EXPECT_TRUE(e.perguntas.empty()) << "closing the window is no crash";
}

// The third crash within two minutes asks: "Tentar de novo" loads the page once more, "Fechar o
// Torvelina" ends the program.
TEST(Reabertura, TerceiraFalhaSeguidaPergunta) {
    for (bool tentar : {true, false}) {
        SCOPED_TRACE(tentar ? "tentar de novo" : "fechar");
        Execucao e;
        e.resposta = tentar;
        QString titulo_final;
        e.rodar([&](QWebEngineView& v, int carga) {
            if (carga <= 3) {
                QTimer::singleShot(200, &v, [&v] { matar_renderizador(v); });
                return;
            }
            quando_avisada(v, [&](const QString& aviso) {
                titulo_final = aviso;
                v.close();
            });
        });
        EXPECT_EQ(e.perguntas, std::vector<int>{3});
        if (tentar) {
            EXPECT_EQ(e.cargas, 4);
            EXPECT_EQ(titulo_final, AVISO_REABERTA);
        } else {
            EXPECT_EQ(e.cargas, 3) << "nothing loads after the answer to close";
        }
    }
}

// The question as the user sees it, and each button's answer.
TEST(Reabertura, PerguntaComSeusDoisBotoes) {
    QWidget dono;
    for (const QString botao : {"Tentar de novo", "Fechar o Torvelina"}) {
        SCOPED_TRACE(botao.toStdString());
        QString titulo, texto;
        QStringList botoes;
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            auto* caixa = qobject_cast<QMessageBox*>(teste::dialogo_aberto());
            if (!caixa) return;
            titulo = caixa->windowTitle();
            texto = caixa->text();
            for (QAbstractButton* b : caixa->buttons()) botoes << b->text();
            for (QAbstractButton* b : caixa->buttons())
                if (b->text() == botao) b->click();
        });
        vigia.start(20);
        const bool tentar = perguntar_depois_de_falhas(&dono) == RespostaFalhas::TentarDeNovo;
        EXPECT_EQ(tentar, botao == "Tentar de novo");
        EXPECT_EQ(titulo, "Torvelina");
        EXPECT_EQ(texto, "A página do sistema parou de funcionar várias vezes seguidas.");
        botoes.sort();
        EXPECT_EQ(botoes, (QStringList{"Fechar o Torvelina", "Tentar de novo"}));
    }
}

// Crashes spread over more than two minutes never ask; the third within two minutes does, and
// after the question the count starts again.
TEST(Reabertura, ContaAsFalhasDosUltimosDoisMinutos) {
    using namespace std::chrono;
    const auto t0 = steady_clock::time_point{} + hours(1);
    struct {
        std::vector<seconds> falhas;
        std::vector<DepoisDaFalha> esperado;
    } casos[] = {
        {{0s, 1s, 2s}, {DepoisDaFalha::Reabrir, DepoisDaFalha::Reabrir, DepoisDaFalha::Perguntar}},
        {{0s, 60s, 121s}, {DepoisDaFalha::Reabrir, DepoisDaFalha::Reabrir, DepoisDaFalha::Reabrir}},
        {{0s, 60s, 119s},
         {DepoisDaFalha::Reabrir, DepoisDaFalha::Reabrir, DepoisDaFalha::Perguntar}},
        {{0s, 1s, 2s, 3s, 4s},
         {DepoisDaFalha::Reabrir, DepoisDaFalha::Reabrir, DepoisDaFalha::Perguntar,
          DepoisDaFalha::Reabrir, DepoisDaFalha::Reabrir}},
    };
    for (const auto& caso : casos) {
        std::vector<steady_clock::time_point> historico;
        std::vector<DepoisDaFalha> obtido;
        for (seconds s : caso.falhas) obtido.push_back(registrar_falha(historico, t0 + s));
        EXPECT_EQ(obtido, caso.esperado) << "primeira falha do caso em " << caso.falhas[0].count();
    }
}

}  // namespace
}  // namespace torvelina

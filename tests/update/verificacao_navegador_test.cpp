// The update in the program itself: its real window and web engine, its startup, and the update
// check against a loopback HTTPS server. After the swap the window shows the new page at the
// same address, and what the old page stored is still there. While the page downloads, its
// progress window shows over the main window; the user may cancel it or close the program.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <atomic>
#include <csignal>
#include <iostream>
#include <mutex>

#include "app/inicio/inicio.h"
#include "app/janela/janela_progresso.h"
#include "arquivos_teste.h"
#include "core/encerramento.h"
#include "core/identidade.h"
#include "core/pastas.h"
#include "pastas_temporarias.h"
#include "servidor/servidor_https.h"
#include "update/verificar.h"
#include "versions/registro.h"

namespace torvelina {
namespace {

using teste::Resposta;
using teste::ServidorHttps;

const QByteArray PAGINA_ANTIGA = R"(<!doctype html><html><head><meta charset="utf-8">
<title>antiga</title></head><body><p>Versão 1.4.2</p><script>
function toast(t) { document.title = 'aviso: ' + t; }
if (!localStorage.getItem('paciente')) localStorage.setItem('paciente', 'Maria José');
</script></body></html>)";

const QByteArray PAGINA_NOVA = R"(<!doctype html><html><head><meta charset="utf-8">
<title>nova</title></head><body><p>Versão 1.5.0</p><script>
function toast(t) { document.title = 'aviso: ' + t; }
</script></body></html>)";

// The page's download at the pace of a slow line.
Resposta pagina_lenta(qint64 tamanho, qint64 bytes_por_segundo) {
    Resposta r = Resposta::texto(PAGINA_NOVA + QByteArray(tamanho - PAGINA_NOVA.size(), ' '));
    r.bytes_por_segundo = bytes_por_segundo;
    return r;
}

// The program run against the loopback server, with the user's "yes" given in advance.
class VerificacaoNoPrograma : public testing::Test {
  protected:
    QTemporaryDir raiz;
    ServidorHttps servidor;
    AmbienteAtualizacao ambiente;

    std::mutex m;
    std::vector<QString> perguntas, scripts;
    std::atomic<bool> antiga_pronta = false;
    std::atomic<bool> verificacao_terminou = false;
    // While true, the update waits to put its page in place.
    std::atomic<bool> segurar_carga = false;
    int cargas = 0;  // pages loaded into the window, the first one included

    void SetUp() override {
        teste::confiar_na_autoridade();
        reiniciar_encerramento();
        ASSERT_TRUE(raiz.isValid());
        fixar_pastas(teste::pastas_em(raiz.path()));
        teste::escrever(QDir(pastas().BASE).filePath(ARQ_HTML), PAGINA_ANTIGA);
        servidor.rota(
            "/versao.json",
            Resposta::texto(QByteArray::fromStdString(
                json{{"versao", "1.5.0"}, {"html", servidor.endereco("/pagina.html").toStdString()}}
                    .dump())));
        ambiente = {servidor.endereco("/versao.json"),
                    std::chrono::milliseconds(0),
                    false,
                    Sistema::Outro,
                    raiz.filePath("tmp"),
                    Instalador{},
                    QString()};
    }

    // Runs the program until its window closes. `janela_aberta` watches the view as well; should
    // the test never close the window, it closes after a minute.
    void rodar(const std::function<void(QWebEngineView&)>& janela_aberta) {
        Ganchos ganchos;
        ganchos.janela_aberta = [&](QWebEngineView& v) {
            QObject::connect(&v, &QWebEngineView::loadFinished, &v, [&](bool ok) {
                if (++cargas == 1) antiga_pronta = ok;
            });
            janela_aberta(v);
            QTimer::singleShot(60000, &v, [&v] { v.close(); });
        };
        ganchos.segundo_plano = [&](const Janela& janela) {
            while (!antiga_pronta) esperar(std::chrono::milliseconds(20));
            Janela roteirizada = janela;
            roteirizada.confirmar = [&](const QString&, const QString& mensagem) {
                std::lock_guard t(m);
                perguntas.push_back(mensagem);
                return true;
            };
            roteirizada.carregar = [&, real = janela.carregar](const QUrl& endereco) {
                while (segurar_carga) esperar(std::chrono::milliseconds(20));
                real(endereco);
            };
            roteirizada.executar_script = [&, real = janela.executar_script](const QString& s) {
                {
                    std::lock_guard t(m);
                    scripts.push_back(s);
                }
                real(s);
            };
            verificar_atualizacoes_com(roteirizada, ambiente);
            verificacao_terminou = true;
        };
        iniciar(ganchos);
    }

    // Calls `f` on the GUI thread every 20 ms while the window lives.
    static void vigiar(QWebEngineView& v, std::function<void()> f) {
        auto* vigia = new QTimer(&v);
        QObject::connect(vigia, &QTimer::timeout, &v, std::move(f));
        vigia->start(20);
    }

    // The progress window shown over the main one, if any.
    static JanelaProgresso* progresso_visivel(QWebEngineView& v) {
        for (JanelaProgresso* d : v.findChildren<JanelaProgresso*>())
            if (d->isVisible()) return d;
        return nullptr;
    }

    void parar_no_meio_do_download(bool fechar_programa);

    void esperar_nada_mudado() {
        const QString pagina = caminho_pagina_instalada();
        EXPECT_EQ(perguntas.size(), 1u);
        EXPECT_TRUE(scripts.empty()) << scripts.at(0).toStdString();
        EXPECT_EQ(cargas, 1);
        EXPECT_EQ(teste::ler(pagina), PAGINA_ANTIGA);
        EXPECT_EQ(ler_info()["html"], "1.4.2");
        EXPECT_FALSE(QFile::exists(pagina + ".novo"));
    }
};

TEST_F(VerificacaoNoPrograma, PaginaTrocadaNoMesmoEnderecoGuardaOsDadosDepoisDoProgresso) {
    // About a second of download, so the progress window is seen.
    servidor.rota("/pagina.html", pagina_lenta(512 * 1024, 512 * 1024));
    QString antes, depois, titulo_depois;
    QUrl endereco_inicial, endereco_depois;
    bool progresso_visto = false, progresso_ao_recarregar = true;
    int maior_valor = 0;

    rodar([&](QWebEngineView& v) {
        QObject::connect(&v, &QWebEngineView::loadFinished, &v, [&](bool) {
            const int carga = cargas;
            const QUrl url = v.url();
            if (carga > 1) progresso_ao_recarregar = !v.findChildren<JanelaProgresso*>().isEmpty();
            v.page()->runJavaScript("localStorage.getItem('paciente')",
                                    [&, carga, url](const QVariant& valor) {
                                        if (carga == 1) {
                                            endereco_inicial = url;
                                            antes = valor.toString();
                                        } else {
                                            endereco_depois = url;
                                            titulo_depois = v.title();
                                            depois = valor.toString();
                                            v.close();
                                        }
                                    });
        });
        vigiar(v, [&] {
            if (JanelaProgresso* d = progresso_visivel(v)) {
                progresso_visto = true;
                maior_valor = std::max(maior_valor, d->findChild<QProgressBar*>()->value());
            }
        });
    });

    const QString pagina = caminho_pagina_instalada();
    EXPECT_TRUE(progresso_visto);
    EXPECT_GT(maior_valor, 0);
    EXPECT_FALSE(progresso_ao_recarregar);
    EXPECT_EQ(antes, "Maria José");
    EXPECT_EQ(endereco_inicial, QUrl::fromLocalFile(pagina));
    EXPECT_EQ(perguntas.size(), 1u);
    EXPECT_TRUE(scripts.empty()) << scripts.at(0).toStdString();
    EXPECT_EQ(cargas, 2);
    EXPECT_EQ(endereco_depois, endereco_inicial);
    EXPECT_EQ(titulo_depois, "nova");
    EXPECT_EQ(depois, "Maria José");
    EXPECT_EQ(ler_info()["html"], "1.5.0");
    EXPECT_TRUE(teste::ler(pagina).startsWith(PAGINA_NOVA));
}

// The page's renderer killed while the page's update downloads: the page comes back with its
// notice, and the update goes on to the end and reaches the page loaded again.
TEST_F(VerificacaoNoPrograma, PaginaMortaDuranteODownloadVoltaEAAtualizacaoTermina) {
    // About two seconds of download.
    servidor.rota("/pagina.html", pagina_lenta(1024 * 1024, 512 * 1024));
    // The new page waits for the old one to be back: on a busy machine the download may end
    // first, and the engine then merges the reload into the new page's load.
    segurar_carga = true;
    bool morta = false, aviso_visto = false;
    QString titulo_final, guardado;
    rodar([&](QWebEngineView& v) {
        QObject::connect(&v, &QWebEngineView::loadFinished, &v, [&](bool ok) {
            if (morta && v.title() == "antiga") segurar_carga = false;
            if (!ok || v.title() != "nova") return;
            titulo_final = v.title();
            v.page()->runJavaScript("localStorage.getItem('paciente')", [&](const QVariant& x) {
                guardado = x.toString();
                v.close();
            });
        });
        vigiar(v, [&] {
            // The program's own notice, over the window.
            for (QMessageBox* c : v.findChildren<QMessageBox*>())
                aviso_visto |= c->isVisible() &&
                               c->text() ==
                                   "A página foi reaberta depois de uma falha. Confira se o que "
                                   "você estava fazendo foi salvo.";
            JanelaProgresso* d = progresso_visivel(v);
            if (!morta && d && d->findChild<QProgressBar*>()->value() > 0) {
                morta = true;
                ::kill(pid_t(v.page()->renderProcessPid()), SIGKILL);
            }
        });
    });
    EXPECT_TRUE(morta);
    EXPECT_TRUE(aviso_visto);
    EXPECT_EQ(cargas, 3);
    EXPECT_EQ(titulo_final, "nova");
    EXPECT_EQ(guardado, "Maria José");
    EXPECT_TRUE(scripts.empty()) << scripts.at(0).toStdString();
    EXPECT_EQ(ler_info()["html"], "1.5.0");
    EXPECT_TRUE(teste::ler(caminho_pagina_instalada()).startsWith(PAGINA_NOVA));
}

// Mid-download, the user cancels (nothing changes, nothing is said, the program goes on) or
// closes the program (it ends at once, with nothing changed either).
void VerificacaoNoPrograma::parar_no_meio_do_download(bool fechar_programa) {
    // Minutes of download unless stopped.
    servidor.rota("/pagina.html", pagina_lenta(16 << 20, 256 * 1024));
    bool agiu = false, progresso_depois = true;
    QElapsedTimer desde_o_fechamento;

    rodar([&](QWebEngineView& v) {
        vigiar(v, [&] {
            JanelaProgresso* d = progresso_visivel(v);
            if (!agiu && d && d->findChild<QProgressBar*>()->value() > 0) {
                agiu = true;
                if (fechar_programa) {
                    desde_o_fechamento.start();
                    v.close();
                } else {
                    d->findChild<QPushButton*>()->click();
                }
            } else if (agiu && !fechar_programa && verificacao_terminou) {
                // The update is over with its window gone; the program itself goes on.
                progresso_depois = d != nullptr;
                v.close();
            }
        });
    });

    ASSERT_TRUE(agiu);
    if (fechar_programa) {
        const qint64 ms = desde_o_fechamento.elapsed();
        std::cout << "fim " << ms << " ms depois do fechamento" << std::endl;
        EXPECT_LT(ms, 5000);
    } else {
        EXPECT_FALSE(progresso_depois);
    }
    esperar_nada_mudado();
}

TEST_F(VerificacaoNoPrograma, DownloadCanceladoNaoMudaNadaNemAvisa) {
    parar_no_meio_do_download(false);
}

TEST_F(VerificacaoNoPrograma, FecharOProgramaDuranteODownloadTerminaLogo) {
    parar_no_meio_do_download(true);
}

}  // namespace
}  // namespace torvelina

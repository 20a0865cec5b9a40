// The page swap in the program itself: its real window and web engine, its startup, and the
// update check against a loopback HTTPS server. After the swap the window shows the new page at
// the same address, and what the old page stored is still there.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <atomic>
#include <mutex>

#include "app/encerramento.h"
#include "app/inicio.h"
#include "app/pastas.h"
#include "identidade.h"
#include "update/servidor_https.h"
#include "update/verificar.h"
#include "versions/registro.h"

namespace torvelina {
namespace {

using teste::Resposta;
using teste::ServidorHttps;

const char* const PAGINA_ANTIGA = R"(<!doctype html><html><head><meta charset="utf-8">
<title>antiga</title></head><body><p>Versão 1.4.2</p><script>
function toast(t) { document.title = 'aviso: ' + t; }
if (!localStorage.getItem('paciente')) localStorage.setItem('paciente', 'Maria José');
</script></body></html>)";

const char* const PAGINA_NOVA = R"(<!doctype html><html><head><meta charset="utf-8">
<title>nova</title></head><body><p>Versão 1.5.0</p><script>
function toast(t) { document.title = 'aviso: ' + t; }
</script></body></html>)";

TEST(VerificacaoNoPrograma, PaginaTrocadaNoMesmoEnderecoGuardaOsDados) {
    teste::confiar_na_autoridade();
    reiniciar_encerramento();
    QTemporaryDir raiz;
    ASSERT_TRUE(raiz.isValid());
    fixar_pastas(calcular_pastas(Sistema::Outro, raiz.filePath("dados"), raiz.path(),
                                 raiz.filePath("base")));
    QDir().mkpath(pastas().BASE);
    {
        QFile f(QDir(pastas().BASE).filePath(ARQ_HTML));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(PAGINA_ANTIGA);
    }

    ServidorHttps servidor;
    servidor.rota("/pagina.html", Resposta::texto(PAGINA_NOVA));
    servidor.rota(
        "/versao.json",
        Resposta::texto(QByteArray::fromStdString(
            json{{"versao", "1.5.0"}, {"html", servidor.endereco("/pagina.html").toStdString()}}
                .dump())));
    const AmbienteAtualizacao ambiente{servidor.endereco("/versao.json"),
                                       std::chrono::milliseconds(0),
                                       false,
                                       Sistema::Outro,
                                       raiz.filePath("tmp"),
                                       Instalador{}};

    std::mutex m;
    QString antes, depois, titulo_depois;
    QUrl endereco_inicial, endereco_depois;
    std::vector<QString> perguntas, scripts;
    std::atomic<bool> antiga_pronta = false;
    int cargas = 0;

    Ganchos ganchos;
    ganchos.janela_aberta = [&](QWebEngineView& v) {
        QObject::connect(&v, &QWebEngineView::loadFinished, &v, [&](bool ok) {
            const int carga = ++cargas;
            const QUrl url = v.url();
            v.page()->runJavaScript("localStorage.getItem('paciente')",
                                    [&, carga, ok, url](const QVariant& valor) {
                                        std::lock_guard t(m);
                                        if (carga == 1) {
                                            endereco_inicial = url;
                                            antes = valor.toString();
                                            antiga_pronta = ok;
                                        } else {
                                            endereco_depois = url;
                                            titulo_depois = v.title();
                                            depois = valor.toString();
                                            v.close();
                                        }
                                    });
        });
        // Should the update never come, the test fails instead of waiting forever.
        QTimer::singleShot(60000, &v, [&v] { v.close(); });
    };
    // The program's window, with the user's "yes" given in advance.
    ganchos.segundo_plano = [&](const Janela& janela) {
        while (!antiga_pronta) esperar(std::chrono::milliseconds(20));
        Janela roteirizada = janela;
        roteirizada.confirmar = [&](const QString&, const QString& mensagem) {
            std::lock_guard t(m);
            perguntas.push_back(mensagem);
            return true;
        };
        roteirizada.executar_script = [&, real = janela.executar_script](const QString& s) {
            {
                std::lock_guard t(m);
                scripts.push_back(s);
            }
            real(s);
        };
        verificar_atualizacoes_com(roteirizada, ambiente);
    };
    iniciar(ganchos);

    const QString pagina = caminho_pagina_instalada();
    EXPECT_EQ(antes, "Maria José");
    EXPECT_EQ(endereco_inicial, QUrl::fromLocalFile(pagina));
    EXPECT_EQ(perguntas.size(), 1u);
    EXPECT_TRUE(scripts.empty()) << scripts.at(0).toStdString();
    EXPECT_EQ(cargas, 2);
    EXPECT_EQ(endereco_depois, endereco_inicial);
    EXPECT_EQ(titulo_depois, "nova");
    EXPECT_EQ(depois, "Maria José");
    EXPECT_EQ(ler_info()["html"], "1.5.0");
    QFile instalada(pagina);
    ASSERT_TRUE(instalada.open(QIODevice::ReadOnly));
    EXPECT_EQ(instalada.readAll(), QByteArray(PAGINA_NOVA));
}

}  // namespace
}  // namespace torvelina

// The page swap seen from a real web engine: after the update the window shows the new page at
// the same address, and what the old page stored is still there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <atomic>
#include <memory>
#include <thread>

#include "app/encerramento.h"
#include "app/pastas.h"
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

QVariant avaliar(QWebEnginePage& pagina, const QString& script) {
    QVariant resultado;
    bool pronto = false;
    pagina.runJavaScript(script, [&](const QVariant& v) {
        resultado = v;
        pronto = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return pronto; }, 10000)) << script.toStdString();
    return resultado;
}

bool carregar_e_esperar(QWebEngineView& vista, const QUrl& endereco) {
    bool ok = false, pronto = false;
    auto conexao = QObject::connect(vista.page(), &QWebEnginePage::loadFinished, [&](bool r) {
        ok = r;
        pronto = true;
    });
    vista.load(endereco);
    if (!QTest::qWaitFor([&] { return pronto; }, 20000)) return false;
    QObject::disconnect(conexao);
    return ok;
}

TEST(VerificacaoNoNavegador, PaginaTrocadaNoMesmoEnderecoGuardaOsDados) {
    reiniciar_encerramento();
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    fixar_pastas(calcular_pastas(Sistema::Outro, temp.filePath("appdata"), temp.path(),
                                 temp.filePath("base")));
    const QString pagina = caminho_pagina_instalada();
    QDir().mkpath(pastas().PASTA_APP);
    {
        QFile f(pagina);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(PAGINA_ANTIGA);
    }
    definir_versao_html("1.4.2");

    // A persistent profile in the data folder, as the program's window has.
    auto perfil = std::make_unique<QWebEngineProfile>(QStringLiteral("teste"));
    perfil->setPersistentStoragePath(pastas().NAVEGADOR);
    auto vista = std::make_unique<QWebEngineView>();
    vista->setPage(new QWebEnginePage(perfil.get(), vista.get()));
    vista->resize(800, 600);
    vista->show();
    const QUrl endereco = QUrl::fromLocalFile(pagina);
    ASSERT_TRUE(carregar_e_esperar(*vista, endereco));
    ASSERT_EQ(avaliar(*vista->page(), "localStorage.getItem('paciente')").toString(), "Maria José");

    ServidorHttps servidor;
    servidor.rota("/pagina.html", Resposta::texto(PAGINA_NOVA));
    servidor.rota(
        "/versao.json",
        Resposta::texto(QByteArray::fromStdString(
            json{{"versao", "1.5.0"}, {"html", servidor.endereco("/pagina.html").toStdString()}}
                .dump())));

    // The window's operations run on the GUI thread, as the program's window does.
    bool carregou = false;
    Janela janela;
    janela.confirmar = [](const QString&, const QString&) { return true; };
    janela.carregar = [&](const QUrl& u) {
        na_interface([&, u] {
            QObject::connect(vista->page(), &QWebEnginePage::loadFinished,
                             [&](bool ok) { carregou = ok; });
            vista->load(u);
        });
    };
    janela.executar_script = [&](const QString& s) {
        na_interface([&, s] { vista->page()->runJavaScript(s); });
    };
    janela.destruir = [] {};

    AmbienteAtualizacao ambiente{servidor.endereco("/versao.json"),
                                 std::chrono::milliseconds(0),
                                 false,
                                 Sistema::Outro,
                                 temp.filePath("tmp"),
                                 Instalador{}};
    std::atomic<bool> terminou = false;
    std::thread t([&] {
        verificar_atualizacoes_com(janela, ambiente);
        terminou = true;
    });
    const bool a_tempo = QTest::qWaitFor([&] { return terminou && carregou; }, 30000);
    if (!terminou) pedir_encerramento();
    t.join();
    ASSERT_TRUE(a_tempo);

    EXPECT_EQ(vista->url(), endereco);
    EXPECT_EQ(vista->title(), "nova");
    EXPECT_EQ(avaliar(*vista->page(), "document.body.innerText").toString().trimmed(),
              "Versão 1.5.0");
    EXPECT_EQ(avaliar(*vista->page(), "localStorage.getItem('paciente')").toString(), "Maria José");
    EXPECT_EQ(ler_info()["html"], "1.5.0");

    // The page goes before its profile, or the profile's data are not released in order.
    vista.reset();
    perfil.reset();
}

}  // namespace
}  // namespace torvelina

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    torvelina::teste::confiar_na_autoridade();
    return RUN_ALL_TESTS();
}

// What the page keeps in web storage is there at the next start, however the program was closed.
// Each run is a process of its own, as it is for the user.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>

#include "app/inicio/inicio.h"
#include "app/janela_apoio.h"
#include "core/encerramento.h"
#include "core/identidade.h"
#include "core/pastas.h"
#include "versions/registro.h"

namespace torvelina {
namespace {

using teste::escrever;
using teste::ler;

// Waits, while the process runs, for a file in `pasta` that is not in `antes` to hold something.
// Names are not relied on: a download the program was still completing when it closed may be
// dropped by the engine, and its name taken again by the next one.
QByteArray esperar_download(const QDir& pasta, const QStringList& antes, QProcess& processo) {
    QDeadlineTimer prazo(60000);
    while (!prazo.hasExpired() && processo.state() == QProcess::Running) {
        for (const QString& nome : pasta.entryList(QDir::Files)) {
            if (antes.contains(nome) || nome.endsWith(".download")) continue;
            const QByteArray conteudo = ler(pasta.filePath(nome));
            if (!conteudo.isEmpty()) return conteudo;
        }
        QThread::msleep(20);
    }
    return {};
}

// The program itself, stopped by the system (SIGTERM) as soon as the page has written its
// storage: the page counts its starts in localStorage and reports the count it found by
// downloading it as a file.
TEST(Armazenamento, GuardadoAntesDeUmPedidoDeFimDoSistemaEstaLaNoInicioSeguinte) {
    QTemporaryDir raiz;
    Pastas p = teste::pastas_em(raiz.path());
    p.BASE = base_recursos();
    // A page of a newer version already installed, so the program keeps it.
    fixar_pastas(p);
    escrever(caminho_pagina_instalada(), R"(<!doctype html><meta charset=utf-8><script>
        const antes = localStorage.getItem('inicios');
        localStorage.setItem('inicios', String(Number(antes || 0) + 1));
        const a = document.createElement('a');
        a.href = URL.createObjectURL(new Blob([antes === null ? 'nada' : antes]));
        a.download = 'inicios.txt';
        document.documentElement.appendChild(a);
        a.click();
        </script>)");
    definir_versao_html("99.0");
    const QDir downloads(QDir(raiz.filePath("casa")).filePath("Downloads"));

    for (const char* esperado : {"nada", "1", "2"}) {
        SCOPED_TRACE(esperado);
        const QStringList antes = downloads.entryList(QDir::Files);
        QProcess programa;
        programa.setProcessEnvironment(teste::ambiente_do_programa(raiz.path()));
        programa.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        programa.start(CAMINHO_TORVELINA, {});
        ASSERT_TRUE(programa.waitForStarted());
        const QByteArray achado = esperar_download(downloads, antes, programa);
        programa.terminate();
        ASSERT_TRUE(programa.waitForFinished(30000));
        EXPECT_EQ(achado, esperado);
        EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(programa.exitCode(), 0);
    }
    EXPECT_EQ(ler_info().value("html", ""), "99.0");
}

// The program started with no UTF-8 locale in its environment (LANG=C, as a bare system or a
// service may give it), its data folder under folders whose names have accents: what the page
// keeps in local storage and in IndexedDB is there at the next start. Each start reports what it
// found as a downloaded file.
TEST(Armazenamento, GuardadoNumaPastaComAcentosSemLocalidadeUtf8EstaLaNoInicioSeguinte) {
    QTemporaryDir raiz;
    const QString acentuada = raiz.filePath("Clínica São João/usuário");
    Pastas p = teste::pastas_em(acentuada);
    p.BASE = base_recursos();
    const Pastas antes = pastas();
    fixar_pastas(p);
    escrever(caminho_pagina_instalada(), R"(<!doctype html><meta charset=utf-8><script>
        const antes = localStorage.getItem('inicios');
        localStorage.setItem('inicios', String(Number(antes || 0) + 1));
        function relatar(idb) {
          const a = document.createElement('a');
          a.href = URL.createObjectURL(
              new Blob(['local=' + (antes === null ? 'nada' : antes) + ' idb=' + idb]));
          a.download = 'inicios.txt';
          document.documentElement.appendChild(a);
          a.click();
        }
        const pedido = indexedDB.open('clinica', 1);
        pedido.onupgradeneeded = () => pedido.result.createObjectStore('fichas');
        pedido.onerror = () => relatar('erro');
        pedido.onsuccess = () => {
          const t = pedido.result.transaction('fichas', 'readwrite');
          const lido = t.objectStore('fichas').get('n');
          lido.onsuccess = () => {
            t.objectStore('fichas').put(Number(lido.result || 0) + 1, 'n');
            t.oncomplete = () => relatar(lido.result === undefined ? 'nada' : lido.result);
          };
          t.onerror = () => relatar('erro');
        };
        </script>)");
    definir_versao_html("99.0");
    fixar_pastas(antes);
    // Downloads in a folder without accents: only the data folder is under test.
    const QDir downloads(raiz.filePath("casa/Downloads"));
    QProcessEnvironment amb = teste::ambiente_do_programa(acentuada);
    amb.insert("HOME", raiz.filePath("casa"));
    for (const char* nome : {"LC_ALL", "LC_CTYPE", "LANGUAGE"}) amb.remove(nome);
    amb.insert("LANG", "C");

    for (const char* esperado : {"local=nada idb=nada", "local=1 idb=1", "local=2 idb=2"}) {
        SCOPED_TRACE(esperado);
        const QStringList ja = downloads.entryList(QDir::Files);
        QProcess programa;
        programa.setProcessEnvironment(amb);
        programa.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        programa.start(CAMINHO_TORVELINA, {});
        ASSERT_TRUE(programa.waitForStarted());
        const QByteArray achado = esperar_download(downloads, ja, programa);
        programa.terminate();
        ASSERT_TRUE(programa.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(achado), esperado);
        EXPECT_EQ(programa.exitCode(), 0);
    }
}

std::atomic<bool> fio_parado{false};

// Child run for teste::proxima_nota: the page writes a value and the run ends at once, by closing
// the window or, with TORVELINA_TESTE_FIM=sessao, by the end of the session.
TEST(Armazenamento, DISABLED_GravaEFechaAJanela) {
    const QString raiz = qEnvironmentVariable("TORVELINA_TESTE_RAIZ");
    ASSERT_FALSE(raiz.isEmpty());
    fixar_pastas(teste::pastas_em(raiz));
    const QString valor = qEnvironmentVariable("TORVELINA_TESTE_VALOR");
    const bool fim_de_sessao = qEnvironmentVariable("TORVELINA_TESTE_FIM") == "sessao";
    Ganchos g;
    g.segundo_plano = [](const Janela&) {
        try {
            esperar(std::chrono::hours(1));
        } catch (const Encerrado&) {
            fio_parado = true;
        }
    };
    g.janela_aberta = [valor, fim_de_sessao](QWebEngineView& v) {
        QObject::connect(&v, &QWebEngineView::loadFinished, &v, [&v, valor, fim_de_sessao] {
            v.page()->runJavaScript(
                QString("(() => { const v = localStorage.getItem('nota');"
                        " localStorage.setItem('nota', '%1'); return v ?? '(nada)'; })()")
                    .arg(valor),
                [&v, fim_de_sessao](const QVariant& antes) {
                    std::cout << "lido=" << antes.toString().toStdString() << std::endl;
                    if (!fim_de_sessao) {
                        v.close();
                        return;
                    }
                    QTimer::singleShot(0, qApp, [vista = QPointer<QWebEngineView>(&v)] {
                        teste::terminar_sessao();
                        // What the system may do as soon as the program has answered: end the
                        // process there and then, with no teardown of its own.
                        std::cout << "fio_parado=" << fio_parado << " janela=" << !vista.isNull()
                                  << std::endl;
                        std::_Exit(0);
                    });
                });
        });
        QTimer::singleShot(60000, &v, [&v] { v.close(); });
    };
    iniciar(g);
}

// The first run ends by closing the window, or by the end of the session with the process ended
// as soon as it has answered (as Windows may do); the second run, closed normally, reads.
TEST(Armazenamento, GuardadoLogoAntesDeFecharAJanelaOuDoFimDaSessaoEstaLaNoInicioSeguinte) {
    for (const char* fim : {"janela", "sessao"}) {
        SCOPED_TRACE(fim);
        QTemporaryDir raiz;
        escrever(QDir(teste::pastas_em(raiz.path()).BASE).filePath(ARQ_HTML),
                 "<!doctype html><title>sistema</title>");
        QString saida;
        QStringList lidos;
        lidos << teste::proxima_nota(raiz.path(), "primeira", fim, &saida);
        // Before answering, the background thread was stopped and the window torn down.
        if (QByteArray(fim) == "sessao") {
            EXPECT_TRUE(saida.contains("fio_parado=1 janela=0")) << saida.toStdString();
        }
        lidos << teste::proxima_nota(raiz.path(), "segunda");
        EXPECT_EQ(lidos, QStringList({"(nada)", "primeira"}));
    }
}

}  // namespace
}  // namespace torvelina

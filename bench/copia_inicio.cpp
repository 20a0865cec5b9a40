// The copy of the engine's storage at start, with 50 MB of page data (IndexedDB and local
// storage, written by the real engine): start to page loaded on a day that makes a copy against a
// day that does not, alternated in the same run; then the copy's time and size, and the restore's
// time, measured here on the same storage. Linux.
// Run: QTWEBENGINE_DISABLE_SANDBOX=1 xvfb-run -a -s "-screen 0 1920x1080x24"
// build/bench/bench_copia_inicio [rounds]
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "backup/arvore_arquivos.h"
#include "backup/copia_inicio.h"
#include "backup/restauracao.h"
#include "medir_inicio.h"

namespace {

// Writes ~46 MB of random bytes into IndexedDB and 4 MB of text into local storage once, then
// downloads "pronto.txt"; later loads find the data and only read a little of it.
const char PAGINA[] =
    R"(<!doctype html><meta charset=utf-8><title>sistema</title><body>Versão 99.0<script>
function aleatorio(n) {
  const b = new Uint8Array(n);
  for (let i = 0; i < n; i += 65536) crypto.getRandomValues(b.subarray(i, Math.min(n, i + 65536)));
  return b;
}
function texto(n) {
  const b = aleatorio(n), a = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  let s = '';
  for (let i = 0; i < n; i += 8192) s += String.fromCharCode(...b.subarray(i, i + 8192)).replace(/[^]/g, c => a[c.charCodeAt(0) & 63]);
  return s;
}
const pedido = indexedDB.open('clinica', 1);
pedido.onupgradeneeded = () => pedido.result.createObjectStore('fichas');
pedido.onsuccess = () => {
  if (localStorage.getItem('gerado')) return;
  const t = pedido.result.transaction('fichas', 'readwrite');
  for (let i = 0; i < 46; ++i) t.objectStore('fichas').put(aleatorio(1 << 20), 'ficha' + i);
  t.oncomplete = () => {
    localStorage.setItem('a', texto(2000000));
    localStorage.setItem('b', texto(2000000));
    localStorage.setItem('gerado', '1');
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob(['pronto']));
    a.download = 'pronto.txt';
    document.body.appendChild(a);
    a.click();
  };
};
</script>)";

void escrever(const QString& caminho, const QByteArray& conteudo) {
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size())
        throw std::runtime_error("cannot write " + caminho.toStdString());
}

double ate_carregar(const QProcessEnvironment& amb) {
    return medir_inicio(BENCH_TORVELINA, {}, amb).ms_carregada;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rodadas = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir raiz;
    const QProcessEnvironment amb = ambiente_em(raiz);
    const QDir pasta(raiz.filePath("dados/VandreliaGestao"));
    const QString navegador = pasta.filePath("navegador");
    const QString copias = torvelina::pasta_copias(pasta.path());
    escrever(pasta.filePath("app/vandrelia-gestao.html"), PAGINA);
    escrever(pasta.filePath("versao.json"), R"({"html": "99.0"})");

    // The page data, written by the program's own engine.
    {
        QProcess p;
        p.setProcessEnvironment(amb);
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(CAMINHO_TORVELINA, {});
        QDeadlineTimer prazo(180000);
        while (!prazo.hasExpired() && !QFile::exists(raiz.filePath("casa/Downloads/pronto.txt")))
            QThread::msleep(100);
        p.terminate();
        p.waitForFinished(60000);
    }
    const qint64 tamanho = torvelina::tamanho_arvore(navegador);
    std::printf("dados da página no armazenamento: %.1f MB\n", tamanho / 1e6);
    if (tamanho < 45e6) {
        std::printf("the page did not write its data\n");
        return 1;
    }

    ate_carregar(amb);  // warms the caches; copies today
    std::vector<double> com, sem;
    for (int i = 0; i < rodadas; ++i) {
        // A day that copies: no copy of today yet. Alternated so neither side runs warmer.
        const bool primeiro_com = i % 2 == 0;
        double t_com = 0, t_sem = 0;
        for (int lado = 0; lado < 2; ++lado) {
            if ((lado == 0) == primeiro_com) {
                QDir(copias).removeRecursively();
                t_com = ate_carregar(amb);
            } else {
                t_sem = ate_carregar(amb);
            }
        }
        std::printf("rodada %d: com cópia %.0f ms | sem cópia %.0f ms\n", i + 1, t_com, t_sem);
        com.push_back(t_com);
        sem.push_back(t_sem);
    }
    const double mc = mediana(com), ms = mediana(sem);
    std::printf("mediana até a página carregada: com cópia %.0f ms, sem cópia %.0f ms\n", mc, ms);
    std::printf("razão dia com cópia / dia sem cópia: %.3f (meta <= 1.10)\n", mc / ms);

    // The copy alone and the restore alone, on the same storage.
    std::vector<double> t_copia, t_leitura, t_restaurar;
    for (int i = 0; i < 3; ++i) {
        QTemporaryDir outra;
        QElapsedTimer relogio;
        relogio.start();
        double lidos_ms = 0;
        const auto r = torvelina::copiar_no_inicio(
            outra.path(), navegador, QDateTime::currentDateTime(), "bench", 0,
            [&] { lidos_ms = relogio.nsecsElapsed() / 1e6; });
        t_copia.push_back(relogio.nsecsElapsed() / 1e6);
        t_leitura.push_back(lidos_ms);
        const QString destino = QDir(outra.path()).filePath("navegador");
        relogio.restart();
        torvelina::restaurar_copia(outra.path(), destino, *r.copia, QDateTime::currentDateTime(),
                                   "bench");
        t_restaurar.push_back(relogio.nsecsElapsed() / 1e6);
    }
    std::printf("cópia: %.1f MB em %.0f ms (mediana de 3, arquivos forçados ao disco)\n",
                tamanho / 1e6, mediana(t_copia));
    std::printf("  dos quais a leitura (o que o início espera): %.0f ms\n", mediana(t_leitura));
    std::printf("restauração da mesma cópia: %.0f ms (mediana de 3)\n", mediana(t_restaurar));
    return 0;
}

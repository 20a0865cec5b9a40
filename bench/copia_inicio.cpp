// The copy of the engine's storage at start, with page data written by the real engine
// (IndexedDB and local storage) of each size asked for: start to page loaded on a day that makes
// a copy against a day that does not, alternated in the same run, with the page cache warm and,
// as root, cold (dropped before each start); then the copy's time (with the sums of its files)
// and the restore's time, measured here on the same storage. Linux.
// Run: QTWEBENGINE_DISABLE_SANDBOX=1 xvfb-run -a -s "-screen 0 1920x1080x24"
// build/bench/bench_copia_inicio [rounds [MB...]]   (default: 5 rounds, 50 MB)
#include <unistd.h>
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
#include "pagina_fichas.h"

namespace {

// Writes MIB - 4 MiB of random bytes into IndexedDB (1 MiB values, 32 to a transaction) and
// 4 MB of text into local storage once, then downloads "pronto.txt"; later loads find the data
// and only read a little of it.
QByteArray pagina(int mib) {
    return R"(<!doctype html><meta charset=utf-8><title>sistema</title><body>Versão 99.0<script>
)" + script_das_fichas(mib) +
           R"(function texto(n) {
  const b = aleatorio(n), a = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  let s = '';
  for (let i = 0; i < n; i += 8192) s += String.fromCharCode(...b.subarray(i, i + 8192)).replace(/[^]/g, c => a[c.charCodeAt(0) & 63]);
  return s;
}
pedido.onsuccess = () => {
  if (localStorage.getItem('gerado')) return;
  gravar(pedido.result, 0, () => {
    localStorage.setItem('a', texto(2000000));
    localStorage.setItem('b', texto(2000000));
    localStorage.setItem('gerado', '1');
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob(['pronto']));
    a.download = 'pronto.txt';
    document.body.appendChild(a);
    a.click();
  });
};
</script>)";
}

void escrever(const QString& caminho, const QByteArray& conteudo) {
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size())
        throw std::runtime_error("cannot write " + caminho.toStdString());
}

double ate_carregar(const QProcessEnvironment& amb, bool frio) {
    if (frio) {
        // Everything read from the disk again: the program, its libraries and the data.
        ::sync();
        QFile soltar("/proc/sys/vm/drop_caches");
        if (!soltar.open(QIODevice::WriteOnly) || soltar.write("3\n") != 2)
            throw std::runtime_error("cannot drop the page cache (root needed)");
    }
    return medir_inicio(BENCH_TORVELINA, {}, amb).ms_carregada;
}

// Start to page loaded on days with and without a copy, `rodadas` of each, alternated.
void comparar_dias(const QProcessEnvironment& amb, const QString& copias, int rodadas, bool frio) {
    const char* cache = frio ? "frio" : "quente";
    std::vector<double> com, sem;
    for (int i = 0; i < rodadas; ++i) {
        // A day that copies: no copy of today yet. Alternated so neither side runs warmer.
        const bool primeiro_com = i % 2 == 0;
        double t_com = 0, t_sem = 0;
        for (int lado = 0; lado < 2; ++lado) {
            if ((lado == 0) == primeiro_com) {
                QDir(copias).removeRecursively();
                t_com = ate_carregar(amb, frio);
            } else {
                t_sem = ate_carregar(amb, frio);
            }
        }
        std::printf("  cache %s, rodada %d: com cópia %.0f ms | sem cópia %.0f ms\n", cache, i + 1,
                    t_com, t_sem);
        std::fflush(stdout);
        com.push_back(t_com);
        sem.push_back(t_sem);
    }
    const double mc = mediana(com), ms = mediana(sem);
    std::printf(
        "  cache %s: mediana até a página carregada: com cópia %.0f ms, sem cópia %.0f ms, "
        "diferença %.0f ms, razão %.3f\n",
        cache, mc, ms, mc - ms, mc / ms);
    std::fflush(stdout);
}

void medir_tamanho(int mib, int rodadas) {
    QTemporaryDir raiz;
    const QProcessEnvironment amb = ambiente_em(raiz);
    const QDir pasta(raiz.filePath("dados/VandreliaGestao"));
    const QString navegador = pasta.filePath("navegador");
    const QString copias = torvelina::pasta_copias(pasta.path());
    escrever(pasta.filePath("app/vandrelia-gestao.html"), pagina(mib));
    escrever(pasta.filePath("versao.json"), R"({"html": "99.0"})");

    // The page data, written by the program's own engine.
    {
        QProcess p;
        p.setProcessEnvironment(amb);
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(CAMINHO_TORVELINA, {});
        QDeadlineTimer prazo(180000 + 300 * mib);
        while (!prazo.hasExpired() && !QFile::exists(raiz.filePath("casa/Downloads/pronto.txt")))
            QThread::msleep(100);
        p.terminate();
        p.waitForFinished(120000);
    }
    const qint64 tamanho = torvelina::tamanho_arvore(navegador);
    std::printf("%d MiB pedidos: dados da página no armazenamento: %.1f MB\n", mib, tamanho / 1e6);
    if (tamanho < mib * 1048576.0 * 0.9)
        throw std::runtime_error("the page did not write its data");

    ate_carregar(amb, false);  // warms the caches; copies today
    comparar_dias(amb, copias, rodadas, false);
    if (::geteuid() == 0)
        comparar_dias(amb, copias, rodadas, true);
    else
        std::printf("  cache frio: não medido (precisa de root para esvaziar o cache)\n");

    // The copy alone and the restore alone, on the same storage (once for the large sizes).
    std::vector<double> t_copia, t_leitura, t_restaurar;
    for (int i = 0; i < (mib > 100 ? 1 : 3); ++i) {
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
    std::printf(
        "  cópia (cache quente): %.1f MB em %.0f ms (mediana de %zu, somas dos arquivos e "
        "arquivos forçados ao disco)\n",
        tamanho / 1e6, mediana(t_copia), t_copia.size());
    std::printf("    dos quais a leitura (o que o início espera): %.0f ms\n", mediana(t_leitura));
    std::printf("  restauração da mesma cópia: %.0f ms\n", mediana(t_restaurar));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rodadas = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    std::vector<int> tamanhos;
    for (int i = 2; i < argc; ++i) tamanhos.push_back(std::max(5, atoi(argv[i])));
    if (tamanhos.empty()) tamanhos.push_back(50);
    try {
        for (const int mib : tamanhos) medir_tamanho(mib, rodadas);
    } catch (const std::exception& e) {
        std::printf("%s\n", e.what());
        return 1;
    }
    return 0;
}

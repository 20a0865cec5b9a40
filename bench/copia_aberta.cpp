// The copy of the day taken while the program is open: how long the page's script is held. The
// program runs on a page that writes MIB of data once (IndexedDB and local storage) and keeps a
// timer firing every 16 ms; its clock is moved to the next day, the copy runs while the page
// works, and the longest gap between two firings during the copy is measured, against the same
// time without a copy right after. Linux or any system with a display.
// Run: QTWEBENGINE_DISABLE_SANDBOX=1 xvfb-run -a -s "-screen 0 1920x1080x24"
// build/bench/bench_copia_aberta [rounds [MB]]   (default: 3 rounds, 50 MB)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "app/inicio/inicio.h"
#include "backup/arvore_arquivos.h"
#include "backup/copias.h"
#include "core/pastas.h"
#include "pagina_fichas.h"

namespace {

QByteArray pagina(int mib) {
    return R"(<!doctype html><meta charset=utf-8><title>sistema</title><body><script>
let ultimo = performance.now();
window.maior = 0;
setInterval(() => { const t = performance.now(); window.maior = Math.max(window.maior, t - ultimo); ultimo = t; }, 16);
window.zerar = () => { window.maior = 0; ultimo = performance.now(); };
)" + script_das_fichas(mib) +
           R"(pedido.onsuccess = () => {
  gravar(pedido.result, 0, () => {
    localStorage.setItem('a', 'x'.repeat(2000000));
    localStorage.setItem('b', 'y'.repeat(2000000));
    window.pronto = true;
  });
};
</script>)";
}

std::atomic<int> dia{1};

QDateTime agora() {
    return QDateTime(QDate(2026, 3, 1).addDays(dia - 1), QTime(9, 0));
}

double mediana(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rodadas = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int mib = argc > 2 ? std::max(5, atoi(argv[2])) : 50;
    QTemporaryDir raiz;
    qputenv("APPDATA", QDir(raiz.path()).filePath("dados").toUtf8());
    qputenv("HOME", QDir(raiz.path()).filePath("casa").toUtf8());
    const torvelina::Pastas p = torvelina::pastas();
    QDir().mkpath(p.PASTA_APP);
    {
        QFile f(p.PASTA_APP + "/vandrelia-gestao.html");
        f.open(QIODevice::WriteOnly);
        f.write(pagina(mib));
        QFile r(p.ARQ_INFO);
        r.open(QIODevice::WriteOnly);
        r.write(R"({"html": "99.0"})");
    }

    std::vector<double> com, sem, duracao;
    torvelina::Ganchos g;
    g.agora = agora;
    g.olhar_relogio_copias = std::chrono::milliseconds(50);
    g.janela_aberta = [&](QWebEngineView& v) {
        auto* passo = new QTimer(&v);
        auto fase = std::make_shared<int>(0);  // 0 waiting for the data; 1 copying; 2 without
        auto relogio = std::make_shared<QElapsedTimer>();
        auto ms_copia = std::make_shared<double>(0);
        QObject::connect(passo, &QTimer::timeout, &v, [&, passo, fase, relogio, ms_copia] {
            passo->stop();
            const auto seguir = [passo] { passo->start(20); };
            const auto ler_maior = [&v](std::function<void(double)> f) {
                v.page()->runJavaScript("window.maior",
                                        [f](const QVariant& r) { f(r.toDouble()); });
            };
            if (*fase == 0) {
                v.page()->runJavaScript(
                    "window.pronto === true", [&, fase, relogio, seguir](const QVariant& r) {
                        if (!r.toBool()) return seguir();
                        std::printf("%d MiB pedidos: %.1f MB no armazenamento\n", mib,
                                    torvelina::tamanho_arvore(torvelina::pastas().NAVEGADOR) / 1e6);
                        std::fflush(stdout);
                        v.page()->runJavaScript("window.zerar()");
                        *fase = 1;
                        relogio->start();
                        ++dia;  // the next day: its copy starts
                        seguir();
                    });
            } else if (*fase == 1) {
                bool feita = false;
                for (const auto& c :
                     torvelina::listar_copias(torvelina::pasta_copias(torvelina::pastas().PASTA)))
                    feita |= c.feita == agora();
                if (!feita) return seguir();
                *ms_copia = relogio->nsecsElapsed() / 1e6;
                ler_maior([&, fase, relogio, ms_copia, seguir](double maior) {
                    com.push_back(maior);
                    duracao.push_back(*ms_copia);
                    v.page()->runJavaScript("window.zerar()");
                    *fase = 2;
                    relogio->restart();
                    seguir();
                });
            } else {
                if (relogio->nsecsElapsed() / 1e6 < *ms_copia) return seguir();
                ler_maior([&, fase, relogio, seguir](double maior) {
                    sem.push_back(maior);
                    std::printf(
                        "  rodada %zu: cópia em %.0f ms; maior intervalo do temporizador de "
                        "16 ms: com cópia %.0f ms | sem cópia %.0f ms\n",
                        com.size(), duracao.back(), com.back(), maior);
                    std::fflush(stdout);
                    if (int(sem.size()) == rodadas) {
                        v.close();
                        return;
                    }
                    v.page()->runJavaScript("window.zerar()");
                    *fase = 1;
                    relogio->restart();
                    ++dia;
                    seguir();
                });
            }
        });
        passo->start(20);
    };
    const int r = torvelina::executar_programa(g);
    const double mc = mediana(com), ms = mediana(sem);
    std::printf(
        "%d MiB: mediana do maior intervalo: com cópia %.0f ms, sem cópia %.0f ms, razão %.2f "
        "(cópia em %.0f ms)\n",
        mib, mc, ms, ms > 0 ? mc / ms : 0, mediana(duracao));
    return r;
}

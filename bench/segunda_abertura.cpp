// A second start of the program while the first runs, as a double click on the icon does: time
// from starting the second process to the first window back from minimized and active (median
// over rounds), against a bare Qt program's start to its end. The first runs in this process,
// with the program's own page; the second is the program itself.
// Run: QTWEBENGINE_DISABLE_SANDBOX=1 xvfb-run -a -s "-screen 0 1920x1080x24" bash -c
//      'openbox & sleep 1; build/bench/bench_segunda_abertura [rounds]'
// (a window manager is needed for minimizing and activating).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/inicio/inicio.h"

namespace {

bool processar_ate(const std::function<bool()>& condicao, int limite_ms) {
    QElapsedTimer relogio;
    relogio.start();
    while (!condicao()) {
        if (relogio.elapsed() > limite_ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::usleep(200);
    }
    return true;
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One second start against the window `v`, minimized first: milliseconds until it is back,
// or -1 when it did not come back or the second start failed.
double segunda_abertura(QWebEngineView& v) {
    v.showMinimized();
    if (!processar_ate([&] { return v.isMinimized() && !v.isActiveWindow(); }, 5000)) return -1;
    processar_ate([] { return false; }, 300);
    QProcess segunda;
    segunda.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer relogio;
    relogio.start();
    segunda.start(BENCH_TORVELINA, {});
    const bool voltou =
        processar_ate([&] { return !v.isMinimized() && v.isActiveWindow(); }, 10000);
    const double ms = relogio.nsecsElapsed() / 1e6;
    processar_ate([&] { return segunda.state() == QProcess::NotRunning; }, 30000);
    const bool ok = segunda.exitStatus() == QProcess::NormalExit && segunda.exitCode() == 0;
    return voltou && ok ? ms : -1;
}

double programa_vazio() {
    QProcess p;
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer relogio;
    relogio.start();
    p.start(BENCH_VAZIO, {});
    p.waitForFinished(30000);
    return relogio.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir raiz;
    // The data folder of this run and of the second starts, which inherit it.
    qputenv("APPDATA", QDir(raiz.path()).filePath("dados").toUtf8());
    QApplication app(argc, argv);
    const int rodadas = argc > 1 ? std::max(1, atoi(argv[1])) : 11;
    int falhas = 0;
    std::vector<double> t_segunda, t_vazio;

    torvelina::Ganchos ganchos;
    ganchos.segundo_plano = [](const torvelina::Janela&) {};
    ganchos.janela_aberta = [&](QWebEngineView& v) {
        QObject::connect(&v, &QWebEngineView::loadFinished, &v, [&] {
            for (int i = 0; i < rodadas; ++i) {
                const double a = segunda_abertura(v);
                const double b = programa_vazio();
                std::printf("rodada %d: segunda abertura %.0f ms | programa Qt vazio %.0f ms\n",
                            i + 1, a, b);
                if (a < 0) {
                    ++falhas;
                    continue;
                }
                t_segunda.push_back(a);
                t_vazio.push_back(b);
            }
            v.close();
        });
    };
    if (torvelina::executar_programa(ganchos) != 0 || t_segunda.empty()) return 1;
    const double ts = mediana(t_segunda), tv = mediana(t_vazio);
    std::printf(
        "mediana: segunda abertura até a janela de volta %.0f ms (meta < 300 ms); "
        "programa Qt vazio %.0f ms\n",
        ts, tv);
    std::printf("razão segunda abertura / programa Qt vazio: %.2f\n", ts / tv);
    if (falhas) std::printf("%d rodada(s) sem a janela de volta\n", falhas);
    return falhas ? 1 : 0;
}

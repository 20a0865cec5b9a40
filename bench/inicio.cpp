// Start-up of the program against a bare web-engine window loading the same page, side by side:
// time from process start to the page loaded, and peak memory (proportional set size summed
// over the process and all its children, the web engine's processes included). Linux.
// Run: QTWEBENGINE_DISABLE_SANDBOX=1 xvfb-run -a -s "-screen 0 1920x1080x24"
// build/bench/bench_inicio [rounds]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "memoria_arvore.h"

namespace {

struct Medida {
    double ms_carregada = -1;
    double pico_mb = 0;
};

Medida medir(const QString& programa, const QStringList& args, const QProcessEnvironment& amb) {
    Medida m;
    QProcess p;
    p.setProcessEnvironment(amb);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer relogio;
    relogio.start();
    p.start(programa, args);
    if (!p.waitForStarted()) return m;
    QByteArray saida;
    while (p.state() == QProcess::Running) {
        p.waitForReadyRead(20);
        saida += p.readAllStandardOutput();
        if (m.ms_carregada < 0 && saida.contains("carregada"))
            m.ms_carregada = relogio.nsecsElapsed() / 1e6;
        m.pico_mb = std::max(m.pico_mb, memoria_da_arvore(p.processId()) / (1024.0 * 1024.0));
        if (relogio.elapsed() > 60000) p.kill();
    }
    p.waitForFinished();
    return m;
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rodadas = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir raiz;
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert("APPDATA", raiz.filePath("dados"));
    amb.insert("HOME", raiz.filePath("casa"));
    const QString pagina = raiz.filePath("dados/VandreliaGestao/app/vandrelia-gestao.html");

    // First start installs the page; a start with storage already there is what is measured.
    medir(BENCH_TORVELINA, {}, amb);
    medir(BENCH_SIMPLES, {pagina}, amb);
    std::vector<double> t_prog, t_ref, m_prog, m_ref;
    for (int i = 0; i < rodadas; ++i) {
        const Medida a = medir(BENCH_TORVELINA, {}, amb);
        const Medida b = medir(BENCH_SIMPLES, {pagina}, amb);
        std::printf("rodada %d: torvelina %.0f ms %.0f MB | janela simples %.0f ms %.0f MB\n",
                    i + 1, a.ms_carregada, a.pico_mb, b.ms_carregada, b.pico_mb);
        t_prog.push_back(a.ms_carregada);
        t_ref.push_back(b.ms_carregada);
        m_prog.push_back(a.pico_mb);
        m_ref.push_back(b.pico_mb);
    }
    const double tp = mediana(t_prog), tr = mediana(t_ref), mp = mediana(m_prog),
                 mr = mediana(m_ref);
    std::printf("mediana: torvelina %.0f ms, %.0f MB; janela simples %.0f ms, %.0f MB\n", tp, mp,
                tr, mr);
    std::printf("razão tempo até a página carregada: %.3f (meta <= 1.15)\n", tp / tr);
    std::printf("razão pico de memória (todos os processos): %.3f (meta <= 1.10)\n", mp / mr);
    return 0;
}

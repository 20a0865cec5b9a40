// Start-up of the program against a bare web-engine window loading the same page, side by side:
// time from process start to the page loaded, and peak memory (proportional set size summed
// over the process and all its children, the web engine's processes included). Linux.
// Run: QTWEBENGINE_DISABLE_SANDBOX=1 xvfb-run -a -s "-screen 0 1920x1080x24"
// build/bench/bench_inicio [rounds]
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "medir_inicio.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rodadas = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir raiz;
    const QProcessEnvironment amb = ambiente_em(raiz);
    const QString pagina = raiz.filePath("dados/VandreliaGestao/app/vandrelia-gestao.html");

    // First start installs the page; a start with storage already there is what is measured.
    medir_inicio(BENCH_TORVELINA, {}, amb);
    medir_inicio(BENCH_SIMPLES, {pagina}, amb);
    std::vector<double> t_prog, t_ref, m_prog, m_ref;
    for (int i = 0; i < rodadas; ++i) {
        const MedidaInicio a = medir_inicio(BENCH_TORVELINA, {}, amb);
        const MedidaInicio b = medir_inicio(BENCH_SIMPLES, {pagina}, amb);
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

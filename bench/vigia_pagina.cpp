// What the page's watch costs while the page is idle: the processor time of the program and its
// web engine processes over a minute with the watch at its usual pace, against the same minute
// with it at a pace that never comes (rounds alternated, medians). Linux, under a display:
//   xvfb-run -a ./build/bench/bench_vigia_pagina [seconds per round] [rounds]
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>
#include <vector>

#include "app/inicio/inicio.h"
#include "core/encerramento.h"
#include "core/identidade.h"
#include "core/pastas.h"
#include "medir_inicio.h"
#include "memoria_arvore.h"

using namespace torvelina;

namespace {

// One round: the program on an idle page for `segundos`, from its page loaded; its processor time.
double rodada(const QTemporaryDir& raiz, bool com_vigia, int segundos) {
    reiniciar_encerramento();
    Ganchos g;
    g.segundo_plano = [](const Janela&) {};
    if (!com_vigia) g.tempos_vigia.intervalo = std::chrono::hours(24);
    double cpu = 0;
    g.janela_aberta = [&](QWebEngineView& v) {
        QObject::connect(&v, &QWebEngineView::loadFinished, &v, [&](bool) {
            // A moment for the start to settle, then the minute measured.
            QTimer::singleShot(3000, &v, [&] {
                const double antes = cpu_da_arvore(QCoreApplication::applicationPid());
                QTimer::singleShot(segundos * 1000, &v, [&, antes] {
                    cpu = cpu_da_arvore(QCoreApplication::applicationPid()) - antes;
                    v.close();
                });
            });
        });
    };
    fixar_pastas(calcular_pastas(sistema_atual(), QDir(raiz.path()).filePath("dados"),
                                 QDir(raiz.path()).filePath("casa"),
                                 QDir(raiz.path()).filePath("base")));
    iniciar(g);
    return cpu;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    const int segundos = argc > 1 ? std::atoi(argv[1]) : 60;
    const int rodadas = argc > 2 ? std::atoi(argv[2]) : 3;
    QTemporaryDir raiz;
    QDir().mkpath(QDir(raiz.path()).filePath("base"));
    QFile pagina(QDir(raiz.path()).filePath("base/" + QString::fromUtf8(ARQ_HTML)));
    pagina.open(QIODevice::WriteOnly);
    pagina.write(
        "<!doctype html><meta charset=utf-8><title>sistema</title>"
        "<p>Agenda do dia</p><script>function toast() {}</script>");
    pagina.close();

    std::vector<double> com, sem;
    for (int i = 0; i < rodadas; ++i) {
        sem.push_back(rodada(raiz, false, segundos));
        com.push_back(rodada(raiz, true, segundos));
        std::printf("rodada %d: sem a vigia %.3f s de processador, com a vigia %.3f s\n", i + 1,
                    sem.back(), com.back());
    }
    const double m_sem = mediana(sem), m_com = mediana(com);
    std::printf(
        "página parada por %d s, medianas de %d rodadas: sem a vigia %.3f s de "
        "processador, com a vigia %.3f s; com/sem = %.2fx (+%.3f s por minuto)\n",
        segundos, rodadas, m_sem, m_com, m_sem > 0 ? m_com / m_sem : 0.0,
        (m_com - m_sem) * 60.0 / segundos);
    return 0;
}

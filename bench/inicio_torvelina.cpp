// The program's own start (the same path as main), reporting on stdout when the page has loaded
// and closing its window a moment later. Driven by bench_inicio.
#include <QApplication>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>

#include "app/inicio/inicio.h"
#include "app/inicio/sinais.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    torvelina::encerrar_nos_sinais();
    torvelina::Ganchos ganchos;
    ganchos.janela_aberta = [](QWebEngineView& vista) {
        QObject::connect(&vista, &QWebEngineView::loadFinished, &vista, [&vista](bool ok) {
            std::printf("carregada %d\n", ok ? 1 : 0);
            std::fflush(stdout);
            QTimer::singleShot(1500, &vista, [&vista] { vista.close(); });
        });
    };
    return torvelina::executar_programa(ganchos);
}

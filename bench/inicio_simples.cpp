// A bare web-engine window loading the file given as argument, reporting on stdout when it has
// loaded and closing a moment later: the reference for bench_inicio.
#include <QApplication>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    QWebEngineView vista;
    QObject::connect(&vista, &QWebEngineView::loadFinished, &vista, [&vista](bool ok) {
        std::printf("carregada %d\n", ok ? 1 : 0);
        std::fflush(stdout);
        QTimer::singleShot(1500, &vista, [&vista] { vista.close(); });
    });
    vista.resize(1366, 820);
    vista.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    vista.showMaximized();
    return app.exec();
}

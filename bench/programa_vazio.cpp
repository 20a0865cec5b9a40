// A Qt program that starts and ends at once: the reference for bench_segunda_abertura.
#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return 0;
}

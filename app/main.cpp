#include <QApplication>

#include "app/inicio.h"
#include "app/sinais.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    torvelina::encerrar_nos_sinais();
    return torvelina::executar_programa();
}

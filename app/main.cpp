#include <QApplication>

#include "app/inicio.h"
#include "app/instancia.h"
#include "app/sinais.h"

int main(int argc, char** argv) {
    if (torvelina::entregue_antes_de_abrir(argc, argv)) return 0;
    QApplication app(argc, argv);
    torvelina::encerrar_nos_sinais();
    return torvelina::executar_programa();
}

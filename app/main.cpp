#include <QApplication>

#include "app/inicio.h"
#include "app/sinais.h"
#include "icon/icone.h"
#include "instance/instancia.h"

int main(int argc, char** argv) {
    if (torvelina::entregue_antes_de_abrir(argc, argv)) return 0;
    QApplication app(argc, argv);
    QApplication::setWindowIcon(torvelina::icone_programa());
    torvelina::encerrar_nos_sinais();
    return torvelina::executar_programa();
}

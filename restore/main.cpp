// torvelina-restaurar: lists the copies of the program's data and restores the chosen one.
#include <QApplication>

#include "icon/icone.h"
#include "restore/janela_restauracao.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(torvelina::icone_programa());
    torvelina::JanelaRestauracao janela(torvelina::conversa_padrao());
    janela.show();
    return QApplication::exec();
}

/*
 * Starts the program: the locale first, then a possible early exit, and only then the Qt
 * application and its main run.
 */
#include <QApplication>
#include <exception>

#include "app/inicio/inicio.h"
#include "app/inicio/sinais.h"
#include "core/localidade_utf8.h"
#include "icon/icone.h"
#include "instance/instancia.h"

int main(int argc, char** argv) {
    // Before anything reads a file name: the web engine's processes inherit the environment.
    QString sem_utf8;
    try {
        torvelina::usar_localidade_utf8();
    } catch (const std::exception& e) {
        sem_utf8 = QString::fromUtf8(e.what());
    }
    if (sem_utf8.isEmpty() && torvelina::entregue_antes_de_abrir(argc, argv)) return 0;
    QApplication app(argc, argv);
    QApplication::setWindowIcon(torvelina::icone_programa());
    // The locale failure caught above waits here until a QApplication exists; it also skips the
    // early exit.
    if (!sem_utf8.isEmpty()) return torvelina::recusar_abertura(sem_utf8);
    torvelina::encerrar_nos_sinais();
    return torvelina::executar_programa();
}

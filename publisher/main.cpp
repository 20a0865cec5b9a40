// torvelina-publicar: the publisher's release tool. Not part of what clinics install.
#include <QCoreApplication>
#include <QGuiApplication>
#include <iostream>
#include <memory>

#include "publisher/construcao.h"
#include "publisher/publicar.h"
#include "publisher/sistema.h"

int main(int argc, char** argv) {
    torvelina::preparar_ambiente_publicar();
    // The command, an ASCII word, decides the kind of application before one exists.
    const bool navegador =
        argc > 1 && torvelina::precisa_do_navegador({QString::fromLatin1(argv[1])});
    std::unique_ptr<QCoreApplication> app;
    if (navegador) {
        // The page is opened offscreen: no window, and no display needed.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Qt's reading of the command line: on Windows the wide one, accents intact.
    return torvelina::executar_publicar(QCoreApplication::arguments().mid(1),
                                        torvelina::Construcao::deste_build(), std::cout, std::cerr);
}

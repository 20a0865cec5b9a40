#include <windows.h>

#include <QCoreApplication>
#include <QMetaObject>

#include "app/inicio/sinais.h"
#include "app/janela/dialogos_em_curso.h"

namespace torvelina {

namespace {

// Runs on a thread of its own that the system starts: hand the quit to the event loop.
BOOL WINAPI ao_controle(DWORD evento) {
    if (evento != CTRL_C_EVENT && evento != CTRL_BREAK_EVENT) return FALSE;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { fechar_em_ordem(&QCoreApplication::quit); }, Qt::QueuedConnection);
    return TRUE;
}

}  // namespace

// The program has no console of its own; this matters only when it is started from one.
void encerrar_nos_sinais() {
    SetConsoleCtrlHandler(ao_controle, TRUE);
}

}  // namespace torvelina

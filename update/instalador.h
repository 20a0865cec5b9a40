#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

#include "core/janela.h"

namespace torvelina {

// A downloaded installer refused by its code signature (missing, invalid, untrusted, revoked or
// not the publisher's); the description says why.
struct InstaladorRecusado : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the installer path needs of the operating system. Called from the update thread.
struct Instalador {
    // Holds the file at `arquivo` so that no other process can change, replace or delete it
    // until it has started; accepts it only when it carries a valid code signature whose signer
    // is `editor`, else raises InstaladorRecusado and starts nothing; then starts that very file
    // with `args` as a process of its own, without waiting for it. Raises std::runtime_error when
    // the file cannot be opened or started.
    std::function<void(const QString& arquivo, const QString& editor, const QStringList& args)>
        verificar_e_iniciar;
};

// This system's operations (Windows: Authenticode and a detached process; elsewhere the
// signature check always refuses).
Instalador instalador_do_sistema();

// The switches that make the publisher's installer run silently and close the program.
QStringList argumentos_instalador();

// Checks the installer at `instalador` against the signer `editor` and starts it with its
// switches, then destroys the window, which ends the program; the installer starts it again when
// done. Raises what Instalador::verificar_e_iniciar raises, the window left open.
void instalar_atualizacao(const QString& instalador, const QString& editor, const Janela& janela,
                          const Instalador& sistema);

}  // namespace torvelina

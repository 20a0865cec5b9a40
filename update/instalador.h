#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "core/janela.h"

namespace torvelina {

// What the installer path needs of the operating system. Each operation raises a
// std::runtime_error with its reason when it fails.
struct Instalador {
    // Accepts `arquivo` only when it carries a valid code signature whose signer is `editor`.
    std::function<void(const QString& arquivo, const QString& editor)> verificar_assinatura;
    // Starts `exe` with `args` as a process of its own, without waiting for it.
    std::function<void(const QString& exe, const QStringList& args)> iniciar;
};

// This system's operations (Windows: Authenticode and a detached process; elsewhere the
// signature check always refuses).
Instalador instalador_do_sistema();

// The switches that make the publisher's installer run silently and close the program.
QStringList argumentos_instalador();

// Starts the installer at `instalador` with its switches, then destroys the window, which ends
// the program; the installer starts it again when done.
void instalar_atualizacao(const QString& instalador, const Janela& janela,
                          const Instalador& sistema);

}  // namespace torvelina

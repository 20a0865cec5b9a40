// The installer operations on systems other than Windows, where no Authenticode check exists:
// the installer path is never taken there, and a signature can never be accepted.
#include <QProcess>
#include <stdexcept>

#include "update/instalador.h"

namespace torvelina {

Instalador instalador_do_sistema() {
    Instalador i;
    i.verificar_assinatura = [](const QString&, const QString&) {
        throw std::runtime_error("verificação de assinatura indisponível neste sistema");
    };
    i.iniciar = [](const QString& exe, const QStringList& args) {
        if (!QProcess::startDetached(exe, args))
            throw std::runtime_error("não foi possível iniciar o instalador " + exe.toStdString());
    };
    return i;
}

}  // namespace torvelina

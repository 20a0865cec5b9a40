// The installer operations on systems other than Windows, where no Authenticode check exists:
// the installer path is never taken there, and an installer is always refused.
#include "update/instalador.h"

namespace torvelina {

Instalador instalador_do_sistema() {
    Instalador i;
    i.verificar_e_iniciar = [](const QString&, const QString&, const QStringList&) {
        throw InstaladorRecusado("verificação de assinatura indisponível neste sistema");
    };
    return i;
}

}  // namespace torvelina

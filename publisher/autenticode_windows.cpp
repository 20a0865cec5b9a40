// The updater's own Authenticode check (update/instalador_windows.cpp): on Windows a release is
// judged exactly as every client will judge it.
#include "publisher/autenticode.h"
#include "update/instalador.h"

namespace torvelina {

void conferir_autenticode(const QString& arquivo, const QString& editor, const QString&) {
    instalador_do_sistema().verificar_assinatura(arquivo, editor);
}

}  // namespace torvelina

// The updater's own Authenticode check (update/instalador_windows.cpp): on Windows a release is
// judged exactly as every client will judge it.
#include <QDir>

#include "publisher/autenticode.h"
#include "update/instalador_windows.h"

namespace torvelina {

void conferir_autenticode(const QString& arquivo, const QString& editor, const QString&) {
    const windows::InstaladorPreso preso(QDir::toNativeSeparators(arquivo).toStdWString());
    windows::verificar_assinatura(preso, editor.toStdWString());
}

}  // namespace torvelina

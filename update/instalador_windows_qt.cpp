// The installer operations on Windows: the plain Win32 code, reached with wide strings.
#include <QDir>
#include <string>
#include <vector>

#include "update/instalador.h"
#include "update/instalador_windows.h"

namespace torvelina {

Instalador instalador_do_sistema() {
    Instalador i;
    i.verificar_e_iniciar = [](const QString& arquivo, const QString& editor,
                               const QStringList& args) {
        // Held from before the check until the process exists: the file checked is the one
        // started.
        const windows::InstaladorPreso preso(QDir::toNativeSeparators(arquivo).toStdWString());
        try {
            windows::verificar_assinatura(preso, editor.toStdWString());
        } catch (const std::runtime_error& e) {
            throw InstaladorRecusado(e.what());
        }
        std::vector<std::wstring> argumentos;
        for (const QString& a : args) argumentos.push_back(a.toStdWString());
        windows::iniciar_destacado(preso, argumentos);
    };
    return i;
}

}  // namespace torvelina

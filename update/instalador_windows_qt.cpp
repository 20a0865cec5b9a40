// The installer operations on Windows: the plain Win32 code, reached with wide strings.
#include <QDir>
#include <string>
#include <vector>

#include "update/instalador.h"
#include "update/instalador_windows.h"

namespace torvelina {

Instalador instalador_do_sistema() {
    Instalador i;
    i.verificar_assinatura = [](const QString& arquivo, const QString& editor) {
        windows::verificar_assinatura(QDir::toNativeSeparators(arquivo).toStdWString(),
                                      editor.toStdWString());
    };
    i.iniciar = [](const QString& exe, const QStringList& args) {
        std::vector<std::wstring> argumentos;
        for (const QString& a : args) argumentos.push_back(a.toStdWString());
        windows::iniciar_destacado(QDir::toNativeSeparators(exe).toStdWString(), argumentos);
    };
    return i;
}

}  // namespace torvelina

#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <ostream>

#include "app/pastas.h"
#include "arquivos_teste.h"

namespace torvelina::teste {

// Folders for a run inside `raiz`: data under raiz/dados (as APPDATA), the program's copy of the
// page under raiz/base. Nothing is created.
Pastas pastas_em(const QString& raiz);

// What Qt does when the system ends the session (WM_QUERYENDSESSION on Windows, the termination
// request on macOS): commitDataRequest with the application's session manager, on this thread,
// returning when the program has answered. GUI thread only.
void terminar_sessao();

// Runs the event loop until `condicao` holds or `limite_ms` passes; whether it held.
bool processar_ate(const std::function<bool()>& condicao, int limite_ms);

}  // namespace torvelina::teste

// Readable QStrings in test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

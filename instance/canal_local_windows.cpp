#include <windows.h>

#include "instance/canal_local.h"

namespace torvelina {

// A named pipe: QLocalServer::UserAccessOption gives it an access list of this user alone. The
// pipe names are shared by the whole computer, so the name carries the key of a folder that is
// this user's own.
QString nome_do_canal(const QString& chave) {
    return QStringLiteral("torvelina-") + chave;
}

void ceder_primeiro_plano(qint64 pid) {
    AllowSetForegroundWindow(static_cast<DWORD>(pid));
}

}  // namespace torvelina

/*
 * Ends a process through a short-lived handle.
 */
#include <windows.h>

#include "app/saude/processo.h"

namespace torvelina {

bool encerrar_processo(qint64 pid) {
    if (pid <= 0) return false;
    HANDLE processo = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(pid));
    if (!processo) return false;
    // Only begins the end: the process may outlive this call.
    const bool ok = TerminateProcess(processo, 1) != 0;
    CloseHandle(processo);
    return ok;
}

}  // namespace torvelina

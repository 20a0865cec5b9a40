/*
 * Sends SIGKILL to one process; a zero or negative pid would signal groups.
 */
#include <csignal>

#include "app/saude/processo.h"

namespace torvelina {

bool encerrar_processo(qint64 pid) {
    return pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0;
}

}  // namespace torvelina

#pragma once

#include <QtGlobal>

namespace torvelina {

// Ends the process `pid` at once, as the system ends one that runs out of memory (the page's
// renderer that no longer answers). False when there is no such process or it may not be ended.
// Any thread.
bool encerrar_processo(qint64 pid);

}  // namespace torvelina

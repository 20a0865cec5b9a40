#include "bridge/memoria.h"

namespace torvelina {

// Windows and macOS give large pages only on request with privileges: nothing to do.
void preferir_paginas_grandes(char*, qsizetype) {}

}  // namespace torvelina

#pragma once

#include <QtGlobal>

namespace torvelina {

// Hints that a large buffer about to be written whole be backed by large memory pages, where the
// system offers them: filling tens of MiB page by page costs more than the work done in them.
void preferir_paginas_grandes(char* inicio, qsizetype tamanho);

}  // namespace torvelina

#pragma once

#include <QString>

#include "core/janela.h"

namespace torvelina {

// Downloads `url` into `destino` as baixar() does, with the window's progress window over the
// main one from start to end; the window is gone when this returns or raises. Raises Cancelado
// when the user cancels or closes that window, leaving no new file at `destino` (a ".parcial"
// file may stay), Encerrado when the program closes, and baixar()'s failures. For the update
// thread.
void baixar_com_progresso(const Janela& janela, const QString& url, const QString& destino);

}  // namespace torvelina

#pragma once

#include "app/janela.h"

namespace torvelina {

// The update thread's body: looks for a newer published version and, with the user's consent,
// installs it. Never lets a failure escape; ends early (raising nothing) when the program closes.
void verificar_atualizacoes(const Janela& janela);

}  // namespace torvelina

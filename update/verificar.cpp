#include "update/verificar.h"

namespace torvelina {

void verificar_atualizacoes(const Janela&) {}

}  // namespace torvelina

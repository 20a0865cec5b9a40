#include "bridge/ativacao_usuario.h"

namespace torvelina {

void AtivacaoUsuario::registrar(Relogio::time_point agora) {
    ultima_ = agora;
}

bool AtivacaoUsuario::consumir(Relogio::time_point agora) {
    const bool valida = ultima_ && agora >= *ultima_ && agora - *ultima_ < VALIDADE;
    ultima_.reset();
    return valida;
}

}  // namespace torvelina

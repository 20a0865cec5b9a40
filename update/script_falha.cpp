#include "update/script_falha.h"

#include "core/script_toast.h"

namespace torvelina {

QString script_falha(const std::string& descricao) {
    return script_toast("Não foi possível atualizar agora: " + descricao);
}

}  // namespace torvelina

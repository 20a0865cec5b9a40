#include "publisher/construcao.h"

#include "core/identidade.h"

namespace torvelina {

Construcao Construcao::deste_build() {
    return {QString::fromUtf8(VERSAO), QString::fromUtf8(URL_VERSAO),
            QString::fromUtf8(EDITOR_ASSINATURA), QString::fromUtf8(CHAVE_PUBLICA_PAGINA)};
}

}  // namespace torvelina

#include "update/script_falha.h"

#include "versions/versoes.h"  // json

namespace torvelina {

QString script_falha(const std::string& descricao) {
    const json texto = "Não foi possível atualizar agora: " + descricao;
    // Pure ASCII: every other character as \u escapes of its UTF-16 units; bad UTF-8 replaced.
    const std::string literal = texto.dump(-1, ' ', true, json::error_handler_t::replace);
    return QStringLiteral("toast(") + QString::fromStdString(literal) + QStringLiteral(")");
}

}  // namespace torvelina

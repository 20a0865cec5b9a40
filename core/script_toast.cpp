#include "core/script_toast.h"

#include <nlohmann/json.hpp>

namespace torvelina {

QString script_toast(const std::string& texto) {
    const nlohmann::ordered_json valor = texto;
    // Pure ASCII: every other character as \u escapes of its UTF-16 units; bad UTF-8 replaced.
    const std::string literal =
        valor.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
    return QStringLiteral("toast(") + QString::fromStdString(literal) + QStringLiteral(")");
}

}  // namespace torvelina

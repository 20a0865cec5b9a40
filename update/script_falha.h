#pragma once

#include <QString>
#include <string>

namespace torvelina {

// The script that shows a failed update in the page: toast("Não foi possível atualizar agora: "
// + `descricao`) with a pure-ASCII literal; bytes of `descricao` that are not UTF-8 are replaced.
// Never fails; any thread may call it.
QString script_falha(const std::string& descricao);

}  // namespace torvelina

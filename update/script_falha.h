#pragma once

#include <QString>
#include <exception>
#include <string>

namespace torvelina {

// The script that shows a failed update in the page: toast("Não foi possível atualizar agora: "
// + `descricao`) with a pure-ASCII literal; bytes of `descricao` that are not UTF-8 are replaced.
// Never fails; any thread may call it.
QString script_falha(const std::string& descricao);

// What the clinic's staff are told of the failure `e`, to follow "Não foi possível atualizar
// agora: ": what happened and what to do, in their words, without addresses or status codes
// (those go to the log). A failure of no known kind is told by its own description. Pure.
std::string aviso_da_falha(const std::exception& e);

}  // namespace torvelina

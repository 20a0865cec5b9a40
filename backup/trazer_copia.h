#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "backup/arquivo_copia.h"
#include "backup/copias.h"

namespace torvelina {

// Brings the copy of the copy file opened as `aberto` (from the second place, or written by
// another computer) into the copies of the data folder `pasta_dados` and restores it as any copy
// is restored (`restaurar_copia`): extracted whole into a partial folder of PASTA/copias (every
// byte authenticated), its record given the place after every copy there (`proxima_ordem`), renamed
// into the list, then put in place of the storage `navegador`, the data it replaces kept aside.
// The copy brought stays listed, as `trazida` says when given. Returns the replaced data's set, or
// null when there were none (a computer where the program never ran). Raises the errors of
// `ArquivoCopiaAberto::extrair` (the file damaged or altered: nothing was brought, nothing
// changed), std::runtime_error when the data folder cannot be written, and what
// `restaurar_copia` raises (the copy stays listed). Only while no engine has the storage open and
// this run holds the data folder's lock. Any thread.
std::optional<Copia> trazer_copia(const QString& pasta_dados, const QString& navegador,
                                  const ArquivoCopiaAberto& aberto, const QDateTime& agora,
                                  const QString& versao, Copia* trazida = nullptr);

}  // namespace torvelina

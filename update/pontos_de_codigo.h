#pragma once

#include <QString>

namespace torvelina {

// The first `limite` code points of `texto` (all of it when shorter); a surrogate pair is never
// split. Never fails; any thread may call it.
QString primeiros_pontos_de_codigo(const QString& texto, qsizetype limite);

}  // namespace torvelina

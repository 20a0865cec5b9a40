#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

#include "backup/copias.h"

namespace torvelina {

// How many of the newest copies rotation keeps, and for how many calendar weeks before them it
// keeps each week's newest.
inline constexpr int COPIAS_RECENTES = 7;
inline constexpr int SEMANAS_ANTERIORES = 4;

// Whether a start at `agora` copies the storage: only when there is something to copy, and the
// newest copy taken at a start is from an earlier calendar day (local time), was made by another
// program version than `versao` (another engine is about to open the files), or there is none.
// `copias` newest first, as `listar_copias` gives them. Pure.
bool precisa_copiar(const std::vector<Copia>& copias, const QDateTime& agora, const QString& versao,
                    bool ha_dados);

// Which of `copias` (newest first) rotation keeps, one flag per copy: every replaced-data set,
// the COPIAS_RECENTES newest copies taken at starts, and the newest copy of each of the
// SEMANAS_ANTERIORES calendar weeks (Monday to Sunday, local time) before the week of the oldest
// of those. Pure.
std::vector<bool> copias_a_manter(const std::vector<Copia>& copias);

// The copy to offer after damage was found: the newest copy taken at a start that is not marked
// damaged, or null. Pure.
const Copia* copia_a_oferecer(const std::vector<Copia>& copias);

}  // namespace torvelina

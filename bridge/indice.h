#pragma once

#include <QJsonValue>
#include <QtGlobal>

namespace torvelina {

// A position as the page sends it: a whole number as it is, a fraction cut toward zero, or a text
// holding a whole decimal number (optional sign, white space around it). Anything else (true,
// null, NaN, infinities, a number too large for any list, other text) raises std::runtime_error.
qint64 ler_indice(const QJsonValue& valor);

// The item at `indice` in a list of `tamanho` items, counting from 0; a negative position counts
// from the end (-1 is the last). Raises std::runtime_error outside the list.
qsizetype posicao_na_lista(qint64 indice, qsizetype tamanho);

}  // namespace torvelina

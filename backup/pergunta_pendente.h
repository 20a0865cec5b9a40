#pragma once

#include <QString>
#include <QStringList>

namespace torvelina {

// The damage of a question that the program's end closed before the user answered (a shutdown, a
// logout), kept in PASTA/copias/pergunta-pendente.json: no answer, so it is asked again at the
// next start, whether or not the engine reports that damage again; a restore done cures it.

// The damage kept, empty when there is none. Never raises. Any thread.
QStringList pergunta_pendente(const QString& pasta_dados);

// Keeps `danos`. Raises std::runtime_error when it cannot be written. Any thread, holding the
// data folder's lock.
void lembrar_pergunta_pendente(const QString& pasta_dados, const QStringList& danos);

// Forgets it. Silent. Any thread, holding the data folder's lock.
void esquecer_pergunta_pendente(const QString& pasta_dados);

}  // namespace torvelina

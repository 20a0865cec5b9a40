#pragma once

#include <QString>
#include <functional>
#include <map>

#include "backup/somas_copia.h"

namespace torvelina {

// Copies the engine's storage `origem` into `destino` (made here, must not exist) as one state of
// its data, also while the engine runs and writes it, the engine's caches left out as
// `copiar_arvore` leaves them (links followed the same way). Each database of the engine as it
// was at one moment of the copy (a state a power cut could have left, which the engine opens as
// it opens its own): the files of each of its databases are first taken in an instant (linked,
// see the source), taken again when that folder changed meanwhile, and only then copied at
// leisure; every other file (the engine's small SQLite databases with their journals, its
// settings) is read twice and taken again while the two reads differ. `retratado`, when given, is
// called once the storage is no longer looked at: from then on the engine may change anything
// (the rest of the copy reads only what was taken). Returns the table files of the storage as
// they were taken (as `tabelas_de` gives them). Raises std::runtime_error naming the file that
// could not be read or written, the link that leads nowhere, or the storage that kept changing
// during every attempt; `destino` is then left for the caller to remove. Any thread.
std::map<QString, Tabela> copiar_retrato(const QString& origem, const QString& destino,
                                         const std::function<void()>& retratado = {});

}  // namespace torvelina

#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "backup/copias.h"

namespace torvelina {

// Puts `copia`'s files in place of the storage `navegador` of the data folder `pasta_dados`,
// deleting nothing: the copy's files are copied beside the storage first, then the current
// storage is moved whole into PASTA/copias as the data replaced at `agora` (listed, so a wrong
// choice is undone the same way), and the copy's files take its place; the copy itself stays.
// Returns the replaced set, or null when there was no storage to replace. Only while no engine
// has the storage open and this run holds the data folder's lock. Raises std::runtime_error in
// Portuguese when the disk lacks room or a file cannot be copied or moved; the storage is then
// as it was. Any thread.
std::optional<Copia> restaurar_copia(const QString& pasta_dados, const QString& navegador,
                                     const Copia& copia, const QDateTime& agora,
                                     const QString& versao);

// Asks the next start to restore `copia` before its engine opens anything (a running program
// cannot replace what its engine holds open). Raises std::runtime_error when the request cannot
// be written. Any thread.
void pedir_restauracao(const QString& pasta_dados, const Copia& copia);

// Remembers that the user declined to restore `copia` after damage was found, so that later runs
// do not offer that copy again for the same damage (the engine reports a damaged log at every
// opening until it rewrites it). Raises std::runtime_error when it cannot be written. Any thread.
void lembrar_recusa(const QString& pasta_dados, const Copia& copia);

// Whether the user declined to restore `copia` before. Never raises. Any thread.
bool recusada(const QString& pasta_dados, const Copia& copia);

// The restore a previous run asked for, done now: the restored copy, or null when none was
// asked for. The request is removed whatever happens, so a failing restore is not retried at
// every start. Raises as `restaurar_copia`, and when the copy asked for is no longer listed.
// At start, holding the lock, before the engine and before the copy at start.
std::optional<Copia> restaurar_pendente(const QString& pasta_dados, const QString& navegador,
                                        const QDateTime& agora, const QString& versao);

}  // namespace torvelina

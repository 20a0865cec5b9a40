#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

#include "backup/copias.h"
#include "backup/decisoes_copia.h"

namespace torvelina {

// A restore that replaced the storage but could not put the copy's files in its place: nothing
// was removed, the data folder has no storage, and the restore is finished at the next start,
// which must not open an engine before that (it would start on an empty storage).
struct RestauracaoInacabada : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The steps a restore passes, for who watches it (a test cuts a restore off at each).
enum class EtapaRestauracao {
    CopiaAoLado,     // the copy's files are complete beside the storage
    ConjuntoFeito,   // the replaced-data set's folder and record are made, the storage not in it
    DadosGuardados,  // the current storage was moved into the replaced-data set
    CopiaNoLugar     // the copy's files are the storage; the request is not yet removed
};

// Puts `copia`'s files in place of the storage `navegador` of the data folder `pasta_dados`
// (where it leads when it is a link: the storage stays on the disk the user moved it to, and the
// link stays), keeping what it replaces: first a restore cut off earlier is finished, the request
// (`pedir_restauracao`) is written so that a restore cut off now is done by the next start, and
// the copy is checked against its record (it is still listed, not damaged, and has every file
// its record counted); then the copy's files are copied beside the storage and checked against
// the copy's sums (a copy found damaged by its content is marked so), the current storage is
// moved whole into PASTA/copias as the data replaced at `agora`, with the sums of its files and
// the name of the copy restored (listed, so a wrong choice is undone the same way; with the
// copies on another disk, which a rename cannot reach, it is copied there and leaves its place
// only once that copy is complete), the copy's files take its place, each step forced to the
// disk, the request and a damage question left unanswered (`pergunta_pendente`: that damage was
// in the data replaced) are removed, and rotation runs (`girar_copias`: older replaced-data sets
// go, never this one). The copy itself stays. Returns the replaced set, or null when there was no
// storage to replace. Only while no engine has the storage open and this run holds the data
// folder's lock. Raises std::runtime_error in Portuguese when the copy cannot be restored (it
// changed or is damaged, a disk lacks room, a file cannot be copied or moved): the storage is
// then as it was and the request removed (a disk that fills meanwhile is told as such, with what
// to do; a folder the system does not let the user change is told apart from one a program holds
// open); RestauracaoInacabada when the storage was moved aside and the copy's files cannot be put
// in its place (the request is kept). A replaced-data set that a restore cut off earlier left
// without the data is removed. `etapa`, when given, is called after each step. Any thread.
std::optional<Copia> restaurar_copia(const QString& pasta_dados, const QString& navegador,
                                     const Copia& copia, const QDateTime& agora,
                                     const QString& versao,
                                     const std::function<void(EtapaRestauracao)>& etapa = {});

// Asks the next start to restore `copia` before its engine opens anything (a running program
// cannot replace what its engine holds open). Raises std::runtime_error when the request cannot
// be written. Any thread.
void pedir_restauracao(const QString& pasta_dados, const Copia& copia);

// What the user declined: to restore `copia` after the damage the storage logs described with
// `danos` (`linhas_de_dano`). Remembered so that the copies made afterwards, which hold the data
// the user chose to keep, are not marked damaged when the engine reports the same damage again
// (it does at every opening until it rewrites the damaged file). Raises std::runtime_error when
// it cannot be written. Any thread.
void lembrar_recusa(const QString& pasta_dados, const Copia& copia, const QStringList& danos);

// The refusal remembered by `lembrar_recusa`, or null when there is none. Never raises. Any
// thread.
std::optional<Recusa> recusa_lembrada(const QString& pasta_dados);

// The restore a previous run asked for, or one cut off by a kill or a power cut, done now: the
// restored copy, or null when none was asked for (a cut-off restore of the restore program's
// whose copy is no longer named is still finished). The request is removed once the storage is
// in place, or when the copy can no longer be restored (it is gone, damaged or incomplete; the
// reason is raised, and the start opens on the data as they are). Raises as `restaurar_copia`,
// RestauracaoInacabada included. At start, holding the lock, before the engine and before the
// copy at start.
std::optional<Copia> restaurar_pendente(const QString& pasta_dados, const QString& navegador,
                                        const QDateTime& agora, const QString& versao,
                                        const std::function<void(EtapaRestauracao)>& etapa = {});

}  // namespace torvelina

#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "backup/arvore_arquivos.h"
#include "backup/copias.h"

namespace torvelina {

// How many of the newest copies rotation keeps, and for how many calendar weeks besides theirs
// it keeps each week's newest.
inline constexpr int COPIAS_RECENTES = 7;
inline constexpr int SEMANAS_ANTERIORES = 4;
// How many of the newest replaced-data sets rotation keeps.
inline constexpr int SUBSTITUIDOS_GUARDADOS = 3;

// Whether a copy at `agora` (at start or while the program runs) copies the storage: only when
// there is something to copy, and the newest copy taken (not replaced data) is from another
// calendar day (local time; earlier, or later when
// the clock was set ahead once), was made by another program version than `versao` (another
// engine is about to open the files), or there is none. `copias` newest first, as
// `listar_copias` gives them. Pure.
bool precisa_copiar(const std::vector<Copia>& copias, const QDateTime& agora, const QString& versao,
                    bool ha_dados);

// Which of `copias` (newest first, as `listar_copias` gives them) rotation keeps, one flag per
// copy: the SUBSTITUIDOS_GUARDADOS newest replaced-data sets, the copy or set in the folder
// `nova` (the one just made), the
// COPIAS_RECENTES newest copies taken at starts, and the newest copy of each of the next
// SEMANAS_ANTERIORES calendar weeks (Monday to Sunday, local time) met going back through the
// copies, other than the weeks of those (so a copy dated far off by a clock set wrong once takes
// one week's place, never the others'). Pure.
std::vector<bool> copias_a_manter(const std::vector<Copia>& copias, const QString& nova = {});

// The copy to offer after damage was found: the newest copy taken at a start that is not marked
// damaged, or null; never the copy the storage was restored from when no copy was made since
// (`copias` starts with the data that restore replaced): the damage may be that copy's own.
// `copias` newest first, without this run's copy. Pure.
const Copia* copia_a_oferecer(const std::vector<Copia>& copias);

// The situation of a copy whose record reads `registro` now (null: no longer a listed copy) and
// whose files measure `no_disco`: damaged as its record says, incomplete when its files are not
// the ones its record counted (a record of an earlier version may not count them). Pure.
SituacaoCopia situacao_copia(const std::optional<Copia>& registro, const Medida& no_disco);

// What the user declined after damage was found: to restore the copy in the folder named
// `copia`, for the damage its run's storage logs described (`linhas_de_dano`); `danos` is null in
// a refusal remembered by an earlier version, which did not keep them.
struct Recusa {
    QString copia;
    std::optional<QStringList> danos;
};

// Whether the damage a run's storage logs describe (`danos`, never empty) was already declined:
// every line of it is in `recusa` (the engine reports a damaged file again at every opening
// until it rewrites it). A refusal of an earlier version, which did not keep the damage, covers
// the damage of the runs that would offer the same copy again (`oferta`, the folder name of the
// copy they would offer, or empty). Then this run's copy holds the data the user chose to keep:
// it is not marked damaged, and nothing is asked. Otherwise the damage is new. Pure.
bool dano_ja_recusado(const QStringList& danos, const std::optional<Recusa>& recusa,
                      const QString& oferta);

}  // namespace torvelina

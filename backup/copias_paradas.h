#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace torvelina {

// Copies that the starts needed and could not make, since the last one made: the first such
// start and the latest one's reason. Kept in PASTA/copias-paradas.json (beside the copies folder,
// which may be what cannot be written), read by the program at start and by the restore program.
struct CopiasParadas {
    // Since when: the newest copy made, or, with none, the first start that could not make its
    // copy; never after the start that noted it
    QDateTime desde;
    QString motivo;             // the latest reason, to follow "...: " in a sentence
    bool falta_espaco = false;  // the disk lacked room (else the copy failed as `motivo` says)
};

// Notes that the copy a start at `agora` needed could not be made, for `motivo`, and returns
// what it noted: since the newest copy of PASTA/copias (`listar_copias`), or, with none, since
// the first of a run of such starts; a date after `agora` (a clock once set ahead) is taken as
// `agora`. Never raises (a disk too full even for this small file keeps what was there). Any
// thread, holding the data folder's lock.
CopiasParadas anotar_copia_nao_feita(const QString& pasta_dados, const QDateTime& agora,
                                     const QString& motivo, bool falta_espaco);

// Forgets it once a copy was made. Never raises. Any thread, holding the data folder's lock.
void esquecer_copias_paradas(const QString& pasta_dados);

// What `anotar_copia_nao_feita` kept, or null. Never raises. Any thread.
std::optional<CopiasParadas> copias_paradas(const QString& pasta_dados);

// Whether a start at `agora` whose copy could not be made tells the user: copies have not been
// made since `paradas.desde` (taken as `agora` when after it) for 2 calendar days or more, or there
// is no copy at all while there are data (`ha_copias`). Pure.
bool avisar_copias_paradas(const CopiasParadas& paradas, const QDateTime& agora, bool ha_copias);

// What the user can do about it, in Portuguese, one or two sentences. Pure.
QString o_que_fazer(const CopiasParadas& paradas);

// The whole notice: since when no copy could be made (or that none exists), why, what follows
// and what to do. Pure.
QString aviso_copias_paradas(const CopiasParadas& paradas, bool ha_copias);

}  // namespace torvelina

#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace torvelina {

// A copy of the engine's storage kept in PASTA/copias: a folder holding "navegador" (the
// storage's files), "copia.json" (its record) and "somas.json" (the sums of its files).
struct Copia {
    enum class Tipo {
        Copia,        // a copy of the day, taken at a start or while the program runs
        Substituidos  // the storage a restore replaced, moved aside whole
    };
    QString pasta;    // the copy's folder, absolute
    QDateTime feita;  // when it was made (or, for replaced data, when they were replaced)
    QString versao;   // the program version that made it
    Tipo tipo = Tipo::Copia;
    bool danificada = false;  // holds files the engine found damaged: never offered
    qint64 tamanho = 0;       // bytes of its files; -1 when its record does not say
    qint64 arquivos = -1;     // how many files it holds; -1 when its record does not say
    // Its place among the copies: a copy made later has a greater one, whatever the clock said
    // (0 in the records of earlier versions, which are older than any that has one, and when the
    // record holds an order no run writes: negative or absurdly large, as rotted bytes leave it).
    qint64 ordem = 0;
    // The BLAKE2b sum of its "somas.json" (the sums of its files), in hex; empty in the records
    // of earlier versions, which kept no sums.
    QString somas;
    // Replaced data only: the folder name of the copy the restore put in their place.
    QString restaurada;
    // Its record is missing or cannot be read (`copias_sem_registro`): never offered nor restored.
    bool sem_registro = false;

    QString navegador() const;  // the copy's storage files, pasta/navegador
};

// How a copy's time is shown to the user: "14/03/2026 às 08:30".
QString data_e_hora(const QDateTime& quando);

// PASTA/copias, where the copies are kept.
QString pasta_copias(const QString& pasta_dados);

// The complete copies under `copias`, newest first: the last made first (by `ordem`, then by
// date for the copies of earlier versions). A copy cut off before it was renamed into place, or
// taken out of the list for removal (a ".parcial" folder), a folder without a readable record or
// without its files is not listed. Nothing is raised: an unreadable folder lists nothing. Any
// thread.
std::vector<Copia> listar_copias(const QString& copias);

// The folders under `copias` that hold a copy or replaced data whose record is missing or cannot
// be read (damaged on the disk, say), which `listar_copias` leaves out: each marked damaged (never
// offered nor restored), with the date and kind its folder's name gives (else the folder's last
// change), its size counted, newest first. Nothing is raised. Any thread.
std::vector<Copia> copias_sem_registro(const QString& copias);

// Whether the folder `pasta` under the copies is a replaced-data set that never received the data:
// a restore made its folder and record, and was cut off before the storage was moved in (or, with
// the copies on another disk, before its copy there was complete). It holds nothing of the user's,
// is neither listed nor offered, and the next restore or start removes it. Any thread.
bool conjunto_sem_dados(const QString& pasta);

// The copy in the folder `pasta` as its record says now, or null when it is no longer a listed
// copy. Never raises. Any thread.
std::optional<Copia> ler_copia(const QString& pasta);

// The `ordem` for a copy made now, after all of `copias`. Pure.
qint64 proxima_ordem(const std::vector<Copia>& copias);

// Whether a copy can be restored, read from its record and its files at that moment.
enum class SituacaoCopia {
    Boa,
    Ausente,     // no longer a listed copy (rotation removed it, say)
    Danificada,  // its record says it holds damaged files, or its files' bytes are not their sums
    Incompleta   // its files are not what its record counted
};
// The situation of `copia`'s folder now: its record read again, its files counted. Any thread.
SituacaoCopia conferir_copia(const Copia& copia);
// Why a copy in situation `s` cannot be restored, to follow "não é possível restaurar ...: ".
QString motivo_da_situacao(SituacaoCopia s);

// Takes `copia` out of the list in one rename (into a ".parcial" folder, which the next start
// removes should this removal be cut off), then deletes it. Silent when it cannot: a copy that
// cannot be renamed stays listed and whole. Any thread, holding the data folder's lock.
void remover_copia(const Copia& copia);

// Writes `copia`'s record into its folder as a whole file, forced to the disk with its folder's
// entry. Raises std::runtime_error when it cannot be written. Any thread (one writer per copy at
// a time).
void gravar_registro(const Copia& copia);

// Marks `copia` as holding damaged files, in its record. Raises as `gravar_registro`.
void marcar_danificada(Copia copia);

// A new folder name under `copias` for a copy of `tipo` made at `quando`, free at the time of
// the call: "2026-03-14_08-30-00", with "_substituidos" for replaced data and "_2", "_3"... when
// the name is taken.
QString nome_livre(const QString& copias, const QDateTime& quando, Copia::Tipo tipo);

// The prefix of a copy still being written or being removed; such folders are never listed, and
// are removed at the next start.
inline constexpr char PREFIXO_PARCIAL[] = ".parcial-";

}  // namespace torvelina

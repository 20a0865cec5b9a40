#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "backup/chave_copias.h"

namespace torvelina {

// The second place of the copies: a folder the user chose outside the computer (a pen drive, a
// network folder, the folder a cloud service syncs), where the newest copy is also kept each day
// as an encrypted copy file (arquivo_copia.h), rotated as the copies at home.

// What the user chose, kept in PASTA/outro-lugar.json by the restore program: the folder, and
// the key made from the recovery code shown then (it writes copy files without the code).
struct OutroLugar {
    QString pasta;
    ChaveCopias chave;
    QDateTime escolhido;
};

// Keeps `lugar` as the second place of the data folder `pasta_dados`, in place of any earlier
// one. Raises std::runtime_error when the record cannot be written. Any thread.
void guardar_outro_lugar(const QString& pasta_dados, const OutroLugar& lugar);

// The second place kept, or null when none was chosen or its record is unreadable. Never raises.
// Any thread.
std::optional<OutroLugar> outro_lugar(const QString& pasta_dados);

// How the writing to the second place went, kept in PASTA/outro-lugar-estado.json by the
// program: read at start (the notice) and by the restore program.
struct EstadoOutroLugar {
    QString pasta;           // the place this state is of
    QDateTime ultima_copia;  // when the newest copy written there was made; invalid: none yet
    QDateTime gravada_em;    // when it was written there
    bool conferida = false;  // the last file written there was read back and checked
    QDateTime falha_desde;   // the first attempt that failed since the place was last reached
    QString motivo;          // why the latest attempt failed, to follow "...: "
    bool avisado = false;    // the user was told of this run of failures
};

// The state of the place chosen now, or null when nothing was tried there yet. Never raises. Any
// thread.
std::optional<EstadoOutroLugar> estado_outro_lugar(const QString& pasta_dados);

// How many days without reaching the second place before the user is told.
inline constexpr int DIAS_SEM_OUTRO_LUGAR = 7;
// What a copy file must leave free in the second place, unless that place is on the data's own
// disk (then the copies' margin there, `margem_copia`).
inline constexpr qint64 MARGEM_OUTRO_LUGAR = qint64(32) * 1024 * 1024;

struct GravacaoOutroLugar {
    enum class Resultado {
        NaoEscolhido,  // no second place was chosen, or there is no copy at home yet
        EmDia,         // the newest copy is already there
        Gravada,       // the newest copy was written there, read back and checked
        Falhou         // the place could not be reached or written: `motivo`
    };
    Resultado resultado = Resultado::NaoEscolhido;
    QString arquivo;  // the copy file written or found there
    QString motivo;
};

// Writes the newest good copy of the data folder `pasta_dados` to its second place, when it is not
// there yet, after removing from it the files of copies marked damaged at home since they were
// written there (so that the newest file there is never a copy found damaged): as one copy file,
// whole or not at all (arquivo_copia.h), named after the copy and this computer's key, never beyond
// what the place has free minus its margin, then checked as still there, and the copy files
// rotation no longer keeps removed (only those written for this computer's key: the folder may hold
// another computer's); partial files an earlier cut-off writing of this computer left go first. A
// place missing (its folder gone: a pen drive out), read-only, full or failing is left as it is and
// noted with the time of the first failure, for the next attempt. Never raises: the outcome is
// returned and kept in the state. `agora` is the time of the attempt; `gravados` as for
// `gravar_arquivo_copia`. Any thread other than the GUI's (it writes a whole copy), holding the
// data folder's lock, one at a time. What `gravados` raises other than std::exception (a writing
// stopped because the program closes) goes through, the partial file removed and nothing noted.
GravacaoOutroLugar copiar_para_outro_lugar(const QString& pasta_dados, const QDateTime& agora,
                                           const std::function<void(qint64)>& gravados = {});

// The notice due at a start at `agora` (`avisar_outro_lugar`); empty when none is due. It stays
// due until `marcar_outro_lugar_avisado`: a notice the program's end closed (a shutdown, a power
// cut before it was shown) was never read. Never raises. Any thread, holding the data folder's
// lock.
QString aviso_devido_outro_lugar(const QString& pasta_dados, const QDateTime& agora);

// Marks told the notice due at `agora`, once the user has closed it, so that it is given once per
// run of failures; nothing when it is no longer due (the place reached since, say). Never raises.
// Any thread, holding the data folder's lock, not while `copiar_para_outro_lugar` runs.
void marcar_outro_lugar_avisado(const QString& pasta_dados, const QDateTime& agora);

// Whether the user is told at a start at `agora` of `estado`: a failure that began
// DIAS_SEM_OUTRO_LUGAR calendar days ago or more, not told yet. Pure.
bool avisar_outro_lugar(const EstadoOutroLugar& estado, const QDateTime& agora);

// The notice: since when the copies could not be kept in the place, why, the date of the last
// copy there, and what to do. Pure.
QString aviso_outro_lugar(const EstadoOutroLugar& estado);

// The copy files kept in a place for `chave`, as the restore program shows them.
struct ResumoOutroLugar {
    int quantas = 0;
    qint64 bytes = 0;
    QDateTime mais_nova;     // when the newest was made; invalid when there is none
    bool alcancado = false;  // the folder could be read
};

// The copy files in `pasta` written for `chave` (read from their headers, without the code).
// Never raises. Any thread.
ResumoOutroLugar resumir_outro_lugar(const QString& pasta, const ChaveCopias& chave);

}  // namespace torvelina

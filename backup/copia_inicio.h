#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "backup/copias.h"

namespace torvelina {

// What a copy (or a restore) of `tamanho` bytes of data must leave free on the disk: as much as
// the data take, so the engine can rewrite its databases and the data grow (1 GiB is a few days'
// growth for 20 GB of data and two hundred times 5 MB), and never less than where the running
// program starts warning that the disk is nearly full, so a copy never brings it there. Pure.
qint64 margem_copia(qint64 tamanho);

struct CopiaDoInicio {
    enum class Resultado {
        Feita,       // `copia` was made and rotation ran
        Dispensada,  // a copy of today by this version exists, or there is nothing to copy
        SemEspaco    // the copy would leave less than the margin free: nothing was written
    };
    Resultado resultado = Resultado::Dispensada;
    std::optional<Copia> copia;
    qint64 tamanho = 0;  // bytes the storage holds (what a copy takes)
    // The storage's table files damaged since the newest earlier copy with sums was made
    // (`tabelas_alteradas`), or since their sums were noted (`tabelas_anotadas_alteradas`),
    // whether a copy was made or not.
    QStringList danos_tabelas;
    qint64 margem = 0;  // bytes the copy had to leave free
};

// The copy of the day (at start, or while the program runs), for the storage `navegador` of the
// data folder `pasta_dados`, at `agora` by program version `versao`: removes copies a previous
// run left unfinished, copies the storage into a temporary folder under PASTA/copias as one state
// of its data (`copiar_retrato`: also while an engine writes it), its files forced to the disk,
// and renames it into place whole when `precisa_copiar` says so and the disk keeps `margem` bytes
// free (by default `margem_copia` of the storage's size), with the sums of its files (taken from
// the copy's files) and its size and files counted from what it holds, then removes the copies
// rotation no longer keeps (never to make room); and compares the storage's table files with the
// newest earlier copy's sums and with those noted for tables born since (from the new copy's
// sums, or, with no copy made, reading the storage's table files), then notes the sums of the
// tables the newest copy does not hold (`anotar_tabelas`). Raises std::runtime_error when the copy
// cannot be made, DiscoCheio (core/espaco_livre.h) when the disk filled while it was written;
// nothing half-made is left then. `lidos`, when given, is called once, as soon as nothing of the
// storage will be read any more (its files taken, see `copiar_retrato`, or no copy is to be made,
// or the copy failed): from then on an engine may open the storage while the copy is finished. Any
// thread, one at a time per data folder, holding its lock.
CopiaDoInicio copiar_no_inicio(const QString& pasta_dados, const QString& navegador,
                               const QDateTime& agora, const QString& versao,
                               std::optional<qint64> margem = std::nullopt,
                               const std::function<void()>& lidos = {});

// Removes the copies and replaced-data sets of `copias` that rotation no longer keeps
// (`copias_a_manter`), never the one in the folder `nova`. Silent. Any thread, holding the data
// folder's lock.
void girar_copias(const QString& copias, const QString& nova);

}  // namespace torvelina

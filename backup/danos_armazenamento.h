#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <map>
#include <utility>

namespace torvelina {

// Whether the text of one of the engine's storage logs (a database's "LOG") reports damage:
// stored data dropped or found corrupt, or, for a database that already existed when the run
// began (`existia`), the database made anew, which is what the engine does when it cannot open a
// damaged one (it deletes it whole). Pure.
bool log_relata_dano(const QString& texto, bool existia);

// The storage logs ("LOG" files of the engine's databases) below `navegador`, its caches left
// out, each with its size and last change: taken when a run begins, it tells the logs the run
// wrote from those it found. Any thread.
using EstadoLogs = std::map<QString, std::pair<qint64, QDateTime>>;
EstadoLogs estado_dos_logs(const QString& navegador);

// The storage logs below `navegador` that were written after `no_inicio` was taken (new, or
// changed) and report damage; a log in `no_inicio` counts as a database that existed then.
// Any thread.
QStringList logs_com_dano(const QString& navegador, const EstadoLogs& no_inicio);

}  // namespace torvelina

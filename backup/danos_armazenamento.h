#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace torvelina {

// Whether the text of one of the engine's storage logs (a database's "LOG") reports damage:
// stored data dropped or found corrupt, or, for a database that already existed when the run
// began (`existia`), the database made anew, which is what the engine does when it cannot open a
// damaged one (it deletes it whole). Pure.
bool log_relata_dano(const QString& texto, bool existia);

// The storage logs ("LOG" files of the engine's databases) below `navegador`, its caches left
// out. Any thread.
QStringList logs_do_armazenamento(const QString& navegador);

// Those of `logs` last written at or after `desde` (the start of this run) whose text reports
// damage; `no_inicio` lists the logs there were when the run began. Any thread.
QStringList logs_com_dano_desde(const QStringList& logs, const QDateTime& desde,
                                const QStringList& no_inicio);

}  // namespace torvelina

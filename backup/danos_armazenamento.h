#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <map>
#include <utility>

namespace torvelina {

// The lines of the text of one of the engine's storage logs (a database's "LOG") that report
// damage: stored data dropped or found corrupt, or, for a database that already existed when the
// run began (`existia`), the database made anew, which is what the engine does when it cannot
// open a damaged one (it deletes it whole). Each without the time and thread it starts with, so
// that the same damage reported at another opening reads the same. Pure.
QStringList linhas_de_dano(const QString& texto, bool existia);

// Whether the text of a storage log reports damage (`linhas_de_dano` finds some). Pure.
bool log_relata_dano(const QString& texto, bool existia);

// The storage logs ("LOG" files of the engine's databases) below `navegador`, links followed,
// its caches left out, each with its size and last change: taken when a run begins, it tells the
// logs the run wrote from those it found. Any thread.
using EstadoLogs = std::map<QString, std::pair<qint64, QDateTime>>;
EstadoLogs estado_dos_logs(const QString& navegador);

// Follows the storage logs below `navegador` that a run writes, each to its end however long the
// run (the program may stay open for days), reading only what was written since the last look:
// the state of the logs when the run began is taken at construction. One thread at a time.
class LeitorLogs {
  public:
    explicit LeitorLogs(QString navegador);

    // The damage found so far in the logs written in this run (new, or changed since the run
    // began; a log that existed then counts as a database that existed), each line as
    // `linhas_de_dano` gives it (its first 500 characters) after the log's path relative to the
    // storage and ": ", the first 200 such lines at most. Reads what the logs gained since the
    // last call.
    QStringList danos();

  private:
    struct Acompanhado {
        qint64 lido = 0;    // bytes read so far
        QByteArray inicio;  // its first bytes: another file under the same name starts otherwise
        QByteArray resto;   // a line not yet ended
    };
    void ler(const QString& caminho, Acompanhado& log);

    QString navegador_;
    EstadoLogs no_inicio_;
    std::map<QString, Acompanhado> logs_;
    QStringList danos_;
};

}  // namespace torvelina

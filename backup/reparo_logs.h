#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace torvelina {

// What `reparar_logs` found and did.
struct ReparoLogs {
    // Logs whose bytes were damaged and lost, one line each ("<path>: ..."), the same at every
    // start for the same damage: damage to ask about.
    QStringList danos;
    // Logs that ended in a write cut off by a power cut, one line each: the engine drops that
    // write by itself, and no copy holds it, so nothing is asked.
    QStringList rasgados;
};

// The engine's database logs (each LevelDB ".log" below the storage `navegador`, links followed,
// its caches left out) read through their records as the engine reads them
// (`ler_registro_leveldb`): one whose end is not a whole entry (or the padding after one), where
// the engine goes on appending and would drop (at every opening, mostly without a word) what it
// writes after it, is kept aside whole in PASTA/danificados/<agora>/ (its path below the storage
// kept; a link found in place of one of those folders is removed as a link, never followed, and
// a real folder made) and cut back to its last whole entry, so that the engine reads what it writes
// next. Padding to a block's end is read past, never cut: `alinhar_logs_do_armazenamento_local`
// runs after this, on the logs as cut. Damage followed by whole entries is left alone: the engine
// reads past it and reports it in its own log; an earlier block it would pass over without a word
// (`LeituraRegistro::descartes_sem_aviso`: a header of zeros over records, taken for padding) is
// damage too, one line per log, never cut. A log that cannot be kept aside is not cut (its
// line says so). Never raises. Only while no engine has the storage open. Any thread.
ReparoLogs reparar_logs(const QString& pasta_dados, const QString& navegador,
                        const QDateTime& agora);

}  // namespace torvelina

#pragma once

#include <QString>
#include <QStringList>

namespace torvelina {

// Damage in an earlier block of the engine's database logs that the engine drops without a word
// (`LeituraRegistro::descartes_sem_aviso`: a header of zeros over records, which it takes for
// padding), in each LevelDB ".log" below the storage `navegador` (links followed, its caches left
// out): one line per such log, "<path>: ...", the same at every start for the same damage, to be
// asked about as damage the engine logs is. The end of a log is `reparar_logs`'s. Never raises.
// Only while no engine has the storage open: an engine that opens a log may turn it into a table,
// and what it dropped is then gone unsaid. Any thread.
QStringList descartes_sem_aviso_nos_logs(const QString& navegador);

}  // namespace torvelina

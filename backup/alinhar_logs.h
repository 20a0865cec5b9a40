#pragma once

#include <QString>
#include <QStringList>

namespace torvelina {

// The engine's database logs are written in blocks of 32 KiB, and the engine reopens the last log
// and writes on after its end. When a record of the last, unfinished block is damaged, the engine
// drops the rest of that block at every opening: whatever it wrote after the damage, in the run
// that found it and every run after, would be lost at the next start (measured with the page's
// local storage: "dropping N bytes" grew at every start, and the page read nothing it had stored
// since). Filled with zeros up to the block's end, which the engine's reader passes over as it
// does the space its own writer leaves, the log takes the writes of this run in a block of their
// own. Every log of the page's local storage below `navegador` (the engine's storage) that ends
// inside a block is so filled and forced to the disk; only while no engine has it open. A log that
// cannot be filled is left as it was and named in the result, one line each; never raises. Any
// thread. After `reparar_logs`, which cuts a log's unreadable end first: zeros after a record
// the engine cannot read would be read as part of it, and the damage asked about at every start.
QStringList alinhar_logs_do_armazenamento_local(const QString& navegador);

}  // namespace torvelina

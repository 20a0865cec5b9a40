#pragma once

#include <QString>
#include <QStringList>

#include "backup/somas_copia.h"

namespace torvelina {

// Damage the engine does not log: the table files of its databases are written once and never
// changed, so one whose bytes are no longer those recorded (by a copy, or noted since), though
// it is the same file (same path, size and birth time as the storage's file then), was damaged on
// the disk. `referencia`: the sums compared with; `agora`: those of a copy of the storage just
// made, or null, and then the storage `navegador`'s table files are read (a file the engine
// removes meanwhile is passed over). One line per damaged file, "<path>: ...", the same at every
// start for the same damage, saying where the sums compared with come from (`origem`). Never
// raises. Any thread.
enum class OrigemSomas {
    Copia,    // a copy's sums
    Anotadas  // those the program noted for tables born after the copy (`anotar_tabelas`)
};
QStringList tabelas_alteradas(const SomasCopia& referencia, const QString& navegador,
                              const SomasCopia* agora = nullptr,
                              OrigemSomas origem = OrigemSomas::Copia);

}  // namespace torvelina

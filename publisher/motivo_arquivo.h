#pragma once

#include <QFile>
#include <QString>

namespace torvelina {

// Why `f` could not be opened for reading, in Portuguese: the system's own description is in
// English ("No such file or directory"). Never fails; any thread.
QString motivo_arquivo(const QFile& f);

}  // namespace torvelina

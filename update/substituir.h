#pragma once

#include <QString>

namespace torvelina {

// Puts the finished file `de` in place of `para` in one atomic step, replacing any file there:
// its contents are first forced to the disk, so that a crash just after cannot leave `para`
// empty. Raises std::runtime_error when the system refuses.
void substituir_arquivo(const QString& de, const QString& para);

}  // namespace torvelina

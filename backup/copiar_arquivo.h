#pragma once

#include <QString>

namespace torvelina {

// Copies the file `de` to the new file `para` (which must not exist), the fastest way the system
// offers (in the kernel where it can). The copy is not yet forced to the disk. Raises
// std::runtime_error naming the file that could not be read or written. Any thread.
void copiar_arquivo(const QString& de, const QString& para);

}  // namespace torvelina

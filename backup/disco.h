#pragma once

#include <QString>

namespace torvelina {

// Forces the written contents of the file `caminho` to the disk. Raises std::runtime_error
// "não foi possível gravar no disco <caminho>: <motivo>" when the system refuses. Any thread.
void forcar_ao_disco(const QString& caminho);

}  // namespace torvelina

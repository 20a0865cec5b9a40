#pragma once

#include <QString>

namespace torvelina {

// Forces the written contents of the file `caminho` to the disk (on macOS to the drive itself,
// past its cache). Raises std::runtime_error "não foi possível gravar no disco <caminho>:
// <motivo>" when the system refuses. Any thread.
void forcar_ao_disco(const QString& caminho);

// Forces the folder `pasta`'s own entries (the names made, renamed or removed in it) to the disk,
// so that a rename survives a power cut. Where the system keeps folders on the disk by itself
// (Windows' journal) it does nothing. Raises as `forcar_ao_disco`. Any thread.
void forcar_pasta_ao_disco(const QString& pasta);

}  // namespace torvelina

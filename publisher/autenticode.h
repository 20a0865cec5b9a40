#pragma once

#include <QString>

namespace torvelina {

// The Authenticode check of conferir_instalador on this system, once the file is known to be a
// Windows executable: one file per system, chosen by CMake. Raises std::runtime_error, in
// Portuguese, with the reason for a refusal.
void conferir_autenticode(const QString& arquivo, const QString& editor,
                          const QString& autoridades);

}  // namespace torvelina
